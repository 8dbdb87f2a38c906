/*
 * Draws on another surface through a shift followed by a scale. Each drawing or measuring call
 * fetches the target through Inner, which first hands over the drawing state with the text scale
 * multiplied, and maps its coordinates on the way. MeasureText goes the other way and divides, so
 * that a layout made from its sizes fits once it is mapped. The shift and scale are fixed at
 * construction.
 */
#include "display/ShiftedSurface.h"

#include <cmath>
#include <limits>

#include "model/Numbers.h"

namespace tarnel {

namespace {
int WholePixels(double pixels) {
  // When ToInt32 gives no value, the shift becomes the int32_t limit on the side of its sign.
  return ToInt32(pixels).value_or(pixels < 0 ? std::numeric_limits<int32_t>::min()
                                             : std::numeric_limits<int32_t>::max());
}

int Clamped(double v) {
  // The negated test also catches NaN, which would fail both plain comparisons and reach the cast.
  if (!(v > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}
}  // namespace

// A scale that is zero, negative, infinite or NaN becomes 1, so MeasureText can divide by it.
ShiftedSurface::ShiftedSurface(Surface& inner, float dx, float dy, double scale)
    : inner_(inner),
      dx_(dx),
      dy_(dy),
      scale_(scale > 0 && std::isfinite(scale) ? scale : 1),
      pixelsX_(WholePixels(inner.TwipsToPixelsX(dx))),
      pixelsY_(WholePixels(inner.TwipsToPixelsY(dy))) {
  ForeColor = inner.ForeColor;
  FillColor = inner.FillColor;
  BackColor = inner.BackColor;
  DrawWidth = inner.DrawWidth;
  DrawStyle = inner.DrawStyle;
  TextScale = inner.TextScale;
}

ShiftedSurface::~ShiftedSurface() {
  // Inner left the text scale multiplied by scale_; this takes the factor off again.
  inner_.TextScale = TextScale;
}

Surface& ShiftedSurface::Inner() {
  inner_.ForeColor = ForeColor;
  inner_.FillColor = FillColor;
  inner_.BackColor = BackColor;
  inner_.DrawWidth = DrawWidth;
  inner_.DrawStyle = DrawStyle;
  // Computed afresh from this surface's own value, so the factor does not build up over repeated
  // calls.
  inner_.TextScale = TextScale * scale_;
  return inner_;
}

// Unscaled, the sum alone: the very values of a plain shift.
float ShiftedSurface::MapX(float x) const {
  if (scale_ == 1) return x + dx_;
  // The shift is scaled too: x = 100 with dx_ = 20 and scale_ = 2 gives 240.
  return static_cast<float>((static_cast<double>(x) + dx_) * scale_);
}

float ShiftedSurface::MapY(float y) const {
  if (scale_ == 1) return y + dy_;
  return static_cast<float>((static_cast<double>(y) + dy_) * scale_);
}

void ShiftedSurface::Clear() {
  Inner().Clear();
  // State that the callback changes on the inner surface lasts only until the next call through
  // Inner.
  if (AfterClear) AfterClear(inner_);
}

void ShiftedSurface::DrawLine(float x1, float y1, float x2, float y2) {
  Inner().DrawLine(MapX(x1), MapY(y1), MapX(x2), MapY(y2));
}

void ShiftedSurface::DrawCircle(float x, float y, float radius) {
  const float r = scale_ == 1 ? radius : static_cast<float>(radius * scale_);
  Inner().DrawCircle(MapX(x), MapY(y), r);
}

TextSize ShiftedSurface::MeasureText(const std::string& text) {
  TextSize size = Inner().MeasureText(text);
  if (scale_ != 1) {
    // At scale 2, a text 800 wide on the inner surface measures 400 here.
    size.Width = static_cast<float>(size.Width / scale_);
    size.Height = static_cast<float>(size.Height / scale_);
  }
  return size;
}

void ShiftedSurface::PrintText(float x, float y, const std::string& text) {
  Inner().PrintText(MapX(x), MapY(y), text);
}

void ShiftedSurface::FillPixelRect(int left, int top, int width, int height) {
  const auto moved = [](int v, int by) {
    // Added in 64 bits, as the sum of two ints can overflow; the result stops at the int limits.
    const long long r = static_cast<long long>(v) + by;
    if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
  };
  const int l = moved(left, pixelsX_);
  const int t = moved(top, pixelsY_);
  if (scale_ == 1) {
    Inner().FillPixelRect(l, t, width, height);
    return;
  }
  // Edges are rounded outwards so that scaled neighbours leave no gap: l = 1 and width = 1 at
  // scale 1.5 run from 1.5 to 3, which fills pixels 1 to 3.
  const int sl = Clamped(std::floor(l * scale_));
  const int st = Clamped(std::floor(t * scale_));
  const int sr = Clamped(std::ceil((static_cast<double>(l) + width) * scale_));
  const int sb = Clamped(std::ceil((static_cast<double>(t) + height) * scale_));
  // Subtracted as double, since edges near opposite int limits lie further apart than an int can
  // hold.
  Inner().FillPixelRect(sl, st, Clamped(static_cast<double>(sr) - sl),
                        Clamped(static_cast<double>(sb) - st));
}

double ShiftedSurface::TwipsToPixelsX(float twips) const {
  return inner_.TwipsToPixelsX(twips);
}

double ShiftedSurface::TwipsToPixelsY(float twips) const {
  return inner_.TwipsToPixelsY(twips);
}

}  // namespace tarnel
