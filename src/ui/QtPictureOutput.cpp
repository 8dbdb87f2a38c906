/*
 * Makes PNG, SVG and PDF pictures in memory and prints pictures on paper. Each path first has the
 * picture plan its canvas on a surface that measures texts as the drawing one will, gives up when
 * Fits refuses the canvas, and only then draws. PNG is drawn by QtSurface into an image; the
 * others go through Paint and a PainterSurface and differ in how the canvas's twips are placed on
 * the device. Failures, running out of memory included, come back as results with a reason.
 */
#include "ui/QtPictureOutput.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSize>
#include <QSvgGenerator>
#include <QWidget>

#include "app/Prompts.h"
#include "ui/PainterSurface.h"
#include "ui/QtSurface.h"
#include "ui/QtText.h"

namespace tarnel {

namespace {

constexpr const char* kTooLarge = "The picture is too large";
constexpr const char* kNoMemory = "There is not enough memory for the picture";
constexpr const char* kPrinterNotStarted = "The printer could not be started";
constexpr const char* kPrinterError = "The printer reported an error";

// A PNG picture's limits: the raster painter's coordinates, and 512 MiB of pixels.
constexpr double kLargestPngSide = 32767;
// At 4 bytes a pixel. A square of 32767 a side passes the side limit but not this one: about 1074
// million pixels against 134 million.
constexpr double kLargestPngPixels = 128.0 * 1024 * 1024;
// PDF readers take pages of up to 200 inches a side.
constexpr double kLargestPdfPageTwips = 200 * kTwipsPerInch;
constexpr double kTwipsPerPoint = 20;

MadePicture Failure(std::string reason) {
  return MadePicture{false, {}, std::move(reason)};
}

// The size is passed along because the bytes may contain zeros, at which a plain C string would
// end.
MadePicture Bytes(const QByteArray& bytes) {
  return MadePicture{
      true, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), {}};
}

// Refusing an empty canvas here also keeps the divisions by its width and height in Pdf and
// PrintOnPrinter from meeting a zero.
bool Fits(const Canvas& c) {
  return c.Width > 0 && c.Height > 0 && c.Width <= kLargestCanvasTwips &&
         c.Height <= kLargestCanvasTwips;
}

QRectF Area(const Canvas& c) {
  return QRectF(0, 0, c.Width, c.Height);
}

// The canvas's size in whole pixels at dpi, a part of one counted whole; what the twips of
// a whole number of pixels round to stays that number.
int PixelsOf(double twips, double dpi) {
  // At 96 dpi, 1500 twips are 100 pixels and 1501 twips are 101; a rounding error that yields
  // 100.0004 still gives 100.
  return static_cast<int>(std::ceil(twips * dpi / kTwipsPerInch - 1e-3));
}

// Draws the picture with the painter surface on device; setup(painter) places the canvas's
// twips on the device first. False when the device takes no painter or fails to finish.
template <typename Device, typename Setup>
bool Paint(Device& device, const ViewPicture& picture, const Canvas& c, const ScreenDensity& s,
           Setup setup) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // Has to run before the surface is made: its constructor sets the clip in twips, and the painter
  // maps a clip by the transform in force at that moment.
  setup(painter);
  {
    PainterSurface surface(&painter, Area(c), s.DpiX, s.DpiY);
    picture.Draw(surface, c);
  }
  // The SVG and PDF devices complete their document here, so callers close their buffer only after
  // Paint has returned.
  return painter.end();
}

MadePicture Png(const ViewPicture& picture, const ScreenDensity& screen) {
  // Twice the window's own density: a pixel ratio of 1.5 gives 3, and one of 0 or less counts as
  // 1.
  const double ratio = 2 * (screen.PixelRatio > 0 ? screen.PixelRatio : 1);
  QImage image;
  QSize expected;
  {
    // Texts must be measured before the size is known, so the surface starts at one pixel and
    // grows only once the canvas has passed the limits.
    QtSurface surface;
    // Texts measure at the picture's resolution.
    surface.SetSize(QSize(1, 1), ratio, screen.DpiX, screen.DpiY);
    const Canvas c = picture.Plan(surface);
    if (!Fits(c)) return Failure(kTooLarge);
    const QSize logical(PixelsOf(c.Width, screen.DpiX), PixelsOf(c.Height, screen.DpiY));
    // Kept in double, since the product could exceed an int. 15000 twips at 96 dpi are 1000
    // logical pixels, and 2000 in the image at a ratio of 2.
    const double wide = std::ceil(logical.width() * ratio);
    const double high = std::ceil(logical.height() * ratio);
    if (wide > kLargestPngSide || high > kLargestPngSide || wide * high > kLargestPngPixels) {
      return Failure(kTooLarge);
    }
    // Compared with the finished image below; a null image or one of another size is reported as
    // lack of memory.
    expected = QSize(static_cast<int>(wide), static_cast<int>(high));
    surface.SetSize(logical, ratio, screen.DpiX, screen.DpiY);
    picture.Draw(surface, c);
    image = surface.Image();
  }
  // The surface is gone: the picture is this image's alone and changes in place.
  if (image.isNull() || image.size() != expected) return Failure(kNoMemory);
  image.reinterpretAsFormat(QImage::Format_RGB32);  // opaque: no alpha channel in the file
  // An inch is 0.0254 m: 96 dpi at a ratio of 2 is 192 dots per inch, stored as 7559 per metre. A
  // program that heeds it shows the picture at its size in the window, not twice that.
  const int dotsPerMeterX = static_cast<int>(std::lround(screen.DpiX * ratio / 0.0254));
  const int dotsPerMeterY = static_cast<int>(std::lround(screen.DpiY * ratio / 0.0254));
  image.setDotsPerMeterX(dotsPerMeterX);
  image.setDotsPerMeterY(dotsPerMeterY);

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return Failure("The PNG image could not be written");
  buffer.close();
  return Bytes(bytes);
}

