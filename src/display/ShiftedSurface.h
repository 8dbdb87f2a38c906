#pragma once

#include <functional>
#include <string>

#include "display/Surface.h"

namespace tarnel {

// A surface that passes every call on to another one, moved by (dx, dy) twips: what the views
// draw at (x, y) lands at (x + dx, y + dy) of the inner surface. Pixel rectangles move by the
// shift in whole pixels. The drawing state is this surface's own and goes to the inner one
// with each call; texts measure as on the inner surface.
class ShiftedSurface : public Surface {
 public:
  ShiftedSurface(Surface& inner, float dx, float dy);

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

  Surface& inner_;
  float dx_;
  float dy_;
  int pixelsX_;  // the shift in whole pixels, for FillPixelRect
  int pixelsY_;
};

}  // namespace tarnel
