#include "ui/PainterSurface.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include "ui/QtColours.h"
#include "ui/QtText.h"

namespace tarnel {

namespace {

// Verdana 6.75 pt in twips, as the font's pixel size in the painter's twips.
constexpr int kFontTwips = 135;

QFont SurfaceFont() {
  QFont font(QStringLiteral("Verdana"));
  font.setStyleHint(QFont::SansSerif);  // the fallback where Verdana is missing
  font.setPixelSize(kFontTwips);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  // Outlines as designed: a text measures and draws alike at every scale.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

double TwipsPerPixel(double dpi) {
  return dpi > 0 && std::isfinite(dpi) ? kTwipsPerInch / dpi : 15.0;
}

}  // namespace

PainterSurface::PainterSurface(QPainter* painter, QRectF canvas, double pixelDpiX, double pixelDpiY)
    : painter_(painter),
      canvas_(canvas),
      twipsPerPixelX_(TwipsPerPixel(pixelDpiX)),
      twipsPerPixelY_(TwipsPerPixel(pixelDpiY)),
      palette_(QGuiApplication::palette()),
      font_(SurfaceFont()),
      metrics_(font_) {
  if (painter_ == nullptr) return;
  painter_->setClipRect(canvas_);
  painter_->setFont(font_);
  painter_->setBackgroundMode(Qt::TransparentMode);
  painter_->setRenderHint(QPainter::Antialiasing);
  painter_->setRenderHint(QPainter::TextAntialiasing);
}

QColor PainterSurface::ToQColor(Colour c) const {
  return ColourOf(palette_, c);
}

QPen PainterSurface::Outline() const {
  QPen pen(ToQColor(ForeColor), std::max(1, DrawWidth) * twipsPerPixelX_, Qt::SolidLine,
           Qt::RoundCap, Qt::RoundJoin);
  return pen;
}

void PainterSurface::Clear() {
  if (painter_ == nullptr) return;
  painter_->fillRect(canvas_, ToQColor(BackColor));
}

void PainterSurface::DrawLine(float x1, float y1, float x2, float y2) {
  if (painter_ == nullptr) return;
  painter_->setPen(Outline());
  painter_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void PainterSurface::DrawCircle(float x, float y, float radius) {
  if (painter_ == nullptr) return;
  painter_->setBrush(ToQColor(FillColor));
  if (DrawStyle == kInvisible) {
    painter_->setPen(Qt::NoPen);
  } else {
    painter_->setPen(Outline());
  }
  painter_->drawEllipse(QPointF(x, y), radius, radius);
}

TextSize PainterSurface::MeasureText(const std::string& text) {
  // The font has no hinting: scaled, a text measures in proportion.
  return TextSize{static_cast<float>(metrics_.horizontalAdvance(ToQString(text)) * TextScale),
                  static_cast<float>(metrics_.height() * TextScale)};
}

void PainterSurface::PrintText(float x, float y, const std::string& text) {
  if (painter_ == nullptr || text.empty()) return;
  // The pen of the lines: texts take only its colour, and a drawing that changes no pen
  // between a line and a text stays smaller.
  painter_->setPen(Outline());
  if (TextScale == 1) {
    painter_->drawText(QPointF(x, y + metrics_.ascent()), ToQString(text));
    return;
  }
  painter_->save();
  painter_->translate(x, y);
  painter_->scale(TextScale, TextScale);
  painter_->drawText(QPointF(0, metrics_.ascent()), ToQString(text));
  painter_->restore();
}

void PainterSurface::FillPixelRect(int left, int top, int width, int height) {
  if (painter_ == nullptr || width <= 0 || height <= 0) return;
  painter_->fillRect(QRectF(left * twipsPerPixelX_, top * twipsPerPixelY_, width * twipsPerPixelX_,
                            height * twipsPerPixelY_),
                     ToQColor(FillColor));
}

}  // namespace tarnel
