#pragma once

#include <string>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPalette>
#include <QRectF>

#include "display/Surface.h"

class QPainter;

namespace tarnel {

// The drawing surface as vector drawing with a QPainter, for the pictures that are exported
// and printed: lines, circles and rectangles stay shapes and texts stay text (in an SVG or PDF
// file they can be selected and searched). The painter draws in twips: its transform takes
// twips to its device. A pixel, for DrawWidth, FillPixelRect and TwipsToPixels, is one of the
// window's: 1440 / dpi twips. The font is Verdana 6.75 pt (the system's fallback where it is
// missing), measured apart from any device, so that texts measure the same whatever the
// picture is drawn on; the system colours come from the application's palette.
class PainterSurface : public Surface {
 public:
  // painter: nullptr for a surface that only measures texts. canvas: the area in twips that
  // Clear fills; nothing is drawn outside it.
  PainterSurface(QPainter* painter, QRectF canvas, double pixelDpiX, double pixelDpiY);

  void Clear() override;
  void DrawLine(float x1, float y1, float x2, float y2) override;
  void DrawCircle(float x, float y, float radius) override;
  TextSize MeasureText(const std::string& text) override;
  void PrintText(float x, float y, const std::string& text) override;
  void FillPixelRect(int left, int top, int width, int height) override;
  double TwipsToPixelsX(float twips) const override { return twips / twipsPerPixelX_; }
  double TwipsToPixelsY(float twips) const override { return twips / twipsPerPixelY_; }

  // The colour that a Colour stands for: an RGB value, or a system colour by its role.
  QColor ToQColor(Colour c) const;

 private:
  QPen Outline() const;

  QPainter* painter_;
  QRectF canvas_;
  double twipsPerPixelX_;
  double twipsPerPixelY_;
  QPalette palette_;
  QFont font_;
  QFontMetricsF metrics_;
};

}  // namespace tarnel
