#include "ui/raster/Band.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace tarnel::raster {

namespace {

constexpr double kOne = 4294967296.0;  // 1 in 32.32 fixed point

// A row or column number from a coordinate far beyond any picture: kept within int.
int Whole(double v) {
  return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

// The columns of row j whose centres lie inside the ellipse (cx, cy, rx, ry): [lo, hi].
bool Chord(double cx, double cy, double rx, double ry, int j, int& lo, int& hi) {
  if (rx <= 0 || ry <= 0) return false;
  const double dy = (j + 0.5 - cy) / ry;
  const double q = 1 - dy * dy;
  if (q < 0) return false;
  const double half = rx * std::sqrt(q);
  const double l = std::ceil(cx - half - 0.5);
  const double h = std::floor(cx + half - 0.5);
  if (h < l) return false;
  lo = Whole(l);
  hi = Whole(h);
  return true;
}

// The chords of row j of the disc (cx, cy, rx, ry) with an outline w pixels wide.
Chords RowOf(double cx, double cy, double rx, double ry, int w, int j) {
  const double half = w / 2.0;
  Chords c{0, -1, 0, -1};
  if (!Chord(cx, cy, rx + half, ry + half, j, c.ol, c.oh)) return c;
  if (w != 0) Chord(cx, cy, rx - half, ry - half, j, c.il, c.ih);
  return c;
}

// The rows of a small disc relative to its centre's: first ... end - 1.
int FirstRow(double fy, double ory) {
  return static_cast<int>(std::floor(fy - ory)) - 1;
}
int EndRow(double fy, double ory) {
  return static_cast<int>(std::ceil(fy + ory)) + 1;
}

}  // namespace

std::size_t DiscShapes::KeyHash::operator()(const Key& k) const {
  uint64_t h = static_cast<uint64_t>(k.w);
  for (const double v : {k.fx, k.fy, k.rx, k.ry}) {
    // Equal values hash alike: 0 and -0 are the same key.
    const uint64_t bits = v == 0 ? 0 : std::bit_cast<uint64_t>(v);
    h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 32));
}

int32_t DiscShapes::Find(double fx, double fy, double rx, double ry, int w) {
  const Key key{fx, fy, rx, ry, w};
  if (const auto found = index_.find(key); found != index_.end()) return found->second;
  if (shapes_.size() >= kMost) return -1;
  const double ory = ry + w / 2.0;
  Shape shape{FirstRow(fy, ory), 0, rows_.size()};
  const int end = EndRow(fy, ory);
  for (int j = shape.first; j < end; ++j) rows_.push_back(RowOf(fx, fy, rx, ry, w, j));
  shape.rows = end - shape.first;
  const auto k = static_cast<int32_t>(shapes_.size());
  shapes_.push_back(shape);
  index_.emplace(key, k);
  return k;
}

void DiscShapes::Clear() {
  index_.clear();
  shapes_.clear();
  rows_.clear();
}

void NarrowSteps(const Op& op, int64_t& from, int64_t& to, int64_t lo, int64_t hi) {
  if (to < from) return;
  // Along a line the value only grows or only shrinks, so the steps sought are one range.
  const auto inside = [&op, lo, hi](int64_t k) {
    const int64_t v = (op.line.base + (k - op.first) * op.line.step) >> 32;
    return v >= lo && v <= hi;
  };
  if (op.line.step == 0) {
    if (!inside(from)) to = from - 1;
    return;
  }
  // Close to the ends by floating point, then exactly by a few steps.
  const double b = static_cast<double>(op.line.base) / kOne;
  double ka = (static_cast<double>(lo) - b) * op.line.inverse + static_cast<double>(op.first);
  double kb = (static_cast<double>(hi) + 1 - b) * op.line.inverse + static_cast<double>(op.first);
  if (ka > kb) std::swap(ka, kb);
  const auto f = static_cast<double>(from);
  const auto t = static_cast<double>(to);
  if (ka - 2 > f) from = static_cast<int64_t>(std::min(ka - 2, t + 1));
  if (kb + 2 < t) to = static_cast<int64_t>(std::max(kb + 2, f - 1));
  while (from <= to && !inside(from)) ++from;
  while (to >= from && !inside(to)) --to;
}

