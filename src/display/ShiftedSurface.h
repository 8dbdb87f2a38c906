#pragma once

#include <functional>
#include <string>

#include "display/Surface.h"

namespace tarnel {

// A surface that passes every call on to another one, moved by (dx, dy) twips and then scaled
// by scale: what the views draw at (x, y) lands at ((x + dx) * scale, (y + dy) * scale) of the
// inner surface, radii are scaled alike, and texts are written in the font scaled by scale
// (they measure in this surface's twips). Pixel rectangles move by the shift in whole pixels
// and are scaled about the inner surface's origin; line widths stay in pixels. The drawing
// state is this surface's own and goes to the inner one with each call.
class ShiftedSurface : public Surface {
 public:
  ShiftedSurface(Surface& inner, float dx, float dy, double scale = 1);
  // The inner surface's texts are of this surface's TextScale again.
  ~ShiftedSurface() override;
  ShiftedSurface(const ShiftedSurface&) = delete;
  ShiftedSurface& operator=(const ShiftedSurface&) = delete;

  // Runs on the inner surface right after each Clear, before the next call: what the views
  // leave out of the moved picture can be drawn there.
  std::function<void(Surface& inner)> AfterClear;

  void Clear() override;
  void DrawLine(float x1, float y1, float x2, float y2) override;
  void DrawCircle(float x, float y, float radius) override;
  TextSize MeasureText(const std::string& text) override;
  void PrintText(float x, float y, const std::string& text) override;
  void FillPixelRect(int left, int top, int width, int height) override;
  double TwipsToPixelsX(float twips) const override;
  double TwipsToPixelsY(float twips) const override;

 private:
  // The inner surface takes this one's drawing state.
  Surface& Inner();
  float MapX(float x) const;
  float MapY(float y) const;

  Surface& inner_;
  float dx_;
  float dy_;
  double scale_;
  int pixelsX_;  // the shift in whole pixels, for FillPixelRect
  int pixelsY_;
};

}  // namespace tarnel
