#include "ui/QtPictureOutput.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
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
constexpr const char* kTooLargeForPng =
    "The picture is too large for a PNG image; export it as an SVG drawing or a PDF document";
constexpr const char* kNoMemory = "There is not enough memory for the picture";
constexpr const char* kPrinterNotStarted = "The printer could not be started";
constexpr const char* kPrinterError = "The printer reported an error";

// A PNG picture's limits: the raster painter's coordinates, and 512 MiB of pixels.
constexpr double kLargestPngSide = 32767;
constexpr double kLargestPngPixels = 128.0 * 1024 * 1024;
// PDF readers take pages of up to 200 inches a side.
constexpr double kLargestPdfPageTwips = 200 * kTwipsPerInch;
constexpr double kTwipsPerPoint = 20;
// The PNG writer's quality for zlib's level 4 instead of its default 6: the picture of a large
// web is encoded in half the time, in a file a fifth larger.
constexpr int kPngQuality = 50;

MadePicture Failure(std::string reason) {
  return MadePicture::Failed(std::move(reason));
}

MadePicture Stopped() {
  return MadePicture::Stopped();
}

MadePicture Bytes(const QByteArray& bytes, const ChartExtent& chart) {
  return MadePicture::Made(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                           chart);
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

// The picture's draw with its share of the progress: from ... to of the whole.

bool DrawShare(const ViewPicture& picture, Surface& surface, const Canvas& c,
               const Progress& progress, double from, double to) {
  return GoOn(progress, from) && picture.Draw(surface, c, Share(progress, from, to)) &&
         GoOn(progress, to);
}

// The parts of the whole that planning (measuring the texts) takes of a picture's progress.
constexpr double kPlanned = 0.1;

// Progress that stays stopped once it has asked to stop, so that a part of the work that
// cannot say it stopped (a plan) is known to have stopped; and that can tell the last part done
// again (Again), for work that goes on without knowing how far it has come. Must outlive its
// Reporter.
class Latch {
 public:
  explicit Latch(const Progress& progress) : progress_(progress) {}
  Progress Reporter() {
    if (!progress_) return {};
    return [this](double done) {
      last_ = done;
      if (!stopped_ && !progress_(done)) stopped_ = true;
      return !stopped_;
    };
  }
  Progress Again() {
    if (!progress_) return {};
    return [this](double) {
      if (!stopped_ && !progress_(last_)) stopped_ = true;
      return !stopped_;
    };
  }
  bool Stopped() const { return stopped_; }

 private:
  const Progress& progress_;
  double last_ = 0;
  bool stopped_ = false;
};

// The bytes that a writer writes, telling progress as they come how far it has come: the bytes
// so far as a part of about as many as it will write (at most 1). Once progress asks to stop,
// every write fails, and so does the writer.
class ReportingBuffer : public QIODevice {
 public:
  ReportingBuffer(const Progress& progress, double expectedBytes)
      : progress_(progress), expected_(std::max(1.0, expectedBytes)) {
    open(QIODevice::WriteOnly);
  }
  bool isSequential() const override { return true; }
  bool Stopped() const { return stopped_; }
  const QByteArray& Bytes() const { return bytes_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (stopped_) return -1;
    bytes_.append(data, size);
    if (!GoOn(progress_, std::min(1.0, static_cast<double>(bytes_.size()) / expected_))) {
      stopped_ = true;
      return -1;
    }
    return size;
  }

 private:
  const Progress& progress_;
  double expected_;
  bool stopped_ = false;
  QByteArray bytes_;
};

enum class Painted { Done, NoPainter, Stopped };

// Draws the pages of the picture with the painter surface on device, each after the first on a
// new page of it; setup(painter, page) places the page's twips on the device first. NoPainter
// when the device takes no painter, no new page or fails to finish; Stopped when progress asked
// to stop, after stopped() (a printer aborts its job there, so that no half-drawn page comes
// out).
template <typename Device, typename Setup>
Painted Paint(Device& device, const ViewPicture& picture, const std::vector<Canvas>& pages,
              const ScreenDensity& s, Setup setup, const Progress& progress,
              const std::function<void()>& stopped = {}) {
  QPainter painter;
  if (!painter.begin(&device)) return Painted::NoPainter;
  bool drawn = true;
  bool paged = true;
  const double share = 0.9 / static_cast<double>(std::max<std::size_t>(1, pages.size()));
  for (std::size_t p = 0; p < pages.size() && drawn && paged; ++p) {
    if constexpr (std::is_base_of_v<QPagedPaintDevice, Device>) {
      if (p > 0) paged = device.newPage();
    }
    if (!paged) break;
    painter.save();
    setup(painter, pages[p]);
    {
      PainterSurface surface(&painter, Area(pages[p]), s.DpiX, s.DpiY);
      drawn = DrawShare(picture, surface, pages[p], progress, share * static_cast<double>(p),
                        share * static_cast<double>(p + 1));
    }
    painter.restore();
  }
  if (!drawn && stopped) stopped();
  if ((!painter.end() || !paged) && drawn) return Painted::NoPainter;
  return drawn ? Painted::Done : Painted::Stopped;
}

// The densities a PNG picture is tried at, as parts of the screen's own: twice it first, and
// where the picture would be too large, less down to the least that keeps its texts readable.
constexpr double kPngDensities[] = {2, 1, 0.75, 0.5};

// A PNG picture's canvas, its size in logical pixels at the screen's density and in the image's
// pixels at ratio device pixels to a logical one.
struct PngPlan {
  Canvas Area;
  QSize Logical;
  QSizeF Pixels;
  double Ratio = 0;
  bool Fits() const {
    return Pixels.width() <= kLargestPngSide && Pixels.height() <= kLargestPngSide &&
           Pixels.width() * Pixels.height() <= kLargestPngPixels;
  }
};

PngPlan PlanPng(const ViewPicture& picture, const ScreenDensity& screen, QtSurface& surface,
                double ratio, double largest, const Progress& progress) {
  // Texts measure at the picture's resolution.
  surface.SetSize(QSize(1, 1), ratio, screen.DpiX, screen.DpiY);
  PngPlan plan;
  plan.Area = picture.Plan(surface, largest, progress);
  plan.Logical =
      QSize(PixelsOf(plan.Area.Width, screen.DpiX), PixelsOf(plan.Area.Height, screen.DpiY));
  plan.Pixels =
      QSizeF(std::ceil(plan.Logical.width() * ratio), std::ceil(plan.Logical.height() * ratio));
  plan.Ratio = ratio;
  return plan;
}

// The parts of the whole that a PNG picture's drawing and its rasterising take, after its
// plan; the PNG writer takes the rest.
constexpr double kPngDrawn = 0.3;
constexpr double kPngRasterised = 0.6;
// About the bytes of PNG image per pixel that the picture of a web full of nodes and links
// takes (those of 32,765 tasks take 0.15 to 0.17): what the writer's share is reckoned by.
constexpr double kPngBytesPerPixel = 0.16;

MadePicture Png(const ViewPicture& picture, const ScreenDensity& screen, const Progress& whole) {
  const double screenRatio = screen.PixelRatio > 0 ? screen.PixelRatio : 1;
  Latch latch(whole);
  const Progress progress = latch.Reporter();
  const Progress planning = Share(progress, 0, kPlanned);
  QImage image;
  PngPlan plan;
  {
    QtSurface surface;
    const auto planPng = [&](double ratio, double largest) {
      plan = PlanPng(picture, screen, surface, ratio, largest, planning);
      return !latch.Stopped();
    };
    for (const double density : kPngDensities) {
      if (!planPng(density * screenRatio, kLargestCanvasTwips)) return Stopped();
      if (!Fits(plan.Area)) return Failure(kTooLarge);
      if (plan.Fits()) break;
    }
    // A chart or a table that no density holds whole holds, at the least, the first rows and
    // time units that fit the image's sides, fewer again while its pixels are too many.
    if (!plan.Fits() && picture.Cuts()) {
      const double pixelsPerTwip = std::max(screen.DpiX, screen.DpiY) * plan.Ratio / kTwipsPerInch;
      double largest = std::min(kLargestCanvasTwips, kLargestPngSide / pixelsPerTwip);
      for (int tries = 0; tries < 16 && !plan.Fits(); ++tries) {
        if (!planPng(plan.Ratio, largest)) return Stopped();
        const double pixels = plan.Pixels.width() * plan.Pixels.height();
        largest *= std::min(0.95, std::sqrt(kLargestPngPixels / pixels));
      }
    }
    if (!plan.Fits()) return Failure(kTooLargeForPng);
    surface.SetSize(plan.Logical, plan.Ratio, screen.DpiX, screen.DpiY);
    if (!DrawShare(picture, surface, plan.Area, progress, kPlanned, kPngDrawn) ||
        !surface.DrawCalls(Share(progress, kPngDrawn, kPngRasterised))) {
      return Stopped();
    }
    image = surface.Image();
  }
  // The surface is gone: the picture is this image's alone and changes in place.
  if (image.isNull() || image.size() != plan.Pixels.toSize()) return Failure(kNoMemory);
  image.reinterpretAsFormat(QImage::Format_RGB32);  // opaque: no alpha channel in the file
  const int dotsPerMeterX = static_cast<int>(std::lround(screen.DpiX * plan.Ratio / 0.0254));
  const int dotsPerMeterY = static_cast<int>(std::lround(screen.DpiY * plan.Ratio / 0.0254));
  image.setDotsPerMeterX(dotsPerMeterX);
  image.setDotsPerMeterY(dotsPerMeterY);

  // The writer tells nothing of how far it has come, but its bytes come as it goes.
  const Progress writing = Share(progress, kPngRasterised, 1);
  ReportingBuffer buffer(writing, kPngBytesPerPixel * plan.Pixels.width() * plan.Pixels.height());
  if (!image.save(&buffer, "PNG", kPngQuality)) {
    if (buffer.Stopped()) return Stopped();
    return Failure("The PNG image could not be written");
  }
  buffer.close();
  if (!GoOn(progress, 1)) return Stopped();
  return Bytes(buffer.Bytes(), plan.Area.Chart);
}

// The bytes that Paint drew into buffer, or why there are none: noPainter when the device took
// no painter.
MadePicture Finished(Painted painted, const char* noPainter, ReportingBuffer& buffer,
                     const Progress& progress, const ChartExtent& chart) {
  if (buffer.Stopped()) return Stopped();  // while the writer wrote: it fails then
  switch (painted) {
    case Painted::NoPainter:
      return Failure(noPainter);
    case Painted::Stopped:
      return Stopped();
    case Painted::Done:
      break;
  }
  buffer.close();
  if (!GoOn(progress, 1)) return Stopped();
  return Bytes(buffer.Bytes(), chart);
}

// The canvas of a picture drawn by the painter surface, its texts measured as that surface
// measures them; empty when it is too large.
std::optional<Canvas> VectorCanvas(const ViewPicture& picture, const ScreenDensity& screen,
                                   const Progress& progress) {
  PainterSurface measure(nullptr, {}, screen.DpiX, screen.DpiY);
  const Canvas c = picture.Plan(measure, kLargestCanvasTwips, progress);
  if (!Fits(c)) return std::nullopt;
  return c;
}

MadePicture Svg(const ViewPicture& picture, const ScreenDensity& screen, const Progress& whole) {
  Latch latch(whole);
  const Progress progress = latch.Reporter();
  const std::optional<Canvas> planned = VectorCanvas(picture, screen, Share(progress, 0, kPlanned));
  if (latch.Stopped()) return Stopped();
  if (!planned) return Failure(kTooLarge);
  const Progress painting = Share(progress, kPlanned, 1);
  const Canvas& c = *planned;

  // The generator writes as the drawing goes, and at its end.
  const Progress writing = latch.Again();
  ReportingBuffer buffer(writing, 1);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setTitle(kAppTitle);
  svg.setResolution(static_cast<int>(std::lround(screen.DpiX)));
  svg.setSize(QSize(PixelsOf(c.Width, screen.DpiX), PixelsOf(c.Height, screen.DpiY)));
  svg.setViewBox(Area(c));  // the painter draws in the view box's units: twips
  const Painted painted = Paint(
      svg, picture, {c}, screen, [](QPainter&, const Canvas&) {}, painting);
  return Finished(painted, "The SVG drawing could not be made", buffer, progress, c.Chart);
}

MadePicture Pdf(const ViewPicture& picture, const ScreenDensity& screen, const Progress& whole) {
  Latch latch(whole);
  const Progress progress = latch.Reporter();
  const std::optional<Canvas> planned = VectorCanvas(picture, screen, Share(progress, 0, kPlanned));
  if (latch.Stopped()) return Stopped();
  if (!planned) return Failure(kTooLarge);
  const Progress painting = Share(progress, kPlanned, 1);
  const Canvas& c = *planned;

  const double scale = std::min(1.0, kLargestPdfPageTwips / std::max(c.Width, c.Height));
  const double wide = std::max(1.0, c.Width * scale / kTwipsPerPoint);
  const double high = std::max(1.0, c.Height * scale / kTwipsPerPoint);
  // A page size is given upright; the layout turns it.
  const QPageSize size(QSizeF(std::min(wide, high), std::max(wide, high)), QPageSize::Point,
                       QString(), QPageSize::ExactMatch);
  const QPageLayout layout(size, wide > high ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Point);

  // The writer compresses and writes the page when the painter ends, telling nothing of how far
  // it has come: with every write the progress hears again how far the drawing came.
  const Progress writing = latch.Again();
  ReportingBuffer buffer(writing, 1);
  QPdfWriter pdf(&buffer);
  pdf.setCreator(kAppTitle);
  pdf.setTitle(kAppTitle);
  pdf.setResolution(static_cast<int>(kTwipsPerInch));  // a device unit is a twip
  if (!pdf.setPageLayout(layout)) return Failure(kTooLarge);
  const Painted painted = Paint(
      pdf, picture, {c}, screen, [scale](QPainter& p, const Canvas&) { p.scale(scale, scale); },
      painting);
  return Finished(painted, "The PDF document could not be made", buffer, progress, c.Chart);
}

// A picture that needs more memory than there is fails as any other.
template <typename Make>
MadePicture Guarded(Make make) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    return Failure(kNoMemory);
  }
}