Band::Band(uint32_t* bits, std::ptrdiff_t stride, int width, int top, int bottom, uint8_t* inks,
           const DiscShapes& shapes)
    : bits_(bits),
      stride_(stride),
      width_(width),
      top_(top),
      bottom_(bottom),
      inks_(inks),
      shapes_(shapes) {
  std::fill_n(inks_, static_cast<std::size_t>(bottom_ - top_) * width_, uint8_t{0});
}

void Band::Draw(const Op& op) {
  // Every op needs at most two colours: keep room for them.
  if (count_ >= kInks - 2) {
    Finish();
    std::fill_n(inks_, static_cast<std::size_t>(bottom_ - top_) * width_, uint8_t{0});
  }
  switch (op.kind) {
    case Op::Kind::kFill:
      Span(top_, bottom_, 0, width_, Ink(op.colour));
      break;
    case Op::Kind::kRect:
      Span(static_cast<int>(op.shape.b), static_cast<int>(op.shape.d), static_cast<int>(op.shape.a),
           static_cast<int>(op.shape.c), Ink(op.colour));
      break;
    case Op::Kind::kLine:
      Line(op);
      break;
    case Op::Kind::kDisc:
      Disc(op);
      break;
    case Op::Kind::kText:
      Text(op);
      break;
  }
}

void Band::Finish() {
  if (count_ == 1) return;
  // A copy the stores into the picture cannot touch, as far as the compiler knows.
  std::array<uint32_t, kInks> palette;
  std::copy_n(palette_, count_, palette.begin());
  const int width = width_;
  for (int y = top_; y < bottom_; ++y) {
    const uint8_t* ink = InkRow(y);
    uint32_t* row = Row(y);
    for (int x = 0; x < width; ++x) {
      if (ink[x] != 0) row[x] = palette[ink[x]];
    }
  }
  count_ = 1;
  lastColour_ = 0;
  lastInk_ = 0;
}

uint8_t Band::Ink(uint32_t colour) {
  if (lastInk_ != 0 && colour == lastColour_) return lastInk_;
  int k = 1;
  while (k < count_ && palette_[k] != colour) ++k;
  if (k == count_) palette_[count_++] = colour;
  lastColour_ = colour;
  lastInk_ = static_cast<uint8_t>(k);
  return lastInk_;
}

void Band::Span(int y0, int y1, int x0, int x1, uint8_t ink) const {
  y0 = std::max(y0, top_);
  y1 = std::min(y1, bottom_);
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width_);
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y) std::fill(InkRow(y) + x0, InkRow(y) + x1, ink);
}

