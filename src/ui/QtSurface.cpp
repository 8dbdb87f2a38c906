#include "ui/QtSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <QGuiApplication>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "ui/QtColours.h"
#include "ui/QtText.h"

namespace tarnel {

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kFontPoints = 6.75;
// The text scales a picture is drawn with: far below the smallest, no text is drawn anyway.
constexpr double kSmallestTextScale = 1.0 / 64;
constexpr double kLargestTextScale = 64;
// Room around a text's box in its mask, for glyphs that reach past their advance.
constexpr int kMaskPad = 2;
// Past either of these, the texts the last picture did not use are dropped.
constexpr std::size_t kMostTexts = std::size_t{1} << 16;
constexpr std::size_t kMostTextBytes = std::size_t{64} << 20;

// QImage takes whole dots per metre: 96 dpi is 3779.53, stored as 3780. Measuring and rendering
// both go through this rounding, so their text sizes agree.
int Dpm(double dpi) {
  return static_cast<int>(std::lround(dpi / kMetresPerInch));
}

// An empty mask counts as 0 bytes; sizeof does not evaluate Spans[0]. A mask must not change size
// once counted, or the unsigned textBytes_ would drift.
std::size_t BytesOf(const raster::Mask& mask) {
  return mask.Alpha.size() + mask.Spans.size() * sizeof(mask.Spans[0]);
}

}  // namespace

QtSurface::QtSurface() {
  ReadPalette();
  ForeColor = kWindowText;
  font_ = QFont(QStringLiteral("Verdana"));
  font_.setStyleHint(QFont::SansSerif);  // the fallback where Verdana is missing
  font_.setPointSizeF(kFontPoints);
  font_.setWeight(QFont::Normal);
  font_.setItalic(false);
  SetResolution(96, 96);
}

QtSurface::~QtSurface() = default;

void QtSurface::ReadPalette() {
  palette_ = QGuiApplication::palette();
  // The order fixes the slots that Pixel reads by number, so change both together.
  const Colour roles[4] = {kWindowText, kActiveBorder, kAppWorkspace, kInfoBackground};
  for (int k = 0; k < 4; ++k) systemPixels_[k] = ToQColor(roles[k]).rgb() | 0xFF000000u;
}

void QtSurface::SetResolution(double dpiX, double dpiY) {
  if (dpiX <= 0 || dpiY <= 0 || !std::isfinite(dpiX) || !std::isfinite(dpiY)) return;
  if (dpiX == dpiX_ && dpiY == dpiY_ && metrics_) return;
  dpiX_ = dpiX;
  dpiY_ = dpiY;
  ForgetTexts();
  Measure();
}

void QtSurface::Measure() {
  // The font's points become pixels by the picture's resolution; measure on a device of the
  // same resolution.
  QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
  reference.setDotsPerMeterX(Dpm(dpiX_));
  reference.setDotsPerMeterY(Dpm(dpiY_));
  metrics_.emplace(font_, &reference);
  textHeight_ = metrics_->height();
}

void QtSurface::FollowTextScale() {
  if (TextScale == textScale_) return;
  textScale_ = TextScale;
  const double scale = std::isfinite(TextScale)
                           ? std::clamp(TextScale, kSmallestTextScale, kLargestTextScale)
                           : 1.0;
  // Calls recorded so far may still draw the masks of the old size.
  for (auto& [text, entry] : texts_) {
    if (entry.Mask) retired_.push_back(std::move(entry.Mask));
  }
  ForgetTexts();
  font_.setPointSizeF(kFontPoints * scale);
  Measure();
}

