#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "display/Surface.h"

namespace tarnel::test {

// One call on the recording surface, with its arguments and the drawing state in force.
struct SurfaceCall {
  std::string Op;           // "Clear", "DrawLine", "DrawCircle", "MeasureText", "PrintText",
                            // "FillPixelRect"
  std::vector<float> Args;  // in the order of the operation's parameters
  std::string Text;         // MeasureText and PrintText
  Colour ForeColor = 0;
  Colour FillColor = 0;
  Colour BackColor = 0;
  int DrawWidth = 0;
  int DrawStyle = 0;
  friend bool operator==(const SurfaceCall&, const SurfaceCall&) = default;
};

std::ostream& operator<<(std::ostream& os, const SurfaceCall& c);

// A surface that logs every call. Text metrics are set by the test: a width per text with a
// default for the others, and one height for every text. TwipsToPixels divides by
// TwipsPerPixel (15: 96 dots per inch).
class RecordingSurface : public Surface {
 public:
  std::vector<SurfaceCall> Log;
  std::map<std::string, float> TextWidths;
  float DefaultTextWidth = 100;
  float TextHeight = 180;
  double TwipsPerPixelX = 15;
  double TwipsPerPixelY = 15;

  void Clear() override;
  void DrawLine(float x1, float y1, float x2, float y2) override;
  void DrawCircle(float x, float y, float radius) override;
  TextSize MeasureText(const std::string& text) override;
  void PrintText(float x, float y, const std::string& text) override;
  void FillPixelRect(int left, int top, int width, int height) override;
  double TwipsToPixelsX(float twips) const override { return twips / TwipsPerPixelX; }
  double TwipsToPixelsY(float twips) const override { return twips / TwipsPerPixelY; }

  // The calls of one operation, in order.
  std::vector<SurfaceCall> Calls(std::string_view op) const;
  // The calls after the last Clear (all of them when there was none).
  std::vector<SurfaceCall> SinceClear() const;
  int Count(std::string_view op) const;

 private:
  void Record(std::string op, std::vector<float> args, std::string text = {});
};

}  // namespace tarnel::test