void Band::Line(const Op& op) {
  const uint8_t ink = Ink(op.colour);
  const int w = op.width;
  const int64_t step = op.line.step;
  const auto fixedAt = [&op, step](int64_t k) { return op.line.base + (k - op.first) * step; };
  // The steps from ... to reach the band; of them, a ... b lie wholly inside it and are drawn
  // without a test each. The stores are bytes, which may alias anything, so those loops read no
  // member.
  uint8_t* const inks = inks_;
  const int64_t width = width_;
  if (op.level) {
    // Steps along the columns, which lie within the picture already; the rows of a step start
    // at fixed >> 32.
    int64_t from = op.first;
    int64_t to = op.last;
    NarrowSteps(op, from, to, top_ - (w - 1), bottom_ - 1);
    if (to < from) return;
    int64_t a = from;
    int64_t b = to;
    if (w > 1) NarrowSteps(op, a, b, top_, bottom_ - w);
    if (b < a) a = b = to + 1;  // no step lies wholly inside
    const auto cut = [&](int64_t i) {
      const auto row = static_cast<int>(fixedAt(i) >> 32);
      const int r0 = std::max(row, top_);
      const int r1 = std::min(row + w, bottom_);
      for (int r = r0; r < r1; ++r) InkRow(r)[i] = ink;
    };
    for (int64_t i = from; i < a; ++i) cut(i);
    // The ink of row r, column i is inks[r * width + k] with k = i - top * width.
    int64_t fixed = fixedAt(a);
    const int64_t end = std::min(b, to);
    int64_t k = a - int64_t{top_} * width;
    if (w == 1) {
      for (int64_t i = a; i <= end; ++i, ++k, fixed += step) inks[(fixed >> 32) * width + k] = ink;
    } else if (w == 2) {
      for (int64_t i = a; i <= end; ++i, ++k, fixed += step) {
        uint8_t* p = inks + ((fixed >> 32) * width + k);
        p[0] = ink;
        p[width] = ink;
      }
    } else {
      for (int64_t i = a; i <= end; ++i, ++k, fixed += step) {
        uint8_t* p = inks + ((fixed >> 32) * width + k);
        for (int r = 0; r < w; ++r, p += width) *p = ink;
      }
    }
    for (int64_t i = std::max(b + 1, a); i <= to; ++i) cut(i);
  } else {
    // Steps along the rows; the columns of a step start at fixed >> 32, and some of them lie
    // within the picture already.
    const int64_t from = std::max<int64_t>(op.first, top_);
    const int64_t to = std::min<int64_t>(op.last, bottom_ - 1);
    if (to < from) return;
    int64_t a = from;
    int64_t b = to;
    if (w > 1) NarrowSteps(op, a, b, 0, width_ - w);
    if (b < a) a = b = to + 1;
    const auto cut = [&](int64_t j) {
      const auto col = static_cast<int>(fixedAt(j) >> 32);
      uint8_t* row = InkRow(static_cast<int>(j));
      const int c0 = std::max(col, 0);
      const int c1 = std::min(col + w, width_);
      for (int c = c0; c < c1; ++c) row[c] = ink;
    };
    for (int64_t j = from; j < a; ++j) cut(j);
    if (a <= b && a <= to) {
      int64_t fixed = fixedAt(a);
      uint8_t* row = InkRow(static_cast<int>(a));
      if (w == 1) {
        for (int64_t j = a; j <= b; ++j, fixed += step, row += width) row[fixed >> 32] = ink;
      } else if (w == 2) {
        // Two stores a step, not a loop of them.
        for (int64_t j = a; j <= b; ++j, fixed += step, row += width) {
          uint8_t* p = row + (fixed >> 32);
          p[0] = ink;
          p[1] = ink;
        }
      } else {
        for (int64_t j = a; j <= b; ++j, fixed += step, row += width) {
          std::fill_n(row + (fixed >> 32), w, ink);
        }
      }
    }
    for (int64_t j = std::max(b + 1, a); j <= to; ++j) cut(j);
  }
}

