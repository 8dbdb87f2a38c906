#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPalette>
#include <QSize>

#include "display/Surface.h"

namespace tarnel {

// The drawing surface of the main window: a persistent picture in a QImage
// (Format_ARGB32_Premultiplied, device pixels, devicePixelRatio set) that the window shows in
// its paint event. Twips become logical pixels by the logical DPI; the font is Verdana 6.75 pt
// (the system's fallback where it is missing); the system colours come from the application's
// palette.
//
// Every view is drawn in full at every refresh, during a drag once per grid step, so drawing
// must be cheap on webs of 32k tasks. The surface therefore skips whatever lies wholly outside
// the picture, renders each text once into a coverage mask that later draws reuse, and
// collects the calls until the picture is asked for: then it rasterises them itself (solid,
// not antialiased lines and discs; antialiased text), in horizontal bands side by side on
// several threads. Every pixel is a function of the call that covers it alone, so the picture
// is the same whatever the bands or the skipped calls.
class QtSurface : public Surface {
 public:
  QtSurface();
  ~QtSurface() override;
  QtSurface(const QtSurface&) = delete;
  QtSurface& operator=(const QtSurface&) = delete;

  // The client area's size in logical pixels, its device pixel ratio and logical DPI. Keeps
  // what it can of the picture; new area shows BackColor.
  void SetSize(QSize logicalPixels, qreal devicePixelRatio, double logicalDpiX, double logicalDpiY);
  // The picture, with every call so far drawn on it.
  const QImage& Image() const;

  // The colour that a Colour stands for: an RGB value, or a system colour by its role.
  QColor ToQColor(Colour c) const;

  void Clear() override;
  void DrawLine(float x1, float y1, float x2, float y2) override;
  void DrawCircle(float x, float y, float radius) override;
  TextSize MeasureText(const std::string& text) override;
  void PrintText(float x, float y, const std::string& text) override;
  void FillPixelRect(int left, int top, int width, int height) override;
  double TwipsToPixelsX(float twips) const override { return twips * dpiX_ / 1440.0; }
  double TwipsToPixelsY(float twips) const override { return twips * dpiY_ / 1440.0; }

  // A text's coverage: one byte a device pixel, the text's top-left corner at (Left, Top).
  struct TextMask {
    int Width = 0;
    int Height = 0;
    int Left = 0;  // offset of the mask from the text's top-left corner, device pixels
    int Top = 0;
    std::vector<uint8_t> Alpha;
  };
  // One collected call in device pixels.
  struct Op {
    enum Kind : uint8_t { kFill, kRect, kLine, kDisc, kText } kind = kFill;
    bool level = false;    // a line closer to level than upright
    int16_t width = 0;     // line width; a disc's outline width, 0 for none
    uint32_t colour = 0;   // the fill, line or text colour (premultiplied ARGB, opaque)
    uint32_t outline = 0;  // a disc's outline colour
    int32_t top = 0;       // the rows the op can touch: top ... bottom - 1
    int32_t bottom = 0;
    // A line steps from its first to its last column (level) or row (upright); the other
    // coordinate of its first covered pixel is base + (k - first) * step, in 32.32 fixed point.
    int32_t first = 0;
    int32_t last = 0;
    struct LineData {
      int64_t base, step;
      double start, inverseSlope;  // level lines: that coordinate at `first`, as a double
    };
    struct ShapeData {
      double a, b, c, d;  // disc cx cy rx ry; rect l t r b
    };
    struct TextData {
      double x, y;  // the text's top-left corner
      const TextMask* mask;
    };
    union {
      LineData line;
      ShapeData shape{};
      TextData text;
    };
  };

 private:
  struct TextEntry {
    qreal Width = 0;                 // logical pixels
    std::unique_ptr<TextMask> Mask;  // made when the text is first drawn
  };

  void Flush() const;
  void Push(const Op& op);
  void SetResolution(double dpiX, double dpiY);
  TextEntry& Text(const std::string& text);
  const TextMask& MaskOf(const std::string& text, TextEntry& entry);
  uint32_t Pixel(Colour c) const;
  int DeviceWidth(int pixels) const;

  mutable QImage image_;
  mutable std::vector<Op> ops_;
  mutable std::vector<std::pair<int, int>> rows_;  // the rows of each op, for the binning
  // Per worker, per band of rows: the ops that touch it (kept to reuse their room).
  mutable std::vector<std::vector<std::vector<uint32_t>>> bins_;
  qreal ratio_ = 1;
  double dpiX_ = 96;
  double dpiY_ = 96;
  double scaleX_ = 96.0 / 1440;  // device pixels per twip
  double scaleY_ = 96.0 / 1440;
  QPalette palette_;
  QFont font_;
  std::optional<QFontMetricsF> metrics_;  // at the picture's resolution
  qreal textHeight_ = 0;                  // logical pixels, the same for every text
  std::unordered_map<std::string, TextEntry> texts_;
  std::pair<const std::string, TextEntry>* lastText_ = nullptr;  // the last one looked up
};

}  // namespace tarnel
