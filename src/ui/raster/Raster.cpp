#include "ui/raster/Raster.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>

#include <QThreadPool>

#include "ui/raster/Band.h"

namespace tarnel::raster {

namespace {

constexpr double kOne = 4294967296.0;  // 1 in 32.32 fixed point
// Lines are cut to this many device pixels around the picture before they are stepped, so that
// the fixed-point steps stay within range.
constexpr double kFarAway = 1.0e6;
// Fewer calls than this are drawn on the calling thread alone.
constexpr std::size_t kCallsForHelpers = 512;
// Ops copied together before a band draws them.
constexpr std::size_t kBatch = 32;
// A band holds about this many bytes of the picture: small enough to stay in the cache while
// every call that touches it is drawn on it.
constexpr int kBandBytes = 480 * 1024;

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

// Fills in how the line from (x1, y1) to (x2, y2), device pixels within kFarAway, steps over a
// picture of width x height, cut to the steps that show, and the rows it can touch. False when
// it covers no pixel of the picture.
bool PrepareLine(Op& op, double x1, double y1, double x2, double y2, int width, int height,
                 int& top, int& bottom) {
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
  int64_t rowsFrom = from;
  int64_t rowsTo = to + 1;
  if (op.level) {
    const int64_t a = op.line.base >> 32;
    const int64_t b = (op.line.base + (to - from) * op.line.step) >> 32;
    rowsFrom = std::min(a, b);
    rowsTo = std::max(a, b) + w;
  }
  top = static_cast<int>(std::clamp<int64_t>(rowsFrom, 0, height));
  bottom = static_cast<int>(std::clamp<int64_t>(rowsTo, 0, height));
  return bottom > top;
}

// Rows from top to bottom, cut to 0 ... height.
int RowAt(double v, int height) {
  return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(height)));
}

// What the helpers and the calling thread share while a picture is drawn: each claims the next
// band until none is left. A helper counts itself busy before it claims its first band, so the
// calling thread, once it finds no band left, waits only for helpers that are drawing one; a
// helper that starts after that finds none and leaves. The helpers keep this alive themselves,
// and each makes room for its bands' inks once it has started.
struct Shared {
  std::atomic<int> next{0};
  std::atomic<int> busy{0};
  int bands = 0;
  std::size_t cells = 0;  // ink room of one band
  const void* job = nullptr;
  void (*draw)(const void* job, int band, uint8_t* inks) = nullptr;

  // Draws bands until none is left. after, when given, is asked after each band whether to go
  // on; when it answers false no band is begun any more, by any thread, and Claim returns false.
  bool Claim(uint8_t* inks, const std::function<bool()>* after = nullptr) {
    for (int band = next.fetch_add(1); band < bands; band = next.fetch_add(1)) {
      draw(job, band, inks);
      if (after != nullptr && !(*after)()) {
        next.store(bands);
        return false;
      }
    }
    return true;
  }
  void Help() {
    std::vector<uint8_t> inks;
    try {
      inks.resize(cells);
    } catch (...) {  // the others draw this helper's share
      return;
    }
    busy.fetch_add(1);
    Claim(inks.data());
    busy.fetch_sub(1);
    busy.notify_all();
  }
  void AwaitHelpers() {
    for (int b = busy.load(); b != 0; b = busy.load()) busy.wait(b);
  }
};

// The helpers' own pool, never waited for. The application waits for Qt's global pool as it
// ends, and a helper that a pool accepts but whose thread cannot start (no threads or no memory
// left for its stack) would keep it waiting for ever; Draw itself never waits for such a helper.
// Its idle threads end after two seconds, so that between pictures they hold none of the
// threads that a limit on them leaves the program (Qt paints with threads of its own too).
QThreadPool& HelperPool() {
  static QThreadPool* const pool = [] {
    auto* p = new QThreadPool;  // lives as long as the program
    p->setExpiryTimeout(2000);
    return p;
  }();
  return *pool;
}

