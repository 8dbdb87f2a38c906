#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPalette>
#include <QSize>
#include <QStaticText>

#include "display/Surface.h"

class QPainter;

namespace tarnel {

// The drawing surface of the main window: a persistent picture in a QImage
// (Format_ARGB32_Premultiplied, device pixels, devicePixelRatio set) that the window shows in
// its paint event. Twips become logical pixels by the logical DPI; the font is Verdana 6.75 pt
// (the system's fallback where it is missing); the system colours come from the application's
// palette.
//
// Every view is drawn in full at every refresh, so the surface skips whatever lies wholly
// outside the picture and keeps the layout of each text once it has been measured; what is
// visible is the same as if everything had been drawn.
class QtSurface : public Surface {
 public:
  QtSurface();
  ~QtSurface() override;
  QtSurface(const QtSurface&) = delete;
  QtSurface& operator=(const QtSurface&) = delete;

  // The client area's size in logical pixels, its device pixel ratio and logical DPI. Keeps
  // what it can of the picture; new area shows BackColor.
  void SetSize(QSize logicalPixels, qreal devicePixelRatio, double logicalDpiX,
               double logicalDpiY);
  // The picture; finishes any painting in progress.
  const QImage& Image() const;

  // The colour that a Colour stands for: an RGB value, or a system colour by its role.
  QColor ToQColor(Colour c) const;

  void Clear() override;
  void DrawLine(float x1, float y1, float x2, float y2) override;
  void DrawCircle(float x, float y, float radius) override;
  TextSize MeasureText(const std::string& text) override;
  void PrintText(float x, float y, const std::string& text) override;
  void FillPixelRect(int left, int top, int width, int height) override;
  double TwipsToPixelsX(float twips) const override { return twips * pixelsPerTwipX_; }
  double TwipsToPixelsY(float twips) const override { return twips * pixelsPerTwipY_; }

 private:
  struct TextEntry {
    qreal Width = 0;  // logical pixels
    std::unique_ptr<QStaticText> Layout;  // made when the text is first drawn
  };

  QPainter* Painter();
  void EndPainting() const;
  void UsePen(bool outline);
  void UseBrush();
  TextEntry& Text(const std::string& text);
  void SetResolution(double dpiX, double dpiY);

  QImage image_;
  mutable std::unique_ptr<QPainter> painter_;
  double dpiX_ = 96;
  double dpiY_ = 96;
  double pixelsPerTwipX_ = 96.0 / 1440;
  double pixelsPerTwipY_ = 96.0 / 1440;
  qreal width_ = 0;  // logical pixels
  qreal height_ = 0;
  QPalette palette_;
  QFont font_;
  std::optional<QFontMetricsF> metrics_;  // at the picture's resolution
  qreal textHeight_ = 0;  // logical pixels, the same for every text
  std::unordered_map<std::string, TextEntry> texts_;

  // What the painter has been given, so that it is set only when it changes.
  mutable bool penKnown_ = false;
  Colour penColour_ = 0;
  int penWidth_ = 0;
  bool penOutline_ = true;
  mutable bool brushKnown_ = false;
  Colour brushColour_ = 0;
};

}  // namespace tarnel
