#include "ui/QtSurface.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>

namespace tarnel {

namespace {

constexpr double kTwipsPerInch = 1440;
constexpr double kMetresPerInch = 0.0254;
// Coordinates far beyond any screen; a line that reaches past them is cut to the picture
// first, so the rasteriser never sees them.
constexpr double kFarAway = 1.0e6;
// A text cache this large is dropped and filled anew.
constexpr std::size_t kTextCacheLimit = 1u << 18;

QString ToQString(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Cuts the line to the rectangle (Cohen-Sutherland: each cut sets one coordinate exactly on
// an edge, so a level or upright line keeps its other coordinate exactly). False when nothing
// of it is inside.
bool ClipLine(double& x1, double& y1, double& x2, double& y2, double left, double top,
              double right, double bottom) {
  enum : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
  const auto code = [&](double x, double y) {
    return (x < left ? kLeft : x > right ? kRight : 0u) |
           (y < top ? kTop : y > bottom ? kBottom : 0u);
  };
  unsigned c1 = code(x1, y1);
  unsigned c2 = code(x2, y2);
  for (int pass = 0; pass < 8; ++pass) {
    if ((c1 | c2) == 0) return true;
    if ((c1 & c2) != 0) return false;
    const unsigned out = c1 != 0 ? c1 : c2;
    double x = 0;
    double y = 0;
    if (out & kTop) {
      x = x1 + (x2 - x1) * (top - y1) / (y2 - y1);
      y = top;
    } else if (out & kBottom) {
      x = x1 + (x2 - x1) * (bottom - y1) / (y2 - y1);
      y = bottom;
    } else if (out & kLeft) {
      y = y1 + (y2 - y1) * (left - x1) / (x2 - x1);
      x = left;
    } else {
      y = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
      x = right;
    }
    if (out == c1) {
      x1 = x;
      y1 = y;
      c1 = code(x1, y1);
    } else {
      x2 = x;
      y2 = y;
      c2 = code(x2, y2);
    }
  }
  return (c1 | c2) == 0;
}

}  // namespace

QtSurface::QtSurface() {
  palette_ = QGuiApplication::palette();
  ForeColor = kWindowText;
  font_ = QFont(QStringLiteral("Verdana"));
  font_.setStyleHint(QFont::SansSerif);  // the fallback where Verdana is missing
  font_.setPointSizeF(6.75);
  font_.setWeight(QFont::Normal);
  font_.setItalic(false);
  SetResolution(96, 96);
}

QtSurface::~QtSurface() { EndPainting(); }

void QtSurface::SetResolution(double dpiX, double dpiY) {
  if (dpiX <= 0 || dpiY <= 0 || !std::isfinite(dpiX) || !std::isfinite(dpiY)) return;
  if (dpiX == dpiX_ && dpiY == dpiY_ && textHeight_ > 0) return;
  dpiX_ = dpiX;
  dpiY_ = dpiY;
  pixelsPerTwipX_ = dpiX / kTwipsPerInch;
  pixelsPerTwipY_ = dpiY / kTwipsPerInch;
  texts_.clear();
  // The font's points become pixels by the picture's resolution; measure on a device of the
  // same resolution.
  QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
  reference.setDotsPerMeterX(static_cast<int>(std::lround(dpiX / kMetresPerInch)));
  reference.setDotsPerMeterY(static_cast<int>(std::lround(dpiY / kMetresPerInch)));
  metrics_.emplace(font_, &reference);
  textHeight_ = metrics_->height();
}

void QtSurface::SetSize(QSize logicalPixels, qreal devicePixelRatio, double logicalDpiX,
                        double logicalDpiY) {
  EndPainting();
  palette_ = QGuiApplication::palette();
  SetResolution(logicalDpiX, logicalDpiY);
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
  const QSize logical = logicalPixels.expandedTo(QSize(0, 0));
  const QSize device(static_cast<int>(std::ceil(logical.width() * ratio)),
                     static_cast<int>(std::ceil(logical.height() * ratio)));
  width_ = logical.width();
  height_ = logical.height();

  const auto dpm = [](double dpi) { return static_cast<int>(std::lround(dpi / kMetresPerInch)); };
  if (device == image_.size() && ratio == image_.devicePixelRatio()) {
    image_.setDotsPerMeterX(dpm(dpiX_));
    image_.setDotsPerMeterY(dpm(dpiY_));
    return;
  }
  QImage next(device, QImage::Format_ARGB32_Premultiplied);
  next.setDevicePixelRatio(ratio);
  next.setDotsPerMeterX(dpm(dpiX_));
  next.setDotsPerMeterY(dpm(dpiY_));
  if (!next.isNull()) {
    next.fill(ToQColor(BackColor));
    if (!image_.isNull()) {
      QPainter p(&next);
      p.drawImage(QPointF(0, 0), image_);
    }
  }
  image_ = std::move(next);
}

const QImage& QtSurface::Image() const {
  EndPainting();
  return image_;
}

QColor QtSurface::ToQColor(Colour c) const {
  if (IsSystemColour(c)) {
    switch (c) {
      case kActiveBorder: return palette_.color(QPalette::Active, QPalette::Window);
      case kInfoBackground: return palette_.color(QPalette::Active, QPalette::ToolTipBase);
      case kAppWorkspace: return palette_.color(QPalette::Active, QPalette::Dark);
      case kWindowText: return palette_.color(QPalette::Active, QPalette::WindowText);
      default: return palette_.color(QPalette::Active, QPalette::WindowText);
    }
  }
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

QPainter* QtSurface::Painter() {
  if (painter_) return painter_.get();
  if (image_.isNull()) return nullptr;
  painter_ = std::make_unique<QPainter>(&image_);
  painter_->setFont(font_);
  painter_->setRenderHint(QPainter::Antialiasing, false);
  penKnown_ = false;
  brushKnown_ = false;
  return painter_.get();
}

void QtSurface::EndPainting() const {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
  penKnown_ = false;
  brushKnown_ = false;
}

void QtSurface::UsePen(bool outline) {
  const int width = std::max(DrawWidth, 1);
  if (penKnown_ && penOutline_ == outline &&
      (!outline || (penColour_ == ForeColor && penWidth_ == width))) {
    return;
  }
  if (outline) {
    QPen pen(ToQColor(ForeColor));
    pen.setWidth(width);
    painter_->setPen(pen);
  } else {
    painter_->setPen(Qt::NoPen);
  }
  penKnown_ = true;
  penOutline_ = outline;
  penColour_ = ForeColor;
  penWidth_ = width;
}

void QtSurface::UseBrush() {
  if (brushKnown_ && brushColour_ == FillColor) return;
  painter_->setBrush(ToQColor(FillColor));
  brushKnown_ = true;
  brushColour_ = FillColor;
}

void QtSurface::Clear() {
  EndPainting();
  if (!image_.isNull()) image_.fill(ToQColor(BackColor));
}

void QtSurface::DrawLine(float x1, float y1, float x2, float y2) {
  double ax = x1 * pixelsPerTwipX_;
  double ay = y1 * pixelsPerTwipY_;
  double bx = x2 * pixelsPerTwipX_;
  double by = y2 * pixelsPerTwipY_;
  const double m = std::max(DrawWidth, 1) + 1.0;
  // Wholly outside (or not a number): nothing of it would show.
  if (!(std::max(ax, bx) >= -m && std::min(ax, bx) <= width_ + m && std::max(ay, by) >= -m &&
        std::min(ay, by) <= height_ + m)) {
    return;
  }
  if (std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)}) > kFarAway &&
      !ClipLine(ax, ay, bx, by, -m, -m, width_ + m, height_ + m)) {
    return;
  }
  QPainter* p = Painter();
  if (p == nullptr) return;
  UsePen(true);
  p->drawLine(QPointF(ax, ay), QPointF(bx, by));
}

void QtSurface::DrawCircle(float x, float y, float radius) {
  const double cx = x * pixelsPerTwipX_;
  const double cy = y * pixelsPerTwipY_;
  const double rx = std::fabs(radius) * pixelsPerTwipX_;
  const double ry = std::fabs(radius) * pixelsPerTwipY_;
  const bool outline = DrawStyle != kInvisible;
  const double m = (outline ? std::max(DrawWidth, 1) : 0) + 1.0;
  if (!(cx + rx >= -m && cx - rx <= width_ + m && cy + ry >= -m && cy - ry <= height_ + m)) {
    return;
  }
  QPainter* p = Painter();
  if (p == nullptr) return;
  UsePen(outline);
  UseBrush();
  p->drawEllipse(QPointF(cx, cy), rx, ry);
}

QtSurface::TextEntry& QtSurface::Text(const std::string& text) {
  auto it = texts_.find(text);
  if (it != texts_.end()) return it->second;
  if (texts_.size() >= kTextCacheLimit) texts_.clear();
  TextEntry entry;
  entry.Width = metrics_->horizontalAdvance(ToQString(text));
  return texts_.emplace(text, std::move(entry)).first->second;
}

TextSize QtSurface::MeasureText(const std::string& text) {
  const TextEntry& e = Text(text);
  return TextSize{static_cast<float>(e.Width / pixelsPerTwipX_),
                  static_cast<float>(textHeight_ / pixelsPerTwipY_)};
}

void QtSurface::PrintText(float x, float y, const std::string& text) {
  const double px = x * pixelsPerTwipX_;
  const double py = y * pixelsPerTwipY_;
  // Glyphs may reach a little past the text's box; one text height of room covers them.
  const double m = textHeight_;
  if (!(px <= width_ + m && py <= height_ + m && py + textHeight_ >= -m)) return;
  TextEntry& e = Text(text);
  if (!(px + e.Width >= -m)) return;
  QPainter* p = Painter();
  if (p == nullptr) return;
  if (!e.Layout) {
    e.Layout = std::make_unique<QStaticText>(ToQString(text));
    e.Layout->setTextFormat(Qt::PlainText);
    e.Layout->setPerformanceHint(QStaticText::AggressiveCaching);
  }
  UsePen(true);
  p->drawStaticText(QPointF(px, py), *e.Layout);
}

void QtSurface::FillPixelRect(int left, int top, int width, int height) {
  if (width <= 0 || height <= 0) return;
  // In 64 bits: left + width may pass the int range.
  const int64_t l = std::max<int64_t>(left, 0);
  const int64_t t = std::max<int64_t>(top, 0);
  const int64_t r = std::min<int64_t>(int64_t{left} + width, static_cast<int64_t>(std::ceil(width_)));
  const int64_t b = std::min<int64_t>(int64_t{top} + height, static_cast<int64_t>(std::ceil(height_)));
  if (r <= l || b <= t) return;
  QPainter* p = Painter();
  if (p == nullptr) return;
  p->fillRect(QRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l),
                    static_cast<int>(b - t)),
              ToQColor(FillColor));
}

}  // namespace tarnel
