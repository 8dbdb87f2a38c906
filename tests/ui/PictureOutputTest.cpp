#include <algorithm>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "support/WebWorld.h"
#include "ui/QtPictureOutput.h"

namespace tarnel::test {
namespace {

// St (500, 3500) -> A (2000, 2000) -> B (4000, 2000) -> Fn (8000, 3500), all critical, in the
// window at start-up: 8265 x 7410 twips outside, 8025 x 6510 inside. Fn's circle reaches past
// the client area's right edge, so the canvas is 8160 + 500 = 8660 wide and 6510 high.
class PictureOutputTest : public ::testing::Test, protected WebWorld {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    const NodePtr a = Task("A", 2, 2000, 2000);
    Join(a, Task("B", 3, 4000, 2000));
    // St and Fn go in once the chain is joined, and the analysis comes last so that it covers the
    // complete web.
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  }

  ViewPicture Picture(PictureView view = PictureView::CriticalTree) const {
    return ViewPicture(web, view, WindowSize{8265, 7410, 8025, 6510});
  }

  QString PathOf(const char* name) const { return folder.filePath(name); }

  // 600 tasks over 40 x 15 grid points, some linked, analysed.
  void ManyTasks() {
    web.Clear();
    for (int i = 0; i < 600; ++i) {
      Task(std::to_string(i), 1, static_cast<float>(500 * (1 + i % 40)),
           static_cast<float>(500 * (1 + i / 40)));
    }
    web.NodeTable.ForEach([&](const NodePtr& n) {
      const NodePtr next = N(std::to_string((std::stoi(n->Key) * 7 + 3) % 600));
      if (next && std::stoi(next->Key) > std::stoi(n->Key)) Join(n, next);
    });
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  }

  static QByteArray Bytes(const MadePicture& made) {
    // Copies the bytes, so the array stays valid after the made picture is gone.
    return QByteArray(made.Bytes.data(), static_cast<qsizetype>(made.Bytes.size()));
  }

  // The page size in points that a PDF's first MediaBox gives.
  static QSizeF MediaBox(const QByteArray& pdf) {
    static const QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(pdf));
    // Without a match the result is Qt's invalid size, -1 by -1, which fails a comparison with an
    // expected width but would pass a check for an upper limit alone.
    if (!m.hasMatch()) return {};
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
  }

  ScreenDensity screen;  // 96 dpi, one device pixel a pixel
  // Each test has its own fixture and so its own folder, which is removed with its contents when
  // the fixture goes.
  QTemporaryDir folder;
};

// True when a pixel within two of p has exactly this colour.
bool ColourNear(const QImage& image, QPointF p, QColor colour) {
  // Looks at 5 x 5 pixels around the rounded point, so that rounding in the drawing cannot make a
  // thin line be missed.
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      if (image.pixelColor(p.toPoint() + QPoint(dx, dy)).rgb() == colour.rgb()) return true;
    }
  }
  return false;
}

TEST_F(PictureOutputTest, PngIsTheCanvasAtTwiceTheScreensDensityWithTheCriticalLinksRed) {
  const MadePicture made = MakePng(Picture(), screen);
  ASSERT_TRUE(made.Ok) << made.Reason;
  QImage image;
  ASSERT_TRUE(image.loadFromData(Bytes(made), "PNG"));
  // 8660 x 6510 twips are 577.3 x 434 pixels at 96 dpi, whole pixels up, then twice that.
  EXPECT_EQ(image.size(), QSize(1156, 868));
  // 192 dots an inch are about 7559.06 dots a metre, and the image holds a whole number, hence the
  // margin of 1.
  EXPECT_NEAR(image.dotsPerMeterX(), 192 / 0.0254, 1);

  // Twips to image pixels: 15 twips to a screen pixel, two image pixels for each of those. The
  // middle of St -> A, (1250, 2750), lands near (166.7, 366.7).
  const auto at = [](double x, double y) { return QPointF(x * 2 / 15, y * 2 / 15); };
  EXPECT_TRUE(ColourNear(image, at(1250, 2750), Qt::red)) << "St -> A";
  EXPECT_TRUE(ColourNear(image, at(3000, 2000), Qt::red)) << "A -> B";
  EXPECT_TRUE(ColourNear(image, at(6000, 2750), Qt::red)) << "B -> Fn";
  // 8120 lies beyond the window's inner width of 8025 but within the canvas's 8660, so this pixel
  // exists only because the canvas grew to hold Fn.
  EXPECT_TRUE(ColourNear(image, at(8000 + 120, 3500), Qt::red)) << "Fn's disc, past the window";
  EXPECT_EQ(image.pixelColor(3, 3).rgb(),
            QGuiApplication::palette().color(QPalette::Active, QPalette::Window).rgb())
      << "the window's background";
}