void QtSurface::SetSize(QSize logicalPixels, qreal devicePixelRatio, double logicalDpiX,
                        double logicalDpiY) {
  // Recorded calls are in the old scale and may use masks that ForgetTexts is about to free, so
  // they are drawn before anything changes.
  Flush();
  ReadPalette();
  const qreal ratio =
      devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1;
  if (ratio != ratio_) ForgetTexts();  // the masks are in device pixels
  ratio_ = ratio;
  SetResolution(logicalDpiX, logicalDpiY);
  // At 96 dpi and ratio 2, 15 twips are one logical pixel and two device pixels.
  scaleX_ = dpiX_ / kTwipsPerInch * ratio_;
  scaleY_ = dpiY_ / kTwipsPerInch * ratio_;

  const QSize logical = logicalPixels.expandedTo(QSize(0, 0));
  const QSize device(static_cast<int>(std::ceil(logical.width() * ratio_)),
                     static_cast<int>(std::ceil(logical.height() * ratio_)));
  if (device == image_.size() && ratio_ == image_.devicePixelRatio()) {
    image_.setDotsPerMeterX(Dpm(dpiX_));
    image_.setDotsPerMeterY(Dpm(dpiY_));
    return;
  }
  QImage next(device, QImage::Format_ARGB32_Premultiplied);
  next.setDevicePixelRatio(ratio_);
  next.setDotsPerMeterX(Dpm(dpiX_));
  next.setDotsPerMeterY(Dpm(dpiY_));
  // A size of zero leaves the image null; it can be neither filled nor painted on, and width_ and
  // height_ become 0.
  if (!next.isNull()) {
    next.fill(ToQColor(BackColor));
    if (!image_.isNull()) {
      QPainter p(&next);
      p.drawImage(QPointF(0, 0), image_);
    }
  }
  image_ = std::move(next);
  width_ = image_.width();
  height_ = image_.height();
  raster_.SetSize(width_, height_);
}

const QImage& QtSurface::Image() const {
  Flush();
  return image_;
}

QColor QtSurface::ToQColor(Colour c) const {
  return ColourOf(palette_, c);
}

// The low byte of an RGB Colour is red, while the image wants red in the third byte: 0x112233
// becomes 0xFF332211.
uint32_t QtSurface::Pixel(Colour c) const {
  // The picture stays opaque: every colour is drawn at full strength.
  if (!IsSystemColour(c))
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  switch (c) {
    case kActiveBorder:
      return systemPixels_[1];
    case kAppWorkspace:
      return systemPixels_[2];
    case kInfoBackground:
      return systemPixels_[3];
    default:
      return systemPixels_[0];
  }
}

// A width of 1 at ratio 1.5 gives 2, and zero or negative widths count as 1, so a line keeps at
// least one device pixel.
int QtSurface::DeviceWidth(int pixels) const {
  // Wider than any picture makes no difference.
  return std::clamp(static_cast<int>(std::lround(std::clamp(pixels, 1, 4096) * ratio_)), 1, 16384);
}

bool QtSurface::Flush(const std::function<bool(double done)>& progress) const {
  const bool finished = raster_.Draw(image_, progress);
  retired_.clear();
  return finished;
}

bool QtSurface::DrawCalls(const std::function<bool(double done)>& progress) {
  return Flush(progress);
}

void QtSurface::Clear() {
  // Everything recorded so far would be painted over.
  raster_.Fill(Pixel(BackColor));
  retired_.clear();
  // Trimming comes before the count goes up, while entries used by the picture just ended still
  // carry the current number; afterwards all of them would look unused.
  TrimTexts();
  ++picture_;
}

void QtSurface::DrawLine(float x1, float y1, float x2, float y2) {
  raster_.Line(x1 * scaleX_, y1 * scaleY_, x2 * scaleX_, y2 * scaleY_, DeviceWidth(DrawWidth),
               Pixel(ForeColor));
}

void QtSurface::DrawCircle(float x, float y, float radius) {
  const int outline = DrawStyle != kInvisible ? DeviceWidth(DrawWidth) : 0;
  // The radius is scaled per axis, so unequal horizontal and vertical DPI give an ellipse in
  // device pixels.
  raster_.Disc(x * scaleX_, y * scaleY_, std::fabs(radius) * scaleX_, std::fabs(radius) * scaleY_,
               Pixel(FillColor), outline, Pixel(ForeColor));
}