bool StartOnPool(std::function<void()> work) {
  return HelperPool().tryStart(std::move(work));
}

}  // namespace

// One picture being drawn: the calls, and where the bands go.
struct Raster::Job {
  const Raster& raster;
  uint32_t* bits;
  std::ptrdiff_t stride;
  int bandRows;

  void DrawBand(int band, uint8_t* inks) const {
    const int top = band * bandRows;
    const int bottom = std::min(raster.height_, top + bandRows);
    Band on(bits, stride, raster.width_, top, bottom, inks, *raster.shapes_);
    // The band's ops lie scattered over the list; they are gathered a batch at a time, then
    // drawn.
    std::array<Op, kBatch> batch;
    std::size_t size = 0;
    const std::size_t n = raster.ops_.size();
    const std::pair<int, int>* rows = raster.rows_.data();
    for (std::size_t i = 0; i < n; ++i) {
      if (rows[i].first >= bottom || rows[i].second <= top) continue;
      batch[size++] = raster.ops_[i];
      if (size == kBatch) {
        for (const Op& op : batch) on.Draw(op);
        size = 0;
      }
    }
    for (std::size_t k = 0; k < size; ++k) on.Draw(batch[k]);
    on.Finish();
  }
};

Raster::Raster() : shapes_(std::make_unique<DiscShapes>()) {}
Raster::~Raster() = default;

void Raster::SetSize(int width, int height) {
  Forget();
  shapes_->Clear();
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
}

void Raster::SetHelpers(Helpers helpers) {
  helpers_ = std::move(helpers);
}

void Raster::Forget() {
  ops_.clear();
  rows_.clear();
}

void Raster::Push(const Op& op, int top, int bottom) {
  if (bottom <= top) return;
  ops_.push_back(op);
  rows_.emplace_back(top, bottom);
}

void Raster::Fill(uint32_t colour) {
  Forget();
  if (shapes_->Count() >= DiscShapes::kMost) shapes_->Clear();
  Op op;
  op.kind = Op::Kind::kFill;
  op.colour = colour;
  Push(op, 0, height_);
}

void Raster::Rect(double left, double top, double right, double bottom, uint32_t colour) {
  // Edges are kept within a pixel beyond the picture.
  const auto edge = [](double v, int limit) { return std::clamp<double>(v, -1, limit + 1); };
  Op op;
  op.kind = Op::Kind::kRect;
  op.colour = colour;
  op.shape.a = edge(left, width_);
  op.shape.b = edge(top, height_);
  op.shape.c = edge(right, width_);
  op.shape.d = edge(bottom, height_);
  if (!(op.shape.c > 0 && op.shape.d > 0 && op.shape.a < width_ && op.shape.b < height_)) return;
  Push(op, RowAt(op.shape.b, height_), RowAt(std::ceil(op.shape.d), height_));
}

void Raster::Line(double x1, double y1, double x2, double y2, int width, uint32_t colour) {
  const double m = width + 2.0;
  const double right = width_, bottom = height_;
  // Wholly outside (or not a number): nothing of it would show.
  if (!(std::max(x1, x2) >= -m && std::min(x1, x2) <= right + m && std::max(y1, y2) >= -m &&
        std::min(y1, y2) <= bottom + m)) {
    return;
  }
  if (std::max({std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)}) > kFarAway &&
      !ClipLine(x1, y1, x2, y2, -kFarAway, -kFarAway, kFarAway, kFarAway)) {
    return;
  }
  Op op;
  op.kind = Op::Kind::kLine;
  op.colour = colour;
  op.width = width;
  int top = 0;
  int end = 0;
  if (PrepareLine(op, x1, y1, x2, y2, width_, height_, top, end)) Push(op, top, end);
}