// The canvas of a picture drawn by the painter surface, its texts measured as that surface
// measures them; empty when it is too large.
std::optional<Canvas> VectorCanvas(const ViewPicture& picture, const ScreenDensity& screen) {
  // With no painter the surface only measures, using the same font as the one that Paint draws
  // with.
  PainterSurface measure(nullptr, {}, screen.DpiX, screen.DpiY);
  const Canvas c = picture.Plan(measure);
  if (!Fits(c)) return std::nullopt;
  return c;
}

MadePicture Svg(const ViewPicture& picture, const ScreenDensity& screen) {
  const std::optional<Canvas> planned = VectorCanvas(picture, screen);
  if (!planned) return Failure(kTooLarge);
  const Canvas& c = *planned;

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setTitle(kAppTitle);
  svg.setResolution(static_cast<int>(std::lround(screen.DpiX)));
  // Together with the resolution this sets the physical size: 14400 twips at 96 dpi are 960
  // pixels, or 10 inches. Size and view box must be set before painting begins.
  svg.setSize(QSize(PixelsOf(c.Width, screen.DpiX), PixelsOf(c.Height, screen.DpiY)));
  svg.setViewBox(Area(c));  // the painter draws in the view box's units: twips
  if (!Paint(svg, picture, c, screen, [](QPainter&) {})) {
    return Failure("The SVG drawing could not be made");
  }
  buffer.close();
  return Bytes(bytes);
}

MadePicture Pdf(const ViewPicture& picture, const ScreenDensity& screen) {
  const std::optional<Canvas> planned = VectorCanvas(picture, screen);
  if (!planned) return Failure(kTooLarge);
  const Canvas& c = *planned;

  // Shrinks both sides alike and never enlarges: a longer side of 576000 twips, 400 inches, gives
  // 0.5.
  const double scale = std::min(1.0, kLargestPdfPageTwips / std::max(c.Width, c.Height));
  // 14400 twips are 720 points. The floor of one point keeps a very thin canvas from asking for a
  // page with no width.
  const double wide = std::max(1.0, c.Width * scale / kTwipsPerPoint);
  const double high = std::max(1.0, c.Height * scale / kTwipsPerPoint);
  // A page size is given upright; the layout turns it.
  const QPageSize size(QSizeF(std::min(wide, high), std::max(wide, high)), QPageSize::Point,
                       QString(), QPageSize::ExactMatch);
  // With no margins the canvas's origin is the page's corner. A square page stays portrait.
  const QPageLayout layout(size, wide > high ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Point);

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setCreator(kAppTitle);
  pdf.setTitle(kAppTitle);
  pdf.setResolution(static_cast<int>(kTwipsPerInch));  // a device unit is a twip
  // Set before Paint begins, so that the first page already has this layout.
  if (!pdf.setPageLayout(layout)) return Failure(kTooLarge);
  if (!Paint(pdf, picture, c, screen, [scale](QPainter& p) { p.scale(scale, scale); })) {
    return Failure("The PDF document could not be made");
  }
  buffer.close();
  return Bytes(bytes);
}

// A picture that needs more memory than there is fails as any other.
MadePicture Guarded(MadePicture (*make)(const ViewPicture&, const ScreenDensity&),
                    const ViewPicture& picture, const ScreenDensity& screen) {
  // Plan and Draw run inside the try as well, so memory that runs out in the picture's own code is
  // caught too. Other exceptions pass through.
  try {
    return make(picture, screen);
  } catch (const std::bad_alloc&) {
    return Failure(kNoMemory);
  }
}

}  // namespace

MadePicture MakePng(const ViewPicture& picture, const ScreenDensity& screen) {
  return Guarded(Png, picture, screen);
}

