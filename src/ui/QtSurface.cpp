#include "ui/QtSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <QGuiApplication>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "ui/CoveredSteps.h"

namespace tarnel {

namespace {

constexpr double kTwipsPerInch = 1440;
constexpr double kMetresPerInch = 0.0254;
// Lines are cut to this many device pixels around the picture before they are rasterised, so
// that the fixed-point stepping below stays within range.
constexpr double kFarAway = 1.0e6;
// A text cache this large is dropped and filled anew.
constexpr std::size_t kTextCacheLimit = 1u << 16;
// Room around a text's box in its mask, for glyphs that reach past their advance.
constexpr int kMaskPad = 2;

using Op = QtSurface::Op;
static_assert(sizeof(Op) == 64, "one op to a cache line");

// Sixteen ink indices, worked on at once.
constexpr int kBlock = 16;
typedef uint8_t Block __attribute__((vector_size(kBlock)));

QString ToQString(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

int Dpm(double dpi) {
  return static_cast<int>(std::lround(dpi / kMetresPerInch));
}

// Cuts the line to the rectangle (Cohen-Sutherland: each cut puts one coordinate exactly on an
// edge, so a level or upright line keeps its other coordinate exactly). False when nothing of
// it is inside.
bool ClipLine(double& x1, double& y1, double& x2, double& y2, double left, double top, double right,
              double bottom) {
  enum : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
  const auto code = [&](double x, double y) {
    return (x < left    ? kLeft
            : x > right ? kRight
                        : 0u) |
           (y < top      ? kTop
            : y > bottom ? kBottom
                         : 0u);
  };
  unsigned c1 = code(x1, y1);
  unsigned c2 = code(x2, y2);
  for (int pass = 0; pass < 8; ++pass) {
    if ((c1 | c2) == 0) return true;
    if ((c1 & c2) != 0) return false;
    const unsigned out = c1 != 0 ? c1 : c2;
    double x = 0;
    double y = 0;
    if (out & kTop) {
      x = x1 + (x2 - x1) * (top - y1) / (y2 - y1);
      y = top;
    } else if (out & kBottom) {
      x = x1 + (x2 - x1) * (bottom - y1) / (y2 - y1);
      y = bottom;
    } else if (out & kLeft) {
      y = y1 + (y2 - y1) * (left - x1) / (x2 - x1);
      x = left;
    } else {
      y = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
      x = right;
    }
    if (out == c1) {
      x1 = x;
      y1 = y;
      c1 = code(x1, y1);
    } else {
      x2 = x;
      y2 = y;
      c2 = code(x2, y2);
    }
  }
  return (c1 | c2) == 0;
}

// Narrows [from, to] to the steps k of the line whose (base + (k - first) * step) >> 32 lies
// in lo ... hi. Along a line that value only grows or only shrinks, so they are one range;
// to < from when there is none.
void NarrowSteps(const Op& op, int64_t& from, int64_t& to, int64_t lo, int64_t hi) {
  if (to < from) return;
  const auto inside = [&op, lo, hi](int64_t k) {
    const int64_t v = (op.line.base + (k - op.first) * op.line.step) >> 32;
    return v >= lo && v <= hi;
  };
  if (op.line.step == 0) {
    if (!inside(from)) to = from - 1;
    return;
  }
  // Close to the ends by floating point, then exactly by a few steps.
  constexpr double kOne = 4294967296.0;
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

// ---- the rasteriser: every pixel depends on its call alone, so a band of rows can be drawn
// without the others ----

// A band of rows of the picture. Solid ops write one byte a pixel, an index into the band's
// own palette of the colours drawn so far, and the indices become colours when the band is
// finished: long lines across the picture hit a new row at nearly every step, and a quarter of
// the memory keeps the band in the cache. Index 0 stands for the picture's pixel as it is;
// a text blends with what lies under it and writes the picture directly.
class Band {
 public:
  Band(uint32_t* bits, int stride, int width, int top, int bottom, uint8_t* inks)
      : bits_(bits), stride_(stride), width_(width), top_(top), bottom_(bottom), inks_(inks) {
    std::fill_n(inks_, static_cast<std::size_t>(bottom_ - top_) * width_, uint8_t{0});
  }
  Band(const Band&) = delete;
  Band& operator=(const Band&) = delete;

  void Draw(const Op& op) {
    // Every op needs at most two colours: keep room for them.
    if (count_ >= kInks - 2) Finish();
    switch (op.kind) {
      case Op::kFill:
        Span(top_, bottom_, 0, width_, Ink(op.colour));
        break;
      case Op::kRect:
        Span(static_cast<int>(op.shape.b), static_cast<int>(op.shape.d),
             static_cast<int>(op.shape.a), static_cast<int>(op.shape.c), Ink(op.colour));
        break;
      case Op::kLine:
        Line(op);
        break;
      case Op::kDisc:
        Disc(op);
        break;
      case Op::kText:
        Text(op);
        break;
    }
  }

  // Puts the colours of everything drawn so far into the picture; the palette starts anew.
  void Finish(bool last = false) {
    if (count_ == 1) return;
    const int width = width_;
    const std::array<uint32_t, kInks> palette = palette_;
    for (int y = top_; y < bottom_; ++y) {
      uint8_t* ink = InkRow(y);
      uint32_t* row = Row(y);
      int x = 0;
      for (; x + 8 <= width; x += 8) {
        uint64_t eight;
        std::memcpy(&eight, ink + x, 8);
        if (eight == 0) continue;
        for (int i = x; i < x + 8; ++i) {
          if (ink[i] != 0) row[i] = palette[ink[i]];
        }
      }
      for (; x < width; ++x) {
        if (ink[x] != 0) row[x] = palette[ink[x]];
      }
      if (!last) std::fill_n(ink, width, uint8_t{0});
    }
    count_ = 1;
    lastColour_ = 0;
    lastInk_ = 0;
  }

 private:
  static constexpr int kInks = 256;

  uint32_t* Row(int y) const { return bits_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  uint8_t* InkRow(int y) const { return inks_ + static_cast<std::ptrdiff_t>(y - top_) * width_; }

  // The palette index of a colour, added when new (Draw keeps room for it).
  uint8_t Ink(uint32_t colour) {
    if (lastInk_ != 0 && colour == lastColour_) return lastInk_;
    int k = 1;
    while (k < count_ && palette_[k] != colour) ++k;
    if (k == count_) palette_[count_++] = colour;
    lastColour_ = colour;
    lastInk_ = static_cast<uint8_t>(k);
    return lastInk_;
  }

  // Rows y0 ... y1 - 1, columns x0 ... x1 - 1, cut to the band.
  void Span(int y0, int y1, int x0, int x1, uint8_t ink) const {
    y0 = std::max(y0, top_);
    y1 = std::min(y1, bottom_);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_);
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y) std::fill(InkRow(y) + x0, InkRow(y) + x1, ink);
  }

  // A line w pixels thick: a level line covers, in every column whose centre lies between its
  // ends, the w rows nearest to it; an upright one the w columns in every row. The steps whose
  // pixels all lie in the band are drawn without a test each.
  void Line(const Op& op) {
    const uint8_t ink = Ink(op.colour);
    if (op.line.skipFrom > op.line.skipTo) {
      Steps(op, op.first, op.last, ink);
      return;
    }
    if (op.line.skipFrom > op.first) Steps(op, op.first, op.line.skipFrom - 1, ink);
    if (op.line.skipTo < op.last) Steps(op, op.line.skipTo + 1, op.last, ink);
  }

  // Steps lo ... hi of the line.
  void Steps(const Op& op, int64_t lo, int64_t hi, uint8_t ink) const {
    const int w = op.width;
    const int64_t step = op.line.step;
    const auto fixedAt = [&op, step](int64_t k) { return op.line.base + (k - op.first) * step; };
    if (op.level) {
      // Steps along the columns; the rows of a step start at fixed >> 32.
      // The columns are within the picture already.
      int64_t from = lo;
      int64_t to = hi;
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
      int64_t fixed = fixedAt(a);
      // The ink row of row r is base + r * width. The stores are bytes, which may alias
      // anything, so the loops read no member.
      const int64_t width = width_;
      uint8_t* const base = inks_ - static_cast<std::ptrdiff_t>(top_) * width;
      const int64_t end = std::min(b, to);
      if (w == 1) {
        for (int64_t i = a; i <= end; ++i, fixed += step) {
          base[(fixed >> 32) * width + i] = ink;
        }
      } else if (w == 2) {
        for (int64_t i = a; i <= end; ++i, fixed += step) {
          uint8_t* p = base + (fixed >> 32) * width + i;
          p[0] = ink;
          p[width] = ink;
        }
      } else {
        for (int64_t i = a; i <= end; ++i, fixed += step) {
          uint8_t* p = base + (fixed >> 32) * width + i;
          for (int r = 0; r < w; ++r, p += width) *p = ink;
        }
      }
      for (int64_t i = std::max(b + 1, a); i <= to; ++i) cut(i);
    } else {
      // Steps along the rows; the columns of a step start at fixed >> 32.
      // Every step shows some of its columns already.
      const int64_t from = std::max<int64_t>(lo, top_);
      const int64_t to = std::min<int64_t>(hi, bottom_ - 1);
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
        const int64_t width = width_;
        if (w == 1) {
          for (int64_t j = a; j <= b; ++j, fixed += step, row += width) {
            row[fixed >> 32] = ink;
          }
        } else if (w == 2) {
          // Written out: a loop of two stores would become a call to memset at every step.
          for (int64_t j = a; j <= b; ++j, fixed += step, row += width) {
            uint8_t* p = row + (fixed >> 32);
            p[0] = ink;
            p[1] = ink;
          }
        } else {
          for (int64_t j = a; j <= b; ++j, fixed += step, row += width) {
            uint8_t* p = row + (fixed >> 32);
            for (int c = 0; c < w; ++c) p[c] = ink;
          }
        }
      }
      for (int64_t j = std::max(b + 1, a); j <= to; ++j) cut(j);
    }
  }

  // The columns of row j whose centres lie inside the ellipse (cx, cy, rx, ry): [lo, hi].
  static bool Chord(double cx, double cy, double rx, double ry, int j, int& lo, int& hi) {
    if (rx <= 0 || ry <= 0) return false;
    const double dy = (j + 0.5 - cy) / ry;
    const double q = 1 - dy * dy;
    if (q < 0) return false;
    const double half = rx * std::sqrt(q);
    const double l = std::ceil(cx - half - 0.5);
    const double h = std::floor(cx + half - 0.5);
    if (h < l) return false;
    lo = static_cast<int>(std::max(l, -1.0e9));
    hi = static_cast<int>(std::min(h, 1.0e9));
    return true;
  }

  // The chords of a disc's rows: outer ol ... oh (none when ol > oh) and, with an outline,
  // inner il ... ih (none when il > ih).
  struct Chords {
    int ol, oh, il, ih;
  };
  static Chords RowOf(double cx, double cy, double rx, double ry, int w, int j) {
    const double half = w / 2.0;
    Chords c{0, -1, 0, -1};
    if (!Chord(cx, cy, rx + half, ry + half, j, c.ol, c.oh)) return c;
    if (w != 0) Chord(cx, cy, rx - half, ry - half, j, c.il, c.ih);
    return c;
  }

  // A small disc's rows relative to the whole pixel under its centre: discs alike up to a
  // shift by whole pixels share them, and most discs of a view are alike.
  struct DiscShape {
    double fx = -1, fy = -1, rx = 0, ry = 0;  // the centre within its pixel, the radii
    int w = -1;
    int first = 0;  // the first row, relative to the centre's
    std::vector<Chords> rows;
    int left = 0, right = 0;  // its columns, relative to the centre's: left ... right - 1
  };
  static constexpr int kMostBlocks = 4;
  static constexpr double kSmallDisc = 64;  // radii in device pixels

  static const DiscShape& ShapeOf(double fx, double fy, double rx, double ry, int w) {
    thread_local std::array<DiscShape, 64> shapes;
    uint64_t h = 0;
    for (const double v : {fx, fy, rx, ry}) {
      uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
    }
    DiscShape& d = shapes[((h ^ static_cast<uint64_t>(w)) >> 58) & 63];
    if (d.fx == fx && d.fy == fy && d.rx == rx && d.ry == ry && d.w == w) return d;
    d.fx = fx;
    d.fy = fy;
    d.rx = rx;
    d.ry = ry;
    d.w = w;
    const double ory = ry + w / 2.0;
    d.first = static_cast<int>(std::floor(fy - ory)) - 1;
    const int end = static_cast<int>(std::ceil(fy + ory)) + 1;
    d.rows.clear();
    for (int j = d.first; j < end; ++j) d.rows.push_back(RowOf(fx, fy, rx, ry, w, j));
    d.left = std::numeric_limits<int>::max();
    d.right = std::numeric_limits<int>::min();
    for (const Chords& c : d.rows) {
      if (c.ol > c.oh) continue;
      d.left = std::min(d.left, c.ol);
      d.right = std::max(d.right, c.oh + 1);
    }
    if (d.right <= d.left) d.left = d.right = 0;
    return d;
  }

  // One row of a disc: the outer chord in the outline colour, the inner one in the fill.
  void DiscRow(int j, const Chords& c, int dx, bool outline, uint8_t fill, uint8_t edge) const {
    if (c.ol > c.oh) return;
    if (!outline) {
      Span(j, j + 1, dx + c.ol, dx + c.oh + 1, fill);
    } else if (c.il <= c.ih) {
      Span(j, j + 1, dx + c.ol, dx + c.il, edge);
      Span(j, j + 1, dx + c.il, dx + c.ih + 1, fill);
      Span(j, j + 1, dx + c.ih + 1, dx + c.oh + 1, edge);
    } else {
      Span(j, j + 1, dx + c.ol, dx + c.oh + 1, edge);
    }
  }

  // A disc: the pixels whose centres lie inside the ellipse, in the fill colour; with an
  // outline of width w, those within w / 2 of the edge in the outline colour. A small disc is
  // worked out relative to the whole pixel under its centre.
  void Disc(const Op& op) {
    const double cx = op.shape.a, cy = op.shape.b, rx = op.shape.c, ry = op.shape.d;
    const int w = op.width;
    const double ory = ry + w / 2.0;
    const int j0 = std::max(static_cast<int>(std::floor(cy - ory)) - 1, top_);
    const int j1 = std::min(static_cast<int>(std::ceil(cy + ory)) + 1, bottom_);
    if (j1 <= j0) return;
    const uint8_t fill = Ink(op.colour);
    const uint8_t edge = w == 0 ? fill : Ink(op.outline);
    if (rx + w / 2.0 <= kSmallDisc && ory <= kSmallDisc) {
      // A small disc that shows lies near the picture, so its whole pixels fit an int.
      const double ix = std::floor(cx), iy = std::floor(cy);
      const double fx = cx - ix, fy = cy - iy;  // exact
      const auto dx = static_cast<int>(ix);
      const auto dy = static_cast<int>(iy);
      const DiscShape& d = ShapeOf(fx, fy, rx, ry, w);
      const int from = std::max(j0, dy + d.first);
      const int to = std::min(j1, dy + d.first + static_cast<int>(d.rows.size()));
      const int x0 = dx + d.left;
      const int blocks = (d.right - d.left + kBlock - 1) / kBlock;
      if (blocks <= kMostBlocks && x0 >= 0 && x0 + blocks * kBlock <= width_) {
        // Whole blocks of a row at once, from the disc's first column: the pixels of the outer
        // chord take the outline colour, those of the inner one the fill (the inner chord lies
        // within the outer); the others keep their index.
        const Block e = Block{} + edge;  // in every lane
        const Block f = Block{} + fill;
        constexpr Block at = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const bool outline = w != 0;
        for (int j = from; j < to; ++j) {
          const Chords& c = d.rows[static_cast<std::size_t>(j - dy - d.first)];
          if (c.ol > c.oh) continue;
          // Columns from the disc's first, all within 0 ... kMostBlocks * kBlock.
          const auto ol = static_cast<uint8_t>(c.ol - d.left);
          const auto oh = static_cast<uint8_t>(c.oh - d.left);
          const bool inner = outline && c.il <= c.ih;
          const auto il = static_cast<uint8_t>(inner ? c.il - d.left : 0);
          const auto ih = static_cast<uint8_t>(inner ? c.ih - d.left : 0);
          uint8_t* p = InkRow(j) + x0;
          Block column = at;
          for (int b = 0; b < blocks; ++b, p += kBlock, column += kBlock) {
            const Block out = (Block)((column >= ol) & (column <= oh));
            const Block in = inner ? (Block)((column >= il) & (column <= ih)) : Block{};
            const Block fills = outline ? in : out;
            const Block edges = outline ? out & ~in : Block{};
            Block v;
            std::memcpy(&v, p, kBlock);
            v = (v & ~(fills | edges)) | (f & fills) | (e & edges);
            std::memcpy(p, &v, kBlock);
          }
        }
        return;
      }
      for (int j = from; j < to; ++j) {
        DiscRow(j, d.rows[static_cast<std::size_t>(j - dy - d.first)], dx, w != 0, fill, edge);
      }
      return;
    }
    for (int j = j0; j < j1; ++j) DiscRow(j, RowOf(cx, cy, rx, ry, w, j), 0, w != 0, fill, edge);
  }

  // A text: its mask's coverage blends the text colour over the picture.
  void Text(const Op& op) {
    const QtSurface::TextMask& m = *op.text.mask;
    const int left = static_cast<int>(op.text.x) + m.Left;
    const int top = static_cast<int>(op.text.y) + m.Top;
    const int j0 = std::max(top, top_);
    const int j1 = std::min(top + m.Height, bottom_);
    const int i0 = std::max(left, 0);
    const int i1 = std::min(left + m.Width, width_);
    if (j1 <= j0 || i1 <= i0) return;
    const uint32_t c = op.colour;
    const uint8_t solid = Ink(c);
    const uint32_t cr = (c >> 16) & 0xFF, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
    const uint32_t* const palette = palette_.data();
    const uint8_t* const mask = m.Alpha.data();
    const int maskWidth = m.Width;
    for (int j = j0; j < j1; ++j) {
      const uint8_t* alpha = mask + static_cast<std::size_t>(j - top) * maskWidth;
      uint32_t* row = Row(j);
      uint8_t* ink = InkRow(j);
      const std::pair<int, int> span = m.Spans[static_cast<std::size_t>(j - top)];
      const int from = std::max(i0, left + span.first);
      const int to = std::min(i1, left + span.second);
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

  uint32_t* bits_;
  int stride_;
  int width_;
  int top_;
  int bottom_;
  uint8_t* inks_;  // (bottom_ - top_) rows of width_ indices
  std::array<uint32_t, kInks> palette_{};
  int count_ = 1;  // palette_[0] is unused: index 0 keeps the picture's pixel
  uint32_t lastColour_ = 0;
  uint8_t lastInk_ = 0;
};

// Fills in how the line from (x1, y1) to (x2, y2), device pixels within kFarAway, steps, and
// with endKeys the keys of its ends. False when it covers no pixel centre.
bool PrepareLine(Op& op, double x1, double y1, double x2, double y2, int width, int height,
                 bool endKeys) {
  constexpr double kOne = 4294967296.0;  // 1 in 32.32 fixed point
  const int w = op.width;
  op.level = std::fabs(x2 - x1) >= std::fabs(y2 - y1);
  if (!op.level) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  // Now stepping along x; y is the other coordinate.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  op.first = static_cast<int32_t>(std::ceil(x1 - 0.5));
  op.last = static_cast<int32_t>(std::floor(x2 - 0.5));
  if (op.last < op.first) return false;
  // The ends' keys serve the search for covered steps alone; 0 is no key and joins no fan.
  op.firstEnd = endKeys ? LineEndKey(x1, y1, w, op.level, false) : 0;
  op.lastEnd = endKeys ? LineEndKey(x2, y2, w, op.level, true) : 0;
  op.line.skipFrom = 1;
  op.line.skipTo = 0;
  const double slope = x2 > x1 ? (y2 - y1) / (x2 - x1) : 0;
  // The first covered pixel across the line at step k: floor(y(k) + 0.5 - w / 2).
  const double start = y1 + (static_cast<double>(op.first) + 0.5 - x1) * slope + 0.5 - w / 2.0;
  op.line.base = std::llround(start * kOne);
  op.line.step = std::llround(slope * kOne);
  op.line.inverse = op.line.step != 0 ? kOne / static_cast<double>(op.line.step) : 0;
  // Only the steps that show: along the picture and, for an upright line, across it too.
  int64_t from = std::max<int64_t>(op.first, 0);
  int64_t to = std::min<int64_t>(op.last, (op.level ? width : height) - 1);
  if (!op.level) NarrowSteps(op, from, to, -(w - 1), width - 1);
  if (to < from) return false;
  op.line.base += (from - op.first) * op.line.step;
  op.first = static_cast<int32_t>(from);
  op.last = static_cast<int32_t>(to);
  int64_t top = from;
  int64_t bottom = to + 1;
  if (op.level) {
    const int64_t a = op.line.base >> 32;
    const int64_t b = (op.line.base + (to - from) * op.line.step) >> 32;
    top = std::min(a, b);
    bottom = std::max(a, b) + w;
  }
  op.top = static_cast<int>(std::clamp<int64_t>(top, 0, height));
  op.bottom = static_cast<int>(std::clamp<int64_t>(bottom, 0, height));
  return op.bottom > op.top;
}

// The rows an op of another kind can touch, cut to 0 ... height.
void SetRows(Op& op, double top, double bottom, int height) {
  op.top = static_cast<int>(std::clamp(std::floor(top), 0.0, static_cast<double>(height)));
  op.bottom = static_cast<int>(std::clamp(std::ceil(bottom), 0.0, static_cast<double>(height)));
}

}  // namespace

// The rows a text at (px, py) can touch, and whether any of them shows: texts are one line of
// the same height.
bool QtSurface::TextMayShow(double px, double py) const {
  const double h = textHeight_ * ratio_ + kMaskPad;
  return px - kMaskPad <= width_ && py - kMaskPad <= height_ && py + h >= 0;
}

// The op of a text at (px, py), device pixels, width logical pixels wide, all but its mask;
// false when nothing of it can show. Its box is that of the text's mask, which is the same
// for every text but its width.
bool QtSurface::TextOp(Op& op, const Surface& state, double px, double py, qreal width) const {
  if (!(px + width * ratio_ + kMaskPad >= 0)) return false;
  op.kind = Op::kText;
  op.colour = Pixel(state.ForeColor);
  op.text.x = px;
  op.text.y = py;
  SetRows(op, py - kMaskPad, py - kMaskPad + std::ceil(textHeight_ * ratio_) + 2 * kMaskPad,
          height_);
  return true;
}

// ---- the parts: they collect calls as this surface does. Texts are measured on the thread
// that owns the fonts only, so a part that meets a text this surface has not measured yet
// gives up, and the view draws its walk here instead ----

class alignas(64) QtSurface::Part : public Surface {
 public:
  explicit Part(QtSurface& owner) : owner_(owner), ops_(owner.TakeSpare()) {}

  void Start(const Surface& state) {
    ForeColor = state.ForeColor, FillColor = state.FillColor, BackColor = state.BackColor, DrawWidth = state.DrawWidth, DrawStyle = state.DrawStyle;
    ops_.Clear();
    pending_.clear();
    unknown_.clear();
    recent_.Forget();
  }

  void Clear() override {
    Op op;
    op.kind = Op::kFill;
    op.colour = owner_.Pixel(BackColor);
    op.top = 0;
    op.bottom = owner_.height_;
    ops_.Push(op);
  }
  void DrawLine(float x1, float y1, float x2, float y2) override {
    owner_.LineOp(ops_, *this, x1, y1, x2, y2);
  }
  void DrawCircle(float x, float y, float radius) override {
    owner_.CircleOp(ops_, *this, x, y, radius);
  }
  void FillPixelRect(int left, int top, int width, int height) override {
    owner_.RectOp(ops_, *this, left, top, width, height);
  }
  TextSize MeasureText(const std::string& text) override {
    qreal width = 0;
    Text(text, width);
    return TextSize{static_cast<float>(width * kTwipsPerInch / owner_.dpiX_),
                    static_cast<float>(owner_.textHeight_ * kTwipsPerInch / owner_.dpiY_)};
  }
  void PrintText(float x, float y, const std::string& text) override {
    const double px = std::round(x * owner_.scaleX_);
    const double py = std::round(y * owner_.scaleY_);
    if (!owner_.TextMayShow(px, py)) return;
    qreal width = 0;
    TextItem* item = Text(text, width);
    if (item == nullptr) return;  // this part's calls will not be used
    TextEntry* e = &item->second;
    if (text.empty()) return;
    Op op;
    if (!owner_.TextOp(op, *this, px, py, width)) return;
    op.text.mask = e->Mask.get();
    // Without a mask yet, it is made when the parts are joined.
    if (op.text.mask == nullptr) pending_.push_back({ops_.List.size(), &item->first, e});
    ops_.Push(op);
  }
  double TwipsToPixelsX(float twips) const override { return owner_.TwipsToPixelsX(twips); }
  double TwipsToPixelsY(float twips) const override { return owner_.TwipsToPixelsY(twips); }

  // The texts that were not yet measured; when there is none, the part's calls can be used.
  const std::vector<std::string>& Unknown() const { return unknown_; }

  // Puts the part's calls after the surface's.
  void JoinInto() {
    for (const Pending& p : pending_) ops_.List[p.op].text.mask = &owner_.MaskOf(*p.text, *p.entry);
    owner_.segments_.push_back(std::exchange(ops_, owner_.TakeSpare()));
    Drop();
  }
  void Drop() {
    ops_.Clear();
    pending_.clear();
    recent_.Forget();
  }

 private:
  struct Pending {
    std::size_t op;  // an op of ops_ whose text has no mask yet
    const std::string* text;
    TextEntry* entry;
  };

  // The surface's entry for the text and its width (0 when it has not been measured); the
  // surface's texts do not change while the parts draw.
  TextItem* Text(const std::string& text, qreal& width) {
    const uint64_t hash = TextHash(text);
    if (TextItem* item = recent_.Find(text, hash)) {
      width = item->second.Width;
      return item;
    }
    TextItem* item = owner_.index_.Find(text, hash, width);
    if (item == nullptr) {
      if (unknown_.size() < 64) unknown_.push_back(text);
      return nullptr;
    }
    recent_.Put(hash, item);
    return item;
  }

  QtSurface& owner_;
  Ops ops_;
  std::vector<Pending> pending_;
  std::vector<std::string> unknown_;
  RecentTexts recent_;
};

QtSurface::QtSurface() {
  ReadPalette();
  ForeColor = kWindowText;
  font_ = QFont(QStringLiteral("Verdana"));
  font_.setStyleHint(QFont::SansSerif);  // the fallback where Verdana is missing
  font_.setPointSizeF(6.75);
  font_.setWeight(QFont::Normal);
  font_.setItalic(false);
  SetResolution(96, 96);
}

QtSurface::~QtSurface() = default;

void QtSurface::ReadPalette() {
  palette_ = QGuiApplication::palette();
  const Colour roles[4] = {kWindowText, kActiveBorder, kAppWorkspace, kInfoBackground};
  for (int k = 0; k < 4; ++k) systemPixels_[k] = ToQColor(roles[k]).rgb() | 0xFF000000u;
}

void QtSurface::SetResolution(double dpiX, double dpiY) {
  if (dpiX <= 0 || dpiY <= 0 || !std::isfinite(dpiX) || !std::isfinite(dpiY)) return;
  if (dpiX == dpiX_ && dpiY == dpiY_ && metrics_) return;
  dpiX_ = dpiX;
  dpiY_ = dpiY;
  ForgetTexts();
  // The font's points become pixels by the picture's resolution; measure on a device of the
  // same resolution.
  QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
  reference.setDotsPerMeterX(Dpm(dpiX));
  reference.setDotsPerMeterY(Dpm(dpiY));
  metrics_.emplace(font_, &reference);
  textHeight_ = metrics_->height();
}

void QtSurface::SetSize(QSize logicalPixels, qreal devicePixelRatio, double logicalDpiX,
                        double logicalDpiY) {
  Flush();
  ReadPalette();
  const qreal ratio =
      devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1;
  if (ratio != ratio_) ForgetTexts();  // the masks are in device pixels
  ratio_ = ratio;
  SetResolution(logicalDpiX, logicalDpiY);
  scaleX_ = dpiX_ / kTwipsPerInch * ratio_;
  scaleY_ = dpiY_ / kTwipsPerInch * ratio_;

  const QSize logical = logicalPixels.expandedTo(QSize(0, 0));
  const QSize device(static_cast<int>(std::ceil(logical.width() * ratio_)),
                     static_cast<int>(std::ceil(logical.height() * ratio_)));
  if (device == image_.size() && ratio_ == image_.devicePixelRatio()) {
    image_.setDotsPerMeterX(Dpm(dpiX_));
    image_.setDotsPerMeterY(Dpm(dpiY_));
    return;
  }
  QImage next(device, QImage::Format_ARGB32_Premultiplied);
  next.setDevicePixelRatio(ratio_);
  next.setDotsPerMeterX(Dpm(dpiX_));
  next.setDotsPerMeterY(Dpm(dpiY_));
  if (!next.isNull()) {
    next.fill(ToQColor(BackColor));
    if (!image_.isNull()) {
      QPainter p(&next);
      p.drawImage(QPointF(0, 0), image_);
    }
  }
  image_ = std::move(next);
  width_ = image_.width();
  height_ = image_.height();
}

const QImage& QtSurface::Image() const {
  Flush();
  return image_;
}

QColor QtSurface::ToQColor(Colour c) const {
  if (IsSystemColour(c)) {
    switch (c) {
      case kActiveBorder:
        return palette_.color(QPalette::Active, QPalette::Window);
      case kInfoBackground:
        return palette_.color(QPalette::Active, QPalette::ToolTipBase);
      case kAppWorkspace:
        return palette_.color(QPalette::Active, QPalette::Dark);
      default:
        return palette_.color(QPalette::Active, QPalette::WindowText);
    }
  }
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

uint32_t QtSurface::Pixel(Colour c) const {
  // The picture stays opaque: every colour is drawn at full strength.
  if (!IsSystemColour(c))
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  switch (c) {
    case kActiveBorder:
      return systemPixels_[1];
    case kAppWorkspace:
      return systemPixels_[2];
    case kInfoBackground:
      return systemPixels_[3];
    default:
      return systemPixels_[0];
  }
}

int QtSurface::DeviceWidth(int pixels) const {
  // Wider than any picture makes no difference.
  return std::clamp(static_cast<int>(std::lround(std::clamp(pixels, 1, 4096) * ratio_)), 1, 16384);
}

QtSurface::Ops& QtSurface::Open() const {
  if (segments_.empty()) segments_.push_back(TakeSpare());
  return segments_.back();
}

QtSurface::Ops QtSurface::TakeSpare() const {
  if (spare_.empty()) return Ops{};
  Ops ops = std::move(spare_.back());
  spare_.pop_back();
  return ops;
}

void QtSurface::DropCalls() const {
  for (Ops& segment : segments_) {
    segment.Clear();
    spare_.push_back(std::move(segment));
  }
  segments_.clear();
}

void QtSurface::Flush() const {
  std::size_t count = 0;
  for (const Ops& segment : segments_) count += segment.List.size();
  if (count == 0) return;
  if (image_.isNull()) {
    DropCalls();
    return;
  }
  if (skipCovered_) {
    thread_local std::vector<Op*> lines;
    lines.clear();
    for (Ops& segment : segments_) {
      for (const uint32_t k : segment.Lines) lines.push_back(&segment.List[k]);
    }
    SkipCoveredSteps(lines);
  }
  auto* bits = reinterpret_cast<uint32_t*>(image_.bits());
  const int stride = static_cast<int>(image_.bytesPerLine() / 4);
  const int width = image_.width();
  const int height = image_.height();
  // The picture is drawn in bands of rows small enough to stay in the cache while every op
  // that touches the band is drawn on it: long lines across the picture would otherwise miss
  // the cache at nearly every pixel. Threads take the bands one by one as they come free.
  const int bandRows = std::clamp(491520 / std::max(1, width * 4), 8, 64);
  const int bandCount = (height + bandRows - 1) / bandRows;
  const auto drawBand = [&](int band) {
    thread_local std::vector<const Op*> bin;
    bin.clear();
    const int top = band * bandRows;
    const int bottom = std::min(height, top + bandRows);
    for (const Ops& segment : segments_) {
      const std::pair<int, int>* rows = segment.Rows.data();
      const Op* ops = segment.List.data();
      const std::size_t n = segment.Rows.size();
      for (std::size_t i = 0; i < n; ++i) {
        if (rows[i].first < bottom && rows[i].second > top) bin.push_back(ops + i);
      }
    }
    thread_local std::vector<uint8_t> inks;
    inks.resize(static_cast<std::size_t>(bandRows) * width);
    Band on(bits, stride, width, top, bottom, inks.data());
    // The ops of a band lie scattered over the list: fetch a few ahead, and a text's mask
    // once its op has come in.
    constexpr std::size_t kAhead = 8;
    const std::size_t size = bin.size();
    for (std::size_t k = 0; k < size; ++k) {
      if (k + kAhead < size) {
        __builtin_prefetch(bin[k + kAhead]);
      }
      if (k + kAhead / 2 < size && bin[k + kAhead / 2]->kind == Op::kText) {
        __builtin_prefetch(bin[k + kAhead / 2]->text.mask);
      }
      if (k + 2 < size && bin[k + 2]->kind == Op::kText) {
        const TextMask* mask = bin[k + 2]->text.mask;
        __builtin_prefetch(mask->Alpha.data());
        __builtin_prefetch(mask->Spans.data());
      }
      on.Draw(*bin[k]);
    }
    on.Finish(true);
  };
  if (count < 512) {
    for (int band = 0; band < bandCount; ++band) drawBand(band);
  } else {
    for (int band = 0; band < bandCount; ++band) drawBand(band);
  }
  DropCalls();
}

std::vector<Surface*> QtSurface::Parts(int n) {
  if (!sideBySide_ || image_.isNull() || n < 2) return {};
  n = std::min(n, 32);
  while (static_cast<int>(parts_.size()) < n) parts_.push_back(std::make_unique<Part>(*this));
  std::vector<Surface*> out;
  for (int k = 0; k < n; ++k) {
    parts_[static_cast<std::size_t>(k)]->Start(*this);
    out.push_back(parts_[static_cast<std::size_t>(k)].get());
  }
  partsOut_ = n;
  return out;
}

bool QtSurface::Join() {
  if (partsOut_ == 0) return true;
  const auto out = static_cast<std::size_t>(partsOut_);
  partsOut_ = 0;
  bool usable = true;
  for (std::size_t k = 0; k < out; ++k) {
    for (const std::string& text : parts_[k]->Unknown()) {
      usable = false;
      Text(text);  // measured now, for the next time
    }
  }
  if (!usable) {
    for (std::size_t k = 0; k < out; ++k) parts_[k]->Drop();
    return false;
  }
  for (std::size_t k = 0; k < out; ++k) parts_[k]->JoinInto();
  { const Surface& last = *parts_[out - 1]; ForeColor = last.ForeColor, FillColor = last.FillColor, BackColor = last.BackColor, DrawWidth = last.DrawWidth, DrawStyle = last.DrawStyle; }
  recent_.Forget();
  return true;
}

void QtSurface::Clear() {
  // Everything collected so far would be painted over.
  DropCalls();
  Op op;
  op.kind = Op::kFill;
  op.colour = Pixel(BackColor);
  op.top = 0;
  op.bottom = height_;
  Open().Push(op);
}

void QtSurface::LineOp(Ops& out, const Surface& state, float x1, float y1, float x2,
                       float y2) const {
  double ax = x1 * scaleX_, ay = y1 * scaleY_, bx = x2 * scaleX_, by = y2 * scaleY_;
  const int w = DeviceWidth(state.DrawWidth);
  const double m = w + 2.0;
  const double W = width_, H = height_;
  // Wholly outside (or not a number): nothing of it would show.
  if (!(std::max(ax, bx) >= -m && std::min(ax, bx) <= W + m && std::max(ay, by) >= -m &&
        std::min(ay, by) <= H + m)) {
    return;
  }
  if (std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)}) > kFarAway &&
      !ClipLine(ax, ay, bx, by, -kFarAway, -kFarAway, kFarAway, kFarAway)) {
    return;
  }
  Op op;
  op.kind = Op::kLine;
  op.colour = Pixel(state.ForeColor);
  op.width = static_cast<int16_t>(w);
  if (PrepareLine(op, ax, ay, bx, by, width_, height_, skipCovered_)) out.Push(op);
}

void QtSurface::CircleOp(Ops& out, const Surface& state, float x, float y, float radius) const {
  const double cx = x * scaleX_, cy = y * scaleY_;
  const double rx = std::fabs(radius) * scaleX_, ry = std::fabs(radius) * scaleY_;
  const bool outline = state.DrawStyle != kInvisible;
  const int w = outline ? DeviceWidth(state.DrawWidth) : 0;
  const double m = w + 2.0;
  const double W = width_, H = height_;
  if (!(cx + rx >= -m && cx - rx <= W + m && cy + ry >= -m && cy - ry <= H + m)) return;
  Op op;
  op.kind = Op::kDisc;
  op.colour = Pixel(state.FillColor);
  op.outline = Pixel(state.ForeColor);
  op.width = static_cast<int16_t>(w);
  op.shape.a = cx;
  op.shape.b = cy;
  op.shape.c = rx;
  op.shape.d = ry;
  SetRows(op, cy - ry - w - 1, cy + ry + w + 2, height_);
  out.Push(op);
}

void QtSurface::RectOp(Ops& out, const Surface& state, int left, int top, int width,
                       int height) const {
  if (width <= 0 || height <= 0) return;
  // In 64 bits and device pixels: left + width may pass the int range.
  const auto edge = [this](int64_t v, int limit) {
    return static_cast<int>(
        std::clamp<double>(std::round(static_cast<double>(v) * ratio_), -1, limit + 1));
  };
  Op op;
  op.kind = Op::kRect;
  op.colour = Pixel(state.FillColor);
  op.shape.a = edge(left, width_);
  op.shape.b = edge(top, height_);
  op.shape.c = edge(int64_t{left} + width, width_);
  op.shape.d = edge(int64_t{top} + height, height_);
  if (op.shape.c <= 0 || op.shape.d <= 0 || op.shape.a >= width_ || op.shape.b >= height_) return;
  SetRows(op, op.shape.b, op.shape.d, height_);
  out.Push(op);
}

void QtSurface::DrawLine(float x1, float y1, float x2, float y2) {
  LineOp(Open(), *this, x1, y1, x2, y2);
}

void QtSurface::DrawCircle(float x, float y, float radius) {
  CircleOp(Open(), *this, x, y, radius);
}

void QtSurface::FillPixelRect(int left, int top, int width, int height) {
  RectOp(Open(), *this, left, top, width, height);
}

uint64_t QtSurface::TextHash(const std::string& text) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  h ^= h >> 29;
  return h != 0 ? h : 1;
}

