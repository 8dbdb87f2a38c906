/*
 * Shifts drawing by adding a fixed offset to coordinates before forwarding them. The drawing state
 * is copied from the inner surface at construction and written back before each drawing or
 * measuring call, so the inner surface keeps the last state sent.
 */
#include "display/ShiftedSurface.h"

#include <limits>

#include "model/Numbers.h"

namespace tarnel {

namespace {
int WholePixels(double pixels) {
  // A value outside the 32-bit range stops at the nearer end: 1e12 becomes 2147483647.
  return ToInt32(pixels).value_or(pixels < 0 ? std::numeric_limits<int32_t>::min()
                                             : std::numeric_limits<int32_t>::max());
}
}  // namespace

ShiftedSurface::ShiftedSurface(Surface& inner, float dx, float dy)
    : inner_(inner),
      dx_(dx),
      dy_(dy),
      pixelsX_(WholePixels(inner.TwipsToPixelsX(dx))),
      pixelsY_(WholePixels(inner.TwipsToPixelsY(dy))) {
  ForeColor = inner.ForeColor;
  FillColor = inner.FillColor;
  BackColor = inner.BackColor;
  DrawWidth = inner.DrawWidth;
  DrawStyle = inner.DrawStyle;
}

Surface& ShiftedSurface::Inner() {
  // The state is plain fields, so assigning them here reaches the inner surface only through these
  // copies.
  inner_.ForeColor = ForeColor;
  inner_.FillColor = FillColor;
  inner_.BackColor = BackColor;
  inner_.DrawWidth = DrawWidth;
  inner_.DrawStyle = DrawStyle;
  return inner_;
}

void ShiftedSurface::Clear() {
  Inner().Clear();
  // State the callback leaves on the inner surface is overwritten by the next call through
  // Inner().
  if (AfterClear) AfterClear(inner_);
}

void ShiftedSurface::DrawLine(float x1, float y1, float x2, float y2) {
  Inner().DrawLine(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_);
}

void ShiftedSurface::DrawCircle(float x, float y, float radius) {
  Inner().DrawCircle(x + dx_, y + dy_, radius);
}

TextSize ShiftedSurface::MeasureText(const std::string& text) {
  return Inner().MeasureText(text);
}

void ShiftedSurface::PrintText(float x, float y, const std::string& text) {
  Inner().PrintText(x + dx_, y + dy_, text);
}

void ShiftedSurface::FillPixelRect(int left, int top, int width, int height) {
  const auto moved = [](int v, int by) {
    // Adding in 64 bits avoids signed overflow: 2147483647 moved by 10 stays 2147483647.
    const long long r = static_cast<long long>(v) + by;
    if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
  };
  Inner().FillPixelRect(moved(left, pixelsX_), moved(top, pixelsY_), width, height);
}

double ShiftedSurface::TwipsToPixelsX(float twips) const {
  // A length has no position, so no shift applies.
  return inner_.TwipsToPixelsX(twips);
}

double ShiftedSurface::TwipsToPixelsY(float twips) const {
  return inner_.TwipsToPixelsY(twips);
}

}  // namespace tarnel
