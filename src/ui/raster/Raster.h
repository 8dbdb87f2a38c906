#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QImage>

namespace tarnel::raster {

// A text's coverage: one byte a device pixel, Height rows of Width bytes, cut to the pixels the
// text covers. Spans holds, for each row, the columns from its first covered pixel to past its
// last.
struct Mask {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Alpha;
  std::vector<std::pair<int, int>> Spans;
};

// Where a picture finds threads to help draw it. Start(work) runs work on another thread, now or
// later, or returns false when it cannot; Most is how many helpers a picture asks for at most
// (below 0: one less than the rasteriser's own thread pool may run at once).
struct Helpers {
  int Most = -1;
  std::function<bool(std::function<void()>)> Start;  // empty: the rasteriser's thread pool
};

struct Op;
class DiscShapes;

// Records drawing calls in device pixels, then draws them into a picture in the order they were
// made: where calls overlap the later one shows, and a text blends with what lies under it.
// Lines and discs are solid, not antialiased. Colours are premultiplied ARGB values, opaque.
// A call that cannot touch the picture is dropped as it is recorded.
class Raster {
 public:
  Raster();
  ~Raster();
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  // The picture's size in device pixels; forgets the recorded calls.
  void SetSize(int width, int height);
  void SetHelpers(Helpers helpers);

  // The whole picture; every call recorded before would be painted over and is forgotten.
  void Fill(uint32_t colour);
  // Columns left ... right - 1 of rows top ... bottom - 1 (whole pixels).
  void Rect(double left, double top, double right, double bottom, uint32_t colour);
  // A line width pixels thick: closer to level than upright, it covers in every column whose
  // centre lies between its ends the width rows nearest to it; upright, the width columns
  // nearest to it in every such row.
  void Line(double x1, double y1, double x2, double y2, int width, uint32_t colour);
  // The pixels whose centres lie inside the ellipse (cx, cy, rx, ry) in fill; with an outline
  // width above 0, those within outline / 2 of its edge in outlineColour instead.
  void Disc(double cx, double cy, double rx, double ry, uint32_t fill, int outline,
            uint32_t outlineColour);
  // The mask's coverage of colour over the picture, the mask's first pixel at (left, top). The
  // mask must stay as it is until the calls are drawn or forgotten.
  void Text(int64_t left, int64_t top, const Mask& mask, uint32_t colour);

  // Draws the recorded calls into image (Format_ARGB32_Premultiplied, of the size set) and
  // forgets them. A large picture is drawn in bands of rows, on helper threads as well as on the
  // calling one; every pixel depends on the calls that cover it alone, so the picture is the same
  // however many threads draw it. Helpers that cannot be had leave their bands to the calling
  // thread; without memory for even one band's inks the picture stays as it was.
  //
  // progress, when given, is told from the calling thread after each band it draws how much of
  // the picture is drawn (0 to 1); when it answers false the bands not begun yet stay undrawn
  // and Draw returns false.
  bool Draw(QImage& image, const std::function<bool(double done)>& progress = {}) noexcept;

 private:
  struct Job;
  void Forget();
  void Push(const Op& op, int top, int bottom);
  int HelpersWanted(int bands) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<Op> ops_;
  std::vector<std::pair<int, int>> rows_;  // the rows each op can touch: first ... last - 1
  std::vector<uint8_t> inks_;              // the calling thread's room for a band's inks
  std::unique_ptr<DiscShapes> shapes_;     // of the small discs recorded
  Helpers helpers_;
};

}  // namespace tarnel::raster