// How a canvas is scaled onto a page of device (never enlarged): a paged picture's pages to fit
// the printable area's width, any other picture to fit it whole.
double PageFit(const QRectF& area, double toDevice, const Canvas& c, bool paged) {
  const double across = area.width() / (c.Width * toDevice);
  return paged ? std::min(1.0, across)
               : std::min({1.0, across, area.height() / (c.Height * toDevice)});
}

QRectF PrintableArea(const QPagedPaintDevice& device, double resolution) {
  return device.pageLayout().paintRectPixels(static_cast<int>(resolution));
}

// Places the canvas on a page of device, fitted (PageFit) and centred across, and down the
// page too unless it is one of a paged picture's pages, which start at the top; the painter
// starts at the printable area's top-left corner, in device pixels.
void FitOnPage(QPainter& p, const QPagedPaintDevice& device, double resolution, const Canvas& c,
               bool paged) {
  const QRectF area = PrintableArea(device, resolution);
  const double toDevice = resolution / kTwipsPerInch;
  const double fit = PageFit(area, toDevice, c, paged);
  p.translate((area.width() - c.Width * toDevice * fit) / 2,
              paged ? 0 : (area.height() - c.Height * toDevice * fit) / 2);
  p.scale(toDevice * fit, toDevice * fit);
}

