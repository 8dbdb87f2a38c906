#pragma once

#include <string>

#include "display/Surface.h"

namespace tarnel::test {

// A surface that draws nothing and counts its clears: every whole picture (a refresh, or an
// edit view drawn directly) starts with one.
class CountingSurface : public Surface {
 public:
  int Clears = 0;
  int Circles = 0;

  void Clear() override { ++Clears; }
  void DrawLine(float, float, float, float) override {}
  void DrawCircle(float, float, float) override { ++Circles; }
  TextSize MeasureText(const std::string& text) override {
    return {static_cast<float>(60 * text.size()), 150};
  }
  void PrintText(float, float, const std::string&) override {}
  void FillPixelRect(int, int, int, int) override {}
  double TwipsToPixelsX(float twips) const override { return twips / 15.0; }
  double TwipsToPixelsY(float twips) const override { return twips / 15.0; }
};

}  // namespace tarnel::test