void Band::Disc(const Op& op) {
  const double cx = op.shape.a, cy = op.shape.b, rx = op.shape.c, ry = op.shape.d;
  const int w = op.width;
  const double ory = ry + w / 2.0;
  const int j0 = std::max(Whole(std::floor(cy - ory)) - 1, top_);
  const int j1 = std::min(Whole(std::ceil(cy + ory)) + 1, bottom_);
  if (j1 <= j0) return;
  const uint8_t fill = Ink(op.colour);
  const uint8_t edge = w == 0 ? fill : Ink(op.outline);
  // One row: the outer chord in the outline colour, the inner one (which lies within it) in the
  // fill; dx shifts the chords' columns. One pass over the outer chord, without a call per
  // piece.
  const auto row = [&](int j, const Chords& c, int dx) {
    if (c.ol > c.oh) return;
    uint8_t* ink = InkRow(j);
    const int x0 = std::max(dx + c.ol, 0);
    const int x1 = std::min(dx + c.oh + 1, width_);
    if (x1 <= x0) return;
    int i0 = x0;
    int i1 = x1;
    if (w != 0) {
      i0 = c.il <= c.ih ? std::clamp(dx + c.il, x0, x1) : x0;
      i1 = c.il <= c.ih ? std::clamp(dx + c.ih + 1, i0, x1) : x0;
    }
    std::fill(ink + x0, ink + i0, edge);
    std::fill(ink + i0, ink + i1, fill);
    std::fill(ink + i1, ink + x1, edge);
  };
  if (rx + w / 2.0 <= DiscShapes::kSmall && ory <= DiscShapes::kSmall) {
    // A small disc that shows lies near the picture, so its whole pixels fit an int.
    const double ix = std::floor(cx), iy = std::floor(cy);
    const double fx = cx - ix, fy = cy - iy;  // exact
    const auto dx = static_cast<int>(ix);
    const auto dy = static_cast<int>(iy);
    if (op.disc >= 0) {
      const DiscShapes::Shape& shape = shapes_.At(op.disc);
      const Chords* rows = shapes_.RowsOf(shape);
      const int from = std::max(j0, dy + shape.first);
      const int to = std::min(j1, dy + shape.first + shape.rows);
      for (int j = from; j < to; ++j) row(j, rows[j - dy - shape.first], dx);
      return;
    }
    const int from = std::max(j0, dy + FirstRow(fy, ory));
    const int to = std::min(j1, dy + EndRow(fy, ory));
    for (int j = from; j < to; ++j) row(j, RowOf(fx, fy, rx, ry, w, j - dy), dx);
    return;
  }
  for (int j = j0; j < j1; ++j) row(j, RowOf(cx, cy, rx, ry, w, j), 0);
}

void Band::Text(const Op& op) {
  const Mask& m = *op.text.mask;
  const int64_t left = op.text.left;
  const int64_t top = op.text.top;
  const auto j0 = static_cast<int>(std::max<int64_t>(top, top_));
  const auto j1 = static_cast<int>(std::min<int64_t>(top + m.Height, bottom_));
  const auto i0 = static_cast<int>(std::max<int64_t>(left, 0));
  const auto i1 = static_cast<int>(std::min<int64_t>(left + m.Width, width_));
  if (j1 <= j0 || i1 <= i0) return;
  const uint32_t c = op.colour;
  const uint8_t solid = Ink(c);
  const uint32_t cr = (c >> 16) & 0xFF, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
  const uint32_t* const palette = palette_;
  for (int j = j0; j < j1; ++j) {
    const auto maskRow = static_cast<std::size_t>(j - top);
    const uint8_t* alpha = m.Alpha.data() + maskRow * m.Width;
    const std::pair<int, int> span = m.Spans[maskRow];
    const auto from = static_cast<int>(std::max<int64_t>(i0, left + span.first));
    const auto to = static_cast<int>(std::min<int64_t>(i1, left + span.second));
    uint32_t* row = Row(j);
    uint8_t* ink = InkRow(j);
    for (int i = from; i < to; ++i) {
      const uint32_t a = alpha[i - left];
      if (a == 0) continue;
      if (a == 255) {
        ink[i] = solid;
        continue;
      }
      const uint32_t d = ink[i] != 0 ? palette[ink[i]] : row[i];
      const uint32_t na = 255 - a;
      const auto mix = [a, na](uint32_t s, uint32_t t) { return (s * a + t * na + 127) / 255; };
      row[i] = 0xFF000000u | (mix(cr, (d >> 16) & 0xFF) << 16) | (mix(cg, (d >> 8) & 0xFF) << 8) |
               mix(cb, d & 0xFF);
      ink[i] = 0;
    }
  }
}

}  // namespace tarnel::raster