// The pages the picture takes on device: a paged picture's as many as its rows need at the
// scale that fits their width, any other picture's canvas alone.
std::vector<Canvas> PagesOn(const QPagedPaintDevice& device, double resolution,
                            const ViewPicture& picture, const Canvas& c) {
  if (!picture.Paged()) return {c};
  const QRectF area = PrintableArea(device, resolution);
  const double toDevice = resolution / kTwipsPerInch;
  return picture.Pages(c, area.height() / (toDevice * PageFit(area, toDevice, c, true)));
}

// What a print holds: a paged picture's pages every row.
ChartExtent Printed(const ViewPicture& picture, ChartExtent chart) {
  if (picture.Paged()) chart.Rows = chart.AllRows;
  return chart;
}

// The page that printer would print, made as a PDF document in memory.
PrintResult PrintToFile(const QPrinter& printer, const ViewPicture& picture, const Canvas& c,
                        const ScreenDensity& screen, const Progress& progress,
                        const Progress& writing) {
  ReportingBuffer buffer(writing, 1);
  QPdfWriter pdf(&buffer);
  pdf.setCreator(kAppTitle);
  pdf.setTitle(printer.docName());
  pdf.setResolution(printer.resolution());
  if (!pdf.setPageLayout(printer.pageLayout())) return PrintResult::Failed(kTooLarge);
  const double resolution = printer.resolution();
  const bool paged = picture.Paged();
  switch (Paint(
      pdf, picture, PagesOn(pdf, resolution, picture, c), screen,
      [&](QPainter& p, const Canvas& page) { FitOnPage(p, pdf, resolution, page, paged); },
      progress)) {
    case Painted::NoPainter:
      if (buffer.Stopped()) return PrintResult::Cancelled();
      return PrintResult::Failed("The PDF document could not be made");
    case Painted::Stopped:
      return PrintResult::Cancelled();
    case Painted::Done:
      break;
  }
  buffer.close();
  if (!GoOn(progress, 1)) return PrintResult::Cancelled();
  const QByteArray& bytes = buffer.Bytes();
  return PrintResult::ToFile(QFile::encodeName(printer.outputFileName()).toStdString(),
                             std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                             Printed(picture, c.Chart));
}

}  // namespace