TEST_F(PictureOutputTest, SvgIsXmlInTwipsWithTheKeysAsText) {
  for (PictureView view : {PictureView::Edit, PictureView::CriticalTree, PictureView::Gantt}) {
    const MadePicture made = MakeSvg(Picture(view), screen);
    ASSERT_TRUE(made.Ok) << made.Reason;
    QXmlStreamReader xml(Bytes(made));
    QStringList texts;
    QString root, viewBox;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      if (root.isEmpty()) {
        root = xml.name().toString();
        viewBox = xml.attributes().value("viewBox").toString();
      }
      // Reading the text moves the reader on to the closing tag. A child element inside the text
      // would raise an error, which the check after the loop reports.
      if (xml.name() == QLatin1String("text")) texts << xml.readElementText().trimmed();
    }
    // The loop also ends when the reader meets an error, so malformed XML has to be told apart
    // from a normal end here.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(root, "svg");
    if (view != PictureView::Gantt) {
      EXPECT_EQ(viewBox, "0 0 8660 6510");
      for (const char* key : {"St", "A", "B", "Fn"}) EXPECT_TRUE(texts.contains(key)) << key;
    } else {
      // The chart is searched for the two tasks and for two numbers; 5 is the sum of the lengths 2
      // and 3.
      for (const char* key : {"A", "B", "1", "5"}) EXPECT_TRUE(texts.contains(key)) << key;
    }
  }
}

TEST_F(PictureOutputTest, PdfIsOnePageTheCanvasesSize) {
  const MadePicture made = MakePdf(Picture(), screen);
  ASSERT_TRUE(made.Ok) << made.Reason;
  const QByteArray pdf = Bytes(made);
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  const QSizeF page = MediaBox(pdf);
  // An inch is 1440 twips or 72 points, so 20 twips make a point: 8660 x 6510 twips are 433 x
  // 325.5 points.
  EXPECT_NEAR(page.width(), 8660 / 20.0, 1);  // whole points
  EXPECT_NEAR(page.height(), 6510 / 20.0, 1);
  // The line break in the pattern keeps the page tree's "/Type /Pages" out of the count.
  EXPECT_EQ(pdf.count("/Type /Page\n"), 1) << "one page";
}

TEST_F(PictureOutputTest, TooLargeAPngComesAtALesserDensityOrNotAtAll) {
  struct Case {
    float x;         // of a task far to the right
    double density;  // of the PNG, as a part of the screen's; 0: none
    bool vector;
  };
  // At twice the screen's 96 dpi, 300000 twips are 40000 pixels: too wide for a PNG image. At
  // the screen's own, 600000 are; at three quarters, 900000; at half, 1300000. 2000000 are past
  // a thousand inches, for every format.
  const std::vector<Case> cases = {{300000, 1, true},
                                   {600000, 0.75, true},
                                   {900000, 0.5, true},
                                   {1300000, 0, true},
                                   {2000000, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    web.Clear();
    Task("Far", 1, k.x, 1000);
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
    const MadePicture png = MakePng(Picture(), screen);
    EXPECT_EQ(png.Ok, k.density > 0);
    if (k.density > 0) {
      QImage image;
      ASSERT_TRUE(image.loadFromData(Bytes(png), "PNG"));
      EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 96 * k.density, 0.5);
      EXPECT_NEAR(image.width(), (k.x + 160 + 500) * k.density / 15, 2);
    } else {
      EXPECT_EQ(png.Reason, k.vector ? "The picture is too large for a PNG image; export it as "
                                       "an SVG drawing or a PDF document"
                                     : "The picture is too large");
    }
    for (const MadePicture& made : {MakeSvg(Picture(), screen), MakePdf(Picture(), screen)}) {
      EXPECT_EQ(made.Ok, k.vector);
      EXPECT_EQ(made.Reason, k.vector ? "" : "The picture is too large");
    }
  }
  // The PDF of the far node stays within the 200 inches that readers take.
  web.Clear();
  Task("Far", 1, 300000, 1000);
  Rebuild();
  const QSizeF page = MediaBox(Bytes(MakePdf(Picture(PictureView::Edit), screen)));
  EXPECT_NEAR(page.width(), 14400, 0.5);
  EXPECT_LT(page.height(), 14400);
}