MadePicture MakeSvg(const ViewPicture& picture, const ScreenDensity& screen) {
  return Guarded(Svg, picture, screen);
}

MadePicture MakePdf(const ViewPicture& picture, const ScreenDensity& screen) {
  return Guarded(Pdf, picture, screen);
}

// Plans the canvas, lets choose settle the printer, then draws the picture on one page. An empty
// choose prints without asking; one that returns false cancels before anything is painted.
PrintResult PrintOnPrinter(QPrinter& printer, const ViewPicture& picture,
                           const ScreenDensity& screen,
                           const std::function<bool(QPrinter&)>& choose) {
  try {
    PainterSurface measure(nullptr, {}, screen.DpiX, screen.DpiY);
    const Canvas c = picture.Plan(measure);
    if (!Fits(c)) return PrintResult{PrintStatus::Failed, kTooLarge};
    // Set before choose runs, so that it starts from the fitting orientation and may still change
    // it.
    printer.setPageOrientation(c.Width > c.Height ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (choose && !choose(printer)) return PrintResult{PrintStatus::Cancelled, {}};

    // The placing is worked out only now, from the page and resolution that choose left in the
    // printer.
    const bool painted = Paint(printer, picture, c, screen, [&](QPainter& p) {
      // The painter starts at the printable area's top-left corner, in device pixels.
      const QRectF area = printer.pageRect(QPrinter::DevicePixel);
      const double toDeviceX = printer.logicalDpiX() / kTwipsPerInch;
      const double toDeviceY = printer.logicalDpiY() / kTwipsPerInch;
      // At 600 dpi a canvas of 14400 by 7200 twips is 6000 by 3000 device pixels. On an area of
      // 4800 by 6600 the ratios are 0.8 and 2.2, so fit is 0.8; a small canvas keeps its size, as
      // 1.0 is the most.
      const double fit = std::min(
          {1.0, area.width() / (c.Width * toDeviceX), area.height() / (c.Height * toDeviceY)});
      // Centres the picture, in the example by 0 and 2100 pixels. It comes before the scaling
      // because the offsets are in device pixels, not twips.
      p.translate((area.width() - c.Width * toDeviceX * fit) / 2,
                  (area.height() - c.Height * toDeviceY * fit) / 2);
      p.scale(toDeviceX * fit, toDeviceY * fit);
    });
    // Tested before painted, so that an aborted job counts as cancelled even when the painting
    // failed with it.
    if (printer.printerState() == QPrinter::Aborted) return PrintResult{PrintStatus::Cancelled, {}};
    if (!painted || printer.printerState() == QPrinter::Error) {
      return PrintResult{PrintStatus::Failed, painted ? kPrinterError : kPrinterNotStarted};
    }
    return PrintResult{};
  } catch (const std::bad_alloc&) {
    return PrintResult{PrintStatus::Failed, kNoMemory};
  }
}

QtPictureOutput::QtPictureOutput(QWidget* window, std::function<void()> beforeModal)
    : window_(window), beforeModal_(std::move(beforeModal)) {}

// Read anew for each picture, so a window moved to another screen gives that screen's values.
ScreenDensity QtPictureOutput::Density() const {
  if (window_ == nullptr) return ScreenDensity{};
  return ScreenDensity{static_cast<double>(window_->logicalDpiX()),
                       static_cast<double>(window_->logicalDpiY()), window_->devicePixelRatioF()};
}

MadePicture QtPictureOutput::Make(PictureFormat format, const ViewPicture& picture) {
  switch (format) {
    case PictureFormat::Svg:
      return MakeSvg(picture, Density());
    case PictureFormat::Pdf:
      return MakePdf(picture, Density());
    case PictureFormat::Png:
      // Leaves the switch for the return below, which also serves a value outside the enumeration.
      break;
  }
  return MakePng(picture, Density());
}

bool QtPictureOutput::AskForPrinter(QPrinter& printer) const {
  // When choose_ is set it replaces the dialog, and beforeModal_ is not called.
  if (choose_) return choose_(printer);
  if (beforeModal_) beforeModal_();
  QPrintDialog dialog(&printer, window_);
  dialog.setObjectName("PrintDialog");
  // The picture takes a single page, so the choices of pages and selection are switched off.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  return dialog.exec() == QDialog::Accepted;
}

PrintResult QtPictureOutput::Print(const ViewPicture& picture) {
  // PrintOnPrinter handles its own lack of memory; this covers setting up the printer before it.
  try {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kAppTitle);
    return PrintOnPrinter(printer, picture, Density(),
                          [this](QPrinter& p) { return AskForPrinter(p); });
  } catch (const std::bad_alloc&) {
    return PrintResult{PrintStatus::Failed, kNoMemory};
  }
}

}  // namespace tarnel