MadePicture MakePng(const ViewPicture& picture, const ScreenDensity& screen,
                    const Progress& progress) {
  return Guarded([&] { return Png(picture, screen, progress); });
}

MadePicture MakeSvg(const ViewPicture& picture, const ScreenDensity& screen,
                    const Progress& progress) {
  return Guarded([&] { return Svg(picture, screen, progress); });
}

MadePicture MakePdf(const ViewPicture& picture, const ScreenDensity& screen,
                    const Progress& progress) {
  return Guarded([&] { return Pdf(picture, screen, progress); });
}

PrintResult PrintOnPrinter(QPrinter& printer, const ViewPicture& picture,
                           const ScreenDensity& screen,
                           const std::function<bool(QPrinter&)>& choose, const Progress& whole) {
  try {
    Latch latch(whole);
    const Progress reporter = latch.Reporter();
    const Progress planning = Share(reporter, 0, kPlanned);
    const Progress progress = Share(reporter, kPlanned, 1);
    PainterSurface measure(nullptr, {}, screen.DpiX, screen.DpiY);
    const Canvas c = picture.Plan(measure, kLargestCanvasTwips, planning);
    if (latch.Stopped()) return PrintResult::Cancelled();
    if (!Fits(c)) return PrintResult::Failed(kTooLarge);
    printer.setPageOrientation(c.Width > c.Height ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (choose && !choose(printer)) return PrintResult::Cancelled();
    // A file is written as webs are, whole or not at all: the page is made in memory.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
      return PrintToFile(printer, picture, c, screen, progress, latch.Again());
    }

    const double resolution = printer.resolution();
    const bool paged = picture.Paged();
    const Painted painted = Paint(
        printer, picture, PagesOn(printer, resolution, picture, c), screen,
        [&](QPainter& p, const Canvas& page) { FitOnPage(p, printer, resolution, page, paged); },
        progress, [&printer] { printer.abort(); });
    if (printer.printerState() == QPrinter::Aborted) {
      return PrintResult::Cancelled();
    }
    if (painted == Painted::NoPainter || printer.printerState() == QPrinter::Error) {
      return PrintResult::Failed(painted == Painted::Done ? kPrinterError : kPrinterNotStarted);
    }
    PrintResult printed;
    printed.Chart = Printed(picture, c.Chart);
    return printed;
  } catch (const std::bad_alloc&) {
    return PrintResult::Failed(kNoMemory);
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

MadePicture QtPictureOutput::Make(PictureFormat format, const ViewPicture& picture,
                                  const Progress& progress) {
  switch (format) {
    case PictureFormat::Svg:
      return MakeSvg(picture, Density(), progress);
    case PictureFormat::Pdf:
      return MakePdf(picture, Density(), progress);
    case PictureFormat::Png:
      break;
  }
  return MakePng(picture, Density(), progress);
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

PrintResult QtPictureOutput::Print(const ViewPicture& picture, const std::string& name,
                                   const std::string& folder, const Progress& progress) {
  try {
    QPrinter printer(QPrinter::HighResolution);
    // The job's name; a file destination proposes it with ".pdf". Where there is no printer
    // the file is the only destination, and it is proposed in the folder as well.
    printer.setDocName(ToQString(name));
    if (QPrinterInfo::availablePrinters().isEmpty()) {
      printer.setOutputFileName(QFile::decodeName(folder.c_str()) + QLatin1Char('/') +
                                ToQString(name) + QLatin1String(".pdf"));
    }
    return PrintOnPrinter(
        printer, picture, Density(), [this](QPrinter& p) { return AskForPrinter(p); }, progress);
  } catch (const std::bad_alloc&) {
    return PrintResult::Failed(kNoMemory);
  }
}

}  // namespace tarnel
