#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ui/raster/Raster.h"

namespace tarnel::raster {

// One recorded call in device pixels.
struct Op {
  enum class Kind : uint8_t { kFill, kRect, kLine, kDisc, kText };
  Kind kind = Kind::kFill;
  bool level = false;    // a line closer to level than upright
  int width = 0;         // a line's width; a disc's outline width, 0 for none
  uint32_t colour = 0;   // the fill, line or text colour
  uint32_t outline = 0;  // a disc's outline colour
  int32_t disc = -1;     // a small disc's shape in DiscShapes, -1 for none
  // A line steps from its first to its last column (level) or row (upright); at step k the
  // first pixel it covers across the line is (base + (k - first) * step) >> 32 (32.32 fixed
  // point).
  int32_t first = 0;
  int32_t last = 0;
  struct Steps {
    int64_t base, step;
    double inverse;  // steps per unit of the other coordinate: 2^32 / step (0 when level)
  };
  struct Shape {
    double a, b, c, d;  // a disc's cx cy rx ry; a rect's left top right bottom
  };
  struct Placed {
    int64_t left, top;  // where the mask's first pixel goes
    const Mask* mask;
  };
  union {
    Steps line;
    Shape shape{};
    Placed text;
  };
};

// The chords of a disc's row: outer ol ... oh (none when ol > oh) and, with an outline, inner
// il ... ih (none when il > ih), which lies within the outer one.
struct Chords {
  int ol, oh, il, ih;
};

// Small discs are worked out relative to the whole pixel under their centre, so that discs alike
// up to a shift by whole pixels come out alike; most discs of a view are alike, and the rows of
// each shape are made once, when the first disc of that shape is recorded.
class DiscShapes {
 public:
  static constexpr double kSmall = 64;        // the largest radius of a small disc, device pixels
  static constexpr std::size_t kMost = 1024;  // shapes kept at most

  struct Shape {
    int first;  // the first row, relative to the centre's
    int rows;
    std::size_t at;  // its first row in the rows of all shapes
  };
  // The shape of a small disc with radii rx, ry and an outline w pixels wide (0 for none) whose
  // centre lies at (fx, fy) within its pixel; -1 when there is no room for another.
  int32_t Find(double fx, double fy, double rx, double ry, int w);
  const Shape& At(int32_t k) const { return shapes_[static_cast<std::size_t>(k)]; }
  const Chords* RowsOf(const Shape& shape) const { return rows_.data() + shape.at; }
  std::size_t Count() const { return shapes_.size(); }
  void Clear();

 private:
  struct Key {
    double fx, fy, rx, ry;
    int w;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  std::unordered_map<Key, int32_t, KeyHash> index_;
  std::vector<Shape> shapes_;
  std::vector<Chords> rows_;
};

// Narrows [from, to] to the steps k of a line whose (base + (k - first) * step) >> 32 lies in
// lo ... hi; to < from when there is none.
void NarrowSteps(const Op& op, int64_t& from, int64_t& to, int64_t lo, int64_t hi);

// Rows top ... bottom - 1 of a picture, drawn one op after another. Solid ops write one byte a
// pixel, an index into the band's own palette of the colours drawn so far, and Finish turns the
// indices into colours: long lines across the picture reach a new row at nearly every step, and
// a quarter of the memory keeps the band in the cache. Index 0 stands for the picture's pixel as
// it is; a text blends with what lies under it and writes the picture directly.
class Band {
 public:
  // inks: room for (bottom - top) * width indices; shapes: those the discs refer to.
  Band(uint32_t* bits, std::ptrdiff_t stride, int width, int top, int bottom, uint8_t* inks,
       const DiscShapes& shapes);
  Band(const Band&) = delete;
  Band& operator=(const Band&) = delete;

  void Draw(const Op& op);
  // Puts the colours of everything drawn so far into the picture.
  void Finish();

 private:
  static constexpr int kInks = 256;

  uint32_t* Row(int y) const { return bits_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  uint8_t* InkRow(int y) const { return inks_ + static_cast<std::ptrdiff_t>(y - top_) * width_; }
  // The palette index of a colour, added when new (Draw keeps room for it).
  uint8_t Ink(uint32_t colour);
  // Rows y0 ... y1 - 1, columns x0 ... x1 - 1, cut to the band.
  void Span(int y0, int y1, int x0, int x1, uint8_t ink) const;
  void Line(const Op& op);
  void Disc(const Op& op);
  void Text(const Op& op);

  uint32_t* bits_;
  std::ptrdiff_t stride_;  // pixels from one row to the next
  int width_;
  int top_;
  int bottom_;
  uint8_t* inks_;
  const DiscShapes& shapes_;
  uint32_t palette_[kInks] = {};
  int count_ = 1;  // palette_[0] is not a colour: index 0 keeps the picture's pixel
  uint32_t lastColour_ = 0;
  uint8_t lastInk_ = 0;
};

}  // namespace tarnel::raster