QtSurface::TextItem* QtSurface::TextIndex::Find(const std::string& text, uint64_t hash,
                                                qreal& width) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash == 0) return nullptr;
    if (slot.hash != hash || slot.length != text.size()) continue;
    const bool same = text.size() <= sizeof slot.head
                          ? std::memcmp(slot.head, text.data(), text.size()) == 0
                          : slot.item->first == text;
    if (same) {
      width = slot.width;
      return slot.item;
    }
  }
}

void QtSurface::TextIndex::Add(uint64_t hash, TextItem* item) {
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(1024, 2 * old.size()), Slot{});
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.hash != 0) Add(slot.hash, slot.item);
    }
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].hash != 0) i = (i + 1) & mask;
  Slot& slot = slots_[i];
  slot.hash = hash;
  slot.item = item;
  slot.width = item->second.Width;
  slot.length = static_cast<uint32_t>(item->first.size());
  if (item->first.size() <= sizeof slot.head) {
    std::memcpy(slot.head, item->first.data(), item->first.size());
  }
  ++count_;
}

void QtSurface::TextIndex::Clear() {
  slots_.clear();
  count_ = 0;
}

void QtSurface::ForgetTexts() {
  texts_.clear();
  index_.Clear();
  recent_.Forget();
}

QtSurface::TextEntry& QtSurface::Text(const std::string& text) {
  // A view measures a text and then prints it: the second look-up is the first one again.
  const uint64_t hash = TextHash(text);
  if (TextItem* item = recent_.Find(text, hash)) return item->second;
  qreal width = 0;
  if (TextItem* item = index_.Find(text, hash, width)) {
    recent_.Put(hash, item);
    return item->second;
  }
  if (texts_.size() >= kTextCacheLimit) {
    Flush();  // the collected calls refer to the masks
    ForgetTexts();
  }
  TextEntry entry;
  entry.Width = metrics_->horizontalAdvance(ToQString(text));
  TextItem* item = &texts_.emplace_back(text, std::move(entry));
  index_.Add(hash, item);
  recent_.Put(hash, item);
  return item->second;
}