void QtSurface::FillPixelRect(int left, int top, int width, int height) {
  if (width <= 0 || height <= 0) return;
  // In 64 bits: left + width may pass the int range.
  const auto edge = [this](int64_t v) { return std::round(static_cast<double>(v) * ratio_); };
  // Edges are rounded rather than sizes, so neighbours meet without gap or overlap: at ratio 1.5,
  // pixel 1 covers 2 to 3 and pixel 2 covers 3 to 5.
  raster_.Rect(edge(left), edge(top), edge(int64_t{left} + width), edge(int64_t{top} + height),
               Pixel(FillColor));
}

// A width of 20.3 at ratio 1.5 is 30.45, rounded up to 31, plus 4 of padding: 35. The cap keeps
// the cast within int.
int QtSurface::BoxWidth(qreal width) const {
  // A text this wide could never be held as one picture anyway.
  return static_cast<int>(std::min(std::ceil(width * ratio_), 1.0e9)) + 2 * kMaskPad;
}

int QtSurface::BoxHeight() const {
  return static_cast<int>(std::ceil(textHeight_ * ratio_)) + 2 * kMaskPad;
}

QtSurface::TextEntry& QtSurface::Text(const std::string& text) {
  FollowTextScale();
  if (last_ == nullptr || last_->first != text) {
    auto found = texts_.find(text);
    if (found == texts_.end()) {
      TextEntry entry;
      entry.Width = metrics_->horizontalAdvance(ToQString(text));
      found = texts_.emplace(text, std::move(entry)).first;
      textBytes_ += text.size();
    }
    last_ = &*found;
  }
  last_->second.Measured = picture_;
  return last_->second;
}

void QtSurface::DropMask(TextEntry& entry) {
  if (!entry.Mask) return;
  textBytes_ -= BytesOf(*entry.Mask);
  // The mask is kept alive, not freed, because a call recorded earlier in this picture may point
  // to it.
  retired_.push_back(std::move(entry.Mask));
}

const raster::Mask& QtSurface::MaskOf(const std::string& text, TextEntry& entry, int from, int to) {
  entry.Printed = picture_;
  if (entry.Mask && entry.From <= from && to <= entry.To) return *entry.Mask;
  DropMask(entry);
  entry.Mask = std::make_unique<raster::Mask>();
  raster::Mask& mask = *entry.Mask;
  const int boxWidth = BoxWidth(entry.Width);
  const int boxHeight = BoxHeight();
  entry.Left = entry.Top = 0;
  entry.From = from;
  entry.To = to;
  QImage coverage(boxWidth, boxHeight, QImage::Format_Alpha8);
  if (coverage.isNull()) {  // too large to hold: the text shows nothing wherever it stands
    // Claiming every column makes later draws reuse the empty mask instead of trying the
    // allocation again.
    entry.From = 0;
    entry.To = boxWidth;
    return mask;
  }
  coverage.setDevicePixelRatio(ratio_);
  coverage.setDotsPerMeterX(Dpm(dpiX_));
  coverage.setDotsPerMeterY(Dpm(dpiY_));
  coverage.fill(Qt::transparent);
  {
    QPainter p(&coverage);
    p.setFont(font_);
    p.setPen(Qt::black);
    // Only the glyphs that reach the mask's columns (and a column either side) are drawn.
    if (from > 0 || to < boxWidth) {
      p.setClipRect(QRectF((from - 1) / ratio_, 0, (to - from + 2) / ratio_, boxHeight / ratio_));
    }
    const qreal pad = kMaskPad / ratio_;
    p.drawText(QRectF(pad, pad, entry.Width + pad, textHeight_ + pad),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
               ToQString(text));
  }
  // Only the box of the covered pixels is kept.
  int left = to, right = from, top = boxHeight, bottom = 0;
  for (int j = 0; j < boxHeight; ++j) {
    const uchar* line = coverage.constScanLine(j);
    for (int i = from; i < to; ++i) {
      if (line[i] == 0) continue;
      left = std::min(left, i);
      right = std::max(right, i + 1);
      top = std::min(top, j);
      bottom = std::max(bottom, j + 1);
    }
  }
  // A text without ink, such as a space, never moves the inverted start values, and its mask
  // becomes empty.
  if (right <= left) left = right = top = bottom = 0;
  entry.Left = left;
  entry.Top = top;
  mask.Width = right - left;
  mask.Height = bottom - top;
  mask.Alpha.resize(static_cast<std::size_t>(mask.Width) * mask.Height);
  mask.Spans.resize(static_cast<std::size_t>(mask.Height));
  for (int j = 0; j < mask.Height; ++j) {
    const uchar* line = coverage.constScanLine(top + j) + left;
    std::copy_n(line, mask.Width, mask.Alpha.data() + static_cast<std::size_t>(j) * mask.Width);
    // The span is half open: coverage 0 0 7 9 0 gives {2, 4}. A blank row ends with both at Width,
    // which is empty.
    int first = 0;
    int last = mask.Width;
    while (first < last && line[first] == 0) ++first;
    while (last > first && line[last - 1] == 0) --last;
    mask.Spans[static_cast<std::size_t>(j)] = {first, last};
  }
  textBytes_ += BytesOf(mask);
  return mask;
}

