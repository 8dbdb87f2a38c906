#pragma once

#include <cstdint>
#include <string>

#include "display/Surface.h"
#include "model/Progress.h"

namespace tarnel {

// A surface that passes every call on to another one and tells progress how far the drawing
// has come: before every kReportEvery-th call, the calls passed on so far as a part of those
// expected (at most 1). Once progress asks to stop, that call and every later one are dropped;
// a dropped MeasureText measures nothing. The drawing state is this surface's own and goes to
// the inner one with each call passed on; TwipsToPixels is always the inner surface's.
class ProgressSurface : public Surface {
 public:
  static constexpr int64_t kReportEvery = 256;

  // progress must not be empty and must outlive this surface.
  ProgressSurface(Surface& inner, const Progress& progress, double expectedCalls);

  // True once progress has asked to stop.
  bool Stopped() const { return stopped_; }
  // Ends the drawing: the inner surface takes this one's drawing state, unless it was stopped.
  // True when the drawing went on to its end.
  bool Finish();

  void Clear() override;
  void DrawLine(float x1, float y1, float x2, float y2) override;
  void DrawCircle(float x, float y, float radius) override;
  TextSize MeasureText(const std::string& text) override;
  void PrintText(float x, float y, const std::string& text) override;
  void FillPixelRect(int left, int top, int width, int height) override;
  double TwipsToPixelsX(float twips) const override;
  double TwipsToPixelsY(float twips) const override;

 private:
  // Counts a call and reports when its turn has come; true when the call is to be passed on,
  // and then the inner surface has this one's drawing state.
  bool Pass();
  void HandOverState();

  Surface& inner_;
  const Progress& progress_;
  double expected_;
  int64_t passed_ = 0;
  int64_t untilReport_ = kReportEvery;
  bool stopped_ = false;
};

}  // namespace tarnel