const QtSurface::TextMask& QtSurface::MaskOf(const std::string& text, TextEntry& entry) {
  if (entry.Mask) return *entry.Mask;
  auto mask = std::make_unique<TextMask>();
  mask->Left = -kMaskPad;
  mask->Top = -kMaskPad;
  mask->Width = static_cast<int>(std::ceil(entry.Width * ratio_)) + 2 * kMaskPad;
  mask->Height = static_cast<int>(std::ceil(textHeight_ * ratio_)) + 2 * kMaskPad;
  QImage coverage(mask->Width, mask->Height, QImage::Format_Alpha8);
  coverage.setDevicePixelRatio(ratio_);
  coverage.setDotsPerMeterX(Dpm(dpiX_));
  coverage.setDotsPerMeterY(Dpm(dpiY_));
  if (coverage.isNull()) {  // too large to hold: the text shows nothing
    mask->Width = mask->Height = 0;
    entry.Mask = std::move(mask);
    return *entry.Mask;
  }
  coverage.fill(Qt::transparent);
  {
    QPainter p(&coverage);
    p.setFont(font_);
    p.setPen(Qt::black);
    const qreal pad = kMaskPad / ratio_;
    p.drawText(QRectF(pad, pad, entry.Width + pad, textHeight_ + pad),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
               ToQString(text));
  }
  // Only the box of the covered pixels is kept.
  int left = mask->Width, right = 0, top = mask->Height, bottom = 0;
  for (int j = 0; j < mask->Height; ++j) {
    const uchar* line = coverage.constScanLine(j);
    for (int i = 0; i < mask->Width; ++i) {
      if (line[i] == 0) continue;
      left = std::min(left, i);
      right = std::max(right, i + 1);
      top = std::min(top, j);
      bottom = std::max(bottom, j + 1);
    }
  }
  if (right <= left) {
    left = right = top = bottom = 0;
  }
  mask->Left += left;
  mask->Top += top;
  mask->Width = right - left;
  mask->Height = bottom - top;
  mask->Alpha.resize(static_cast<std::size_t>(mask->Width) * mask->Height);
  mask->Spans.resize(static_cast<std::size_t>(mask->Height));
  for (int j = 0; j < mask->Height; ++j) {
    const uchar* line = coverage.constScanLine(top + j) + left;
    std::copy_n(line, mask->Width, mask->Alpha.data() + static_cast<std::size_t>(j) * mask->Width);
    int first = 0;
    int last = mask->Width;
    while (first < last && line[first] == 0) ++first;
    while (last > first && line[last - 1] == 0) --last;
    mask->Spans[static_cast<std::size_t>(j)] = {first, last};
  }
  entry.Mask = std::move(mask);
  return *entry.Mask;
}

TextSize QtSurface::MeasureText(const std::string& text) {
  const TextEntry& e = Text(text);
  return TextSize{static_cast<float>(e.Width * kTwipsPerInch / dpiX_),
                  static_cast<float>(textHeight_ * kTwipsPerInch / dpiY_)};
}

void QtSurface::PrintText(float x, float y, const std::string& text) {
  const double px = std::round(x * scaleX_);
  const double py = std::round(y * scaleY_);
  if (!TextMayShow(px, py)) return;
  TextEntry& e = Text(text);
  if (text.empty()) return;
  Op op;
  if (!TextOp(op, *this, px, py, e.Width)) return;
  op.text.mask = &MaskOf(text, e);
  Open().Push(op);
}

}  // namespace tarnel