TEST_F(PictureOutputTest, AGanttChartTooLargeForAPngHoldsItsFirstRowsOrTimeUnitsAtHalfDensity) {
  // At half of 960 dpi a PNG side of 32767 pixels holds 98301 twips: fewer than the 1200 rows
  // or time units of 100 twips each. The other side's 96 dpi keeps the image small.
  struct Case {
    double dpiX, dpiY;
    int tasks;     // in parallel, of the length below
    float length;  // each
    bool rowsCut;
  };
  for (const Case& k : {Case{960, 96, 1, 1200, false}, Case{96, 960, 1200, 1, true}}) {
    SCOPED_TRACE(k.rowsCut ? "rows" : "time units");
    web.Clear();
    for (int i = 0; i < k.tasks; ++i) Task("T" + std::to_string(i), k.length, 2000, 2000);
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
    const ScreenDensity dense{k.dpiX, k.dpiY, 1};
    const MadePicture png = MakePng(Picture(PictureView::Gantt), dense);
    ASSERT_TRUE(png.Ok) << png.Reason;
    const ChartExtent& held = png.Chart;
    EXPECT_EQ(held.AllRows, k.tasks);
    EXPECT_EQ(held.Rows < held.AllRows, k.rowsCut);
    EXPECT_EQ(held.TimeUnits < held.AllTimeUnits, !k.rowsCut);
    EXPECT_GT(k.rowsCut ? held.Rows : held.TimeUnits, 900) << "as many as the side holds";
    QImage image;
    ASSERT_TRUE(image.loadFromData(Bytes(png), "PNG"));
    EXPECT_LE(std::max(image.width(), image.height()), 32767);
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, k.dpiX / 2, 0.5);
  }
}

TEST_F(PictureOutputTest, AProgressThatAsksToStopMakesNothing) {
  using Maker = MadePicture (*)(const ViewPicture&, const ScreenDensity&, const Progress&);
  for (Maker make : {Maker{MakePng}, Maker{MakeSvg}, Maker{MakePdf}}) {
    std::vector<double> reports;
    const MadePicture whole = make(Picture(), screen, [&](double done) {
      reports.push_back(done);
      return true;
    });
    ASSERT_TRUE(whole.Ok);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 1);
    // Stopped at each of its reports in turn.
    for (std::size_t stop = 0; stop < reports.size(); ++stop) {
      std::size_t seen = 0;
      const MadePicture stopped = make(Picture(), screen, [&](double) { return seen++ < stop; });
      EXPECT_FALSE(stopped.Ok);
      EXPECT_TRUE(stopped.Cancelled);
      EXPECT_TRUE(stopped.Bytes.empty());
      EXPECT_EQ(stopped.Reason, "");
    }
  }
}

// The PNG writer tells nothing, but the progress hears of it as its bytes come, and a stop
// there stops it.
TEST_F(PictureOutputTest, APngOrAPdfReportsWhileItIsWrittenAndAPngStopsThere) {
  ManyTasks();
  constexpr double kRasterised = 0.6;
  std::vector<double> writing;
  const MadePicture made = MakePng(Picture(PictureView::Edit), screen, [&](double done) {
    if (done > kRasterised && done < 1) writing.push_back(done);
    return true;
  });
  ASSERT_TRUE(made.Ok) << made.Reason;
  EXPECT_GE(writing.size(), 3u) << made.Bytes.size() << " bytes";
  EXPECT_TRUE(std::is_sorted(writing.begin(), writing.end()));

  bool stoppedWriting = false;
  const MadePicture stopped = MakePng(Picture(PictureView::Edit), screen, [&](double done) {
    stoppedWriting = done > kRasterised && done < 1;
    return !stoppedWriting;
  });
  EXPECT_TRUE(stoppedWriting);
  EXPECT_TRUE(stopped.Cancelled);
  EXPECT_TRUE(stopped.Bytes.empty());

  // A PDF's writer compresses and writes its page when the drawing has ended: the progress
  // hears again how far the drawing came with every write.
  std::vector<double> pdf;
  ASSERT_TRUE(MakePdf(Picture(PictureView::Edit), screen, [&](double done) {
                pdf.push_back(done);
                return true;
              }).Ok);
  ASSERT_GE(pdf.size(), 2u);
  EXPECT_GE(std::count(pdf.begin(), pdf.end(), pdf[pdf.size() - 2]), 3);
}

