#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPalette>
#include <QSize>

#include "display/Surface.h"
#include "ui/QtText.h"
#include "ui/raster/Raster.h"

namespace tarnel {

// The drawing surface of the main window: a persistent picture in a QImage
// (Format_ARGB32_Premultiplied, device pixels, devicePixelRatio set) that the window shows in
// its paint event. Twips become logical pixels by the logical DPI; the font is Verdana 6.75 pt
// (the system's fallback where it is missing); the system colours come from the application's
// palette.
//
// Every view is drawn in full at every refresh, during a drag once per grid step, so drawing
// must be cheap on webs of 32k tasks. The surface hands the calls in device pixels to its
// rasteriser, which collects them until the picture is asked for and then draws them all (solid,
// not antialiased lines and discs; antialiased text). Each distinct text is measured once, and
// rendered once into a coverage mask that later draws reuse; the mask of a text wider than the
// picture holds only the columns that fall inside it where the text was drawn. A change of
// TextScale gives the font its new size and measures the texts anew.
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
  // Draws every call so far on the picture, telling progress how much is drawn; false when it
  // asked to stop (the picture is then unfinished).
  bool DrawCalls(const std::function<bool(double done)>& progress);

  // The colour that a Colour stands for: an RGB value, or a system colour by its role.
  QColor ToQColor(Colour c) const;

  void Clear() override;
  void DrawLine(float x1, float y1, float x2, float y2) override;
  void DrawCircle(float x, float y, float radius) override;
  TextSize MeasureText(const std::string& text) override;
  void PrintText(float x, float y, const std::string& text) override;
  void FillPixelRect(int left, int top, int width, int height) override;
  double TwipsToPixelsX(float twips) const override { return twips * dpiX_ / kTwipsPerInch; }
  double TwipsToPixelsY(float twips) const override { return twips * dpiY_ / kTwipsPerInch; }

  // Where the picture finds threads to help draw it (the rasteriser's own pool unless told).
  void SetHelpers(raster::Helpers helpers) { raster_.SetHelpers(std::move(helpers)); }
  // The bytes the measured texts and their masks take.
  std::size_t TextBytes() const { return textBytes_; }

 private:
  // A measured text and, once it has been drawn, its coverage mask. Masks are made in the
  // text's box: its measured width and the font's height, padded by kMaskPad on every side, in
  // device pixels. The mask covers the box's columns From ... To - 1 (all of them unless the
  // text is wider than the picture), cut to the pixels the text covers, whose first lies at
  // (Left, Top) of the box.
  struct TextEntry {
    qreal Width = 0;  // logical pixels
    std::unique_ptr<raster::Mask> Mask;
    int Left = 0;
    int Top = 0;
    int From = 0;
    int To = 0;
    uint64_t Measured = 0;  // the last picture that looked the text up
    uint64_t Printed = 0;   // ... and that drew it
  };
  using TextCache = std::unordered_map<std::string, TextEntry>;

  bool Flush(const std::function<bool(double done)>& progress = {}) const;
  void SetResolution(double dpiX, double dpiY);
  // The font's metrics at the resolution and the font's size.
  void Measure();
  // The font takes the size that TextScale asks for; the texts measured before are forgotten.
  void FollowTextScale();
  void ReadPalette();
  TextEntry& Text(const std::string& text);
  // The entry's mask, made anew unless it covers the box's columns from ... to - 1.
  const raster::Mask& MaskOf(const std::string& text, TextEntry& entry, int from, int to);
  void DropMask(TextEntry& entry);
  void ForgetTexts();
  // Drops the texts that the last picture did not use, when the cache has grown large.
  void TrimTexts();
  uint32_t Pixel(Colour c) const;
  int DeviceWidth(int pixels) const;
  // The size of a text's box in device pixels, for a text width logical pixels wide.
  int BoxWidth(qreal width) const;
  int BoxHeight() const;

  mutable QImage image_;
  mutable raster::Raster raster_;
  // Masks that were replaced while recorded calls may still draw them; kept until the calls
  // are drawn or forgotten.
  mutable std::vector<std::unique_ptr<raster::Mask>> retired_;
  int width_ = 0;  // image_'s size in device pixels
  int height_ = 0;
  uint32_t systemPixels_[4] = {};  // window text, active border, workspace, info background
  qreal ratio_ = 1;
  double dpiX_ = 96;
  double dpiY_ = 96;
  double scaleX_ = 96.0 / kTwipsPerInch;  // device pixels per twip
  double scaleY_ = 96.0 / kTwipsPerInch;
  QPalette palette_;
  QFont font_;
  std::optional<QFontMetricsF> metrics_;  // at the picture's resolution
  qreal textHeight_ = 0;                  // logical pixels, the same for every text
  TextCache texts_;
  // The text looked up last: a view measures a text and then prints it.
  TextCache::value_type* last_ = nullptr;
  std::size_t textBytes_ = 0;
  uint64_t picture_ = 1;  // counts the pictures, each begun by Clear
  double textScale_ = 1;  // the TextScale that the font and the texts are of
};

}  // namespace tarnel