// This frees masks outright, so no recorded call may still need them; SetSize flushes beforehand.
void QtSurface::ForgetTexts() {
  texts_.clear();
  last_ = nullptr;
  textBytes_ = 0;
}

void QtSurface::TrimTexts() {
  if (texts_.size() <= kMostTexts && textBytes_ <= kMostTextBytes) return;
  last_ = nullptr;
  for (auto it = texts_.begin(); it != texts_.end();) {
    TextEntry& entry = it->second;
    // A text not looked up in the last picture loses its entry; one measured but not printed loses
    // only its mask. If that picture used everything, the cache stays above its limits.
    if (entry.Measured != picture_) {
      textBytes_ -= it->first.size() + (entry.Mask ? BytesOf(*entry.Mask) : 0);
      it = texts_.erase(it);
      continue;
    }
    if (entry.Printed != picture_ && entry.Mask) {
      textBytes_ -= BytesOf(*entry.Mask);
      entry.Mask.reset();
    }
    ++it;
  }
}

// The size is in twips and independent of the pixel ratio: 10 logical pixels at 96 dpi are 150.
TextSize QtSurface::MeasureText(const std::string& text) {
  const TextEntry& e = Text(text);
  return TextSize{static_cast<float>(e.Width * kTwipsPerInch / dpiX_),
                  static_cast<float>(textHeight_ * kTwipsPerInch / dpiY_)};
}

void QtSurface::PrintText(float x, float y, const std::string& text) {
  FollowTextScale();
  // The text's box in the picture's pixels: the text's top-left corner at (px, py), padded.
  const double px = std::round(x * scaleX_);
  const double py = std::round(y * scaleY_);
  const double boxLeft = px - kMaskPad;
  const double boxTop = py - kMaskPad;
  if (!(boxLeft < width_ && boxTop < height_ && boxTop + BoxHeight() > 0)) return;
  TextEntry& e = Text(text);
  if (text.empty()) return;
  const int boxWidth = BoxWidth(e.Width);
  if (!(boxLeft + boxWidth > 0)) return;
  // The columns of the box inside the picture; a text that would fit the picture has its mask
  // made whole, so that it serves the text wherever it moves.
  int from = 0;
  int to = boxWidth;
  if (boxWidth > width_ + 2 * kMaskPad) {
    from = static_cast<int>(std::max(0.0, -boxLeft));
    to = static_cast<int>(std::min<double>(boxWidth, width_ - boxLeft));
  }
  const raster::Mask& mask = MaskOf(text, e, from, to);
  raster_.Text(static_cast<int64_t>(boxLeft) + e.Left, static_cast<int64_t>(boxTop) + e.Top, mask,
               Pixel(ForeColor));
}

}  // namespace tarnel