void Raster::Disc(double cx, double cy, double rx, double ry, uint32_t fill, int outline,
                  uint32_t outlineColour) {
  const double m = outline + 2.0;
  const double right = width_, bottom = height_;
  if (!(cx + rx >= -m && cx - rx <= right + m && cy + ry >= -m && cy - ry <= bottom + m)) return;
  Op op;
  op.kind = Op::Kind::kDisc;
  op.colour = fill;
  op.outline = outlineColour;
  op.width = outline;
  op.shape = {cx, cy, rx, ry};
  if (rx + outline / 2.0 <= DiscShapes::kSmall && ry + outline / 2.0 <= DiscShapes::kSmall) {
    const double fx = cx - std::floor(cx), fy = cy - std::floor(cy);
    op.disc = shapes_->Find(fx, fy, rx, ry, outline);
  }
  Push(op, RowAt(std::floor(cy - ry - outline - 1), height_),
       RowAt(std::ceil(cy + ry + outline + 2), height_));
}

void Raster::Text(int64_t left, int64_t top, const Mask& mask, uint32_t colour) {
  if (mask.Width <= 0 || mask.Height <= 0 || left >= width_ || top >= height_ ||
      left + mask.Width <= 0 || top + mask.Height <= 0) {
    return;
  }
  Op op;
  op.kind = Op::Kind::kText;
  op.colour = colour;
  op.text = {left, top, &mask};
  Push(op, static_cast<int>(std::max<int64_t>(top, 0)),
       static_cast<int>(std::min<int64_t>(top + mask.Height, height_)));
}

int Raster::HelpersWanted(int bands) const {
  int most = helpers_.Most;
  if (most < 0) most = HelperPool().maxThreadCount() - 1;
  return ops_.size() < kCallsForHelpers ? 0 : std::clamp(bands - 1, 0, most);
}

bool Raster::Draw(QImage& image, const std::function<bool(double done)>& progress) noexcept {
  if (ops_.empty()) return true;
  uint32_t* bits = nullptr;
  if (image.width() == width_ && image.height() == height_ &&
      image.format() == QImage::Format_ARGB32_Premultiplied) {
    bits = reinterpret_cast<uint32_t*>(image.bits());  // null when the picture cannot be had
  }
  if (bits == nullptr) {
    Forget();
    return true;
  }
  const int bandRows = std::clamp(kBandBytes / std::max(1, width_ * 4), 8, 64);
  const int bands = (height_ + bandRows - 1) / bandRows;
  const std::size_t cells = static_cast<std::size_t>(bandRows) * width_;
  try {
    if (inks_.size() < cells) inks_.resize(cells);
  } catch (...) {  // no room even for one band's inks: the picture stays as it was
    Forget();
    return true;
  }
  const Job job{*this, bits, image.bytesPerLine() / 4, bandRows};
  const int helpers = HelpersWanted(bands);
  std::shared_ptr<Shared> shared;
  if (helpers > 0) {
    // Out of memory or out of threads, the calling thread draws more of the bands itself.
    try {
      auto made = std::make_shared<Shared>();
      made->bands = bands;
      made->cells = cells;
      made->job = &job;
      made->draw = [](const void* j, int band, uint8_t* inks) {
        static_cast<const Job*>(j)->DrawBand(band, inks);
      };
      shared = std::move(made);
      const auto& start = helpers_.Start ? helpers_.Start : StartOnPool;
      for (int k = 0; k < helpers; ++k) {
        if (!start([shared] { shared->Help(); })) break;
      }
    } catch (...) {
    }
  }
  // How much is drawn, for progress: the bands begun so far.
  const auto goOn = [&](int begun) {
    if (!progress) return true;
    try {
      return progress(std::min(1.0, static_cast<double>(begun) / bands));
    } catch (...) {  // a progress that fails cannot stop the picture
      return true;
    }
  };
  bool finished = true;
  if (shared) {
    const std::function<bool()> after = [&] { return goOn(shared->next.load()); };
    finished = shared->Claim(inks_.data(), progress ? &after : nullptr);
    shared->AwaitHelpers();
  } else {
    for (int band = 0; band < bands && finished; ++band) {
      job.DrawBand(band, inks_.data());
      finished = goOn(band + 1);
    }
  }
  Forget();
  return finished;
}

}  // namespace tarnel::raster
