/*
 * Puts a counting gate in front of another surface: the drawing and measuring calls first go
 * through Pass, which counts them, reports at intervals and decides whether the inner surface sees
 * them. Once a report is answered with a stop, the gate stays shut. Drawing state set here waits
 * until the next passed call, or Finish, carries it over.
 */
#include "display/ProgressSurface.h"

#include <algorithm>

namespace tarnel {

// The floor of 1 keeps the division in Pass defined for an estimate of zero or less.
ProgressSurface::ProgressSurface(Surface& inner, const Progress& progress, double expectedCalls)
    : inner_(inner), progress_(progress), expected_(std::max(1.0, expectedCalls)) {
  ForeColor = inner.ForeColor;
  FillColor = inner.FillColor;
  BackColor = inner.BackColor;
  DrawWidth = inner.DrawWidth;
  DrawStyle = inner.DrawStyle;
  TextScale = inner.TextScale;
}

bool ProgressSurface::Finish() {
  if (!stopped_) HandOverState();
  return !stopped_;
}

void ProgressSurface::HandOverState() {
  inner_.ForeColor = ForeColor;
  inner_.FillColor = FillColor;
  inner_.BackColor = BackColor;
  inner_.DrawWidth = DrawWidth;
  inner_.DrawStyle = DrawStyle;
  inner_.TextScale = TextScale;
}

bool ProgressSurface::Pass() {
  if (stopped_) return false;
  if (--untilReport_ == 0) {
    untilReport_ = kReportEvery;
    // The call at hand is not yet in passed_: at the 256th call with 1000 expected, done is 255 /
    // 1000 = 0.255.
    const double done = std::min(1.0, static_cast<double>(passed_) / expected_);
    if (!GoOn(progress_, done)) {
      stopped_ = true;
      return false;
    }
  }
  ++passed_;
  HandOverState();
  return true;
}

void ProgressSurface::Clear() {
  if (Pass()) inner_.Clear();
}

void ProgressSurface::DrawLine(float x1, float y1, float x2, float y2) {
  if (Pass()) inner_.DrawLine(x1, y1, x2, y2);
}

void ProgressSurface::DrawCircle(float x, float y, float radius) {
  if (Pass()) inner_.DrawCircle(x, y, radius);
}

TextSize ProgressSurface::MeasureText(const std::string& text) {
  return Pass() ? inner_.MeasureText(text) : TextSize{};
}

void ProgressSurface::PrintText(float x, float y, const std::string& text) {
  if (Pass()) inner_.PrintText(x, y, text);
}

void ProgressSurface::FillPixelRect(int left, int top, int width, int height) {
  if (Pass()) inner_.FillPixelRect(left, top, width, height);
}

double ProgressSurface::TwipsToPixelsX(float twips) const {
  return inner_.TwipsToPixelsX(twips);
}

double ProgressSurface::TwipsToPixelsY(float twips) const {
  return inner_.TwipsToPixelsY(twips);
}

}  // namespace tarnel