TEST_F(PictureOutputTest, APdfPrinterGivesItsPageInMemoryTurnedToTheCanvas) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(PathOf("wide.pdf"));
  const PrintResult wide = PrintOnPrinter(printer, Picture(), screen);
  EXPECT_EQ(wide.Status, PrintStatus::ToFile);
  EXPECT_EQ(wide.Path, PathOf("wide.pdf").toStdString());
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_FALSE(QFile::exists(PathOf("wide.pdf"))) << "nothing is written";
  const QByteArray pdf(wide.Bytes.data(), static_cast<qsizetype>(wide.Bytes.size()));
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  EXPECT_EQ(pdf.count("/Type /Page\n"), 1) << "one page";
  const QSizeF page = MediaBox(pdf);
  EXPECT_NEAR(page.width(), printer.pageLayout().fullRect(QPageLayout::Point).width(), 1);
  EXPECT_GT(page.width(), page.height());

  // A web taller than wide prints upright.
  Task("Low", 1, 3000, 15000);
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  QPrinter tall(QPrinter::HighResolution);
  tall.setOutputFormat(QPrinter::PdfFormat);
  tall.setOutputFileName(PathOf("tall.pdf"));
  EXPECT_EQ(PrintOnPrinter(tall, Picture(), screen).Status, PrintStatus::ToFile);
  EXPECT_EQ(tall.pageLayout().orientation(), QPageLayout::Portrait);
}

// The plan comes before the print dialog, which needs the page's orientation: its progress is
// heard there, and a stop there opens no dialog.
TEST_F(PictureOutputTest, APrintReportsItsPlanBeforeThePrintDialog) {
  ManyTasks();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(PathOf("many.pdf"));
  std::vector<double> reports;
  std::size_t beforeDialog = 0;
  const PrintResult printed = PrintOnPrinter(
      printer, Picture(PictureView::Edit), screen,
      [&](QPrinter&) {
        beforeDialog = reports.size();
        return true;
      },
      [&](double done) {
        reports.push_back(done);
        return true;
      });
  EXPECT_EQ(printed.Status, PrintStatus::ToFile);
  EXPECT_GE(beforeDialog, 2u);
  EXPECT_GT(reports.size(), beforeDialog);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

  bool asked = false;
  const PrintResult stopped = PrintOnPrinter(
      printer, Picture(PictureView::Edit), screen,
      [&](QPrinter&) {
        asked = true;
        return true;
      },
      [](double) { return false; });
  EXPECT_EQ(stopped.Status, PrintStatus::Cancelled);
  EXPECT_FALSE(asked);
}

TEST_F(PictureOutputTest, ThePrintDialogProposesTheWebsNameWithPdf) {
  QtPictureOutput output(nullptr);
  QString docName, fileName;
  output.SetPrinterChooser([&](QPrinter& p) {
    docName = p.docName();
    fileName = p.outputFileName();
    return false;
  });
  EXPECT_EQ(output.Print(Picture(), "site.v1", "/plans", {}).Status, PrintStatus::Cancelled);
  EXPECT_EQ(docName, "site.v1");
  // Without a printer the file is the only destination: it is proposed in the folder too.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    EXPECT_EQ(fileName, "/plans/site.v1.pdf");
  }
}

TEST_F(PictureOutputTest, ACancelledDialogOrPrintMakesNothing) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(PathOf("cancelled.pdf"));
  const PrintResult cancelled =
      PrintOnPrinter(printer, Picture(), screen, [](QPrinter&) { return false; });
  EXPECT_EQ(cancelled.Status, PrintStatus::Cancelled);
  const PrintResult stopped =
      PrintOnPrinter(printer, Picture(), screen, {}, [](double) { return false; });
  EXPECT_EQ(stopped.Status, PrintStatus::Cancelled);
  EXPECT_TRUE(stopped.Bytes.empty());
  EXPECT_FALSE(QFile::exists(PathOf("cancelled.pdf")));
}

}  // namespace
}  // namespace tarnel::test
