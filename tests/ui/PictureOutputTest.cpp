/*
 * Makes PNG, SVG, PDF and printed pictures of a small analysed web and checks them by reading them
 * back with Qt. The fixture builds the web, Picture combines it with a window of known size, and
 * the tests turn that into bytes or a file. Expected sizes come from the canvas in twips, at 15 to
 * a screen pixel or 20 to a point. Tests that add a task run Rebuild again, and AnalyseWeb too for
 * the critical view, before they take a new picture.
 */
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPrinter>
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

TEST_F(PictureOutputTest, TooLargeAPictureIsAFailureNotACrash) {
  struct Case {
    float x;  // of a task far to the right
    bool png, vector;
  };
  // 300000 twips are 40000 pixels at 192 dpi; 2000000 are past a thousand inches.
  for (const Case& k : {Case{300000, false, true}, Case{2000000, false, false}}) {
    SCOPED_TRACE(k.x);
    // The first far task is still in the web when the second is added, so the position goes into
    // the key to keep the two apart. The second lies further right and sets the new width.
    Task("Far" + std::to_string(static_cast<int>(k.x)), 1, k.x, 1000);
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
    const MadePicture png = MakePng(Picture(), screen);
    EXPECT_EQ(png.Ok, k.png);
    EXPECT_EQ(png.Reason, k.png ? "" : "The picture is too large");
    // The vector formats have no pixels to run out of and accept the first case, about 208 inches
    // wide; the second, about 1389 inches, is refused by both.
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
  // At 20 twips a point the page would be more than 15000 points wide, so it has to be scaled down
  // to 200 x 72 = 14400.
  EXPECT_NEAR(page.width(), 14400, 0.5);
  EXPECT_LT(page.height(), 14400);
}

TEST_F(PictureOutputTest, PrintsOnOnePageOfAPdfPrinterTurnedToTheCanvas) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(PathOf("wide.pdf"));
  EXPECT_EQ(PrintOnPrinter(printer, Picture(), screen).Status, PrintStatus::Printed);
  // The orientation is read from the caller's own printer, so PrintOnPrinter has to set it there;
  // the canvas of 8660 x 6510 is wider than high. The MediaBox below confirms it in the written
  // file.
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  QFile wide(PathOf("wide.pdf"));
  ASSERT_TRUE(wide.open(QIODevice::ReadOnly));
  const QByteArray pdf = wide.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  const QSizeF page = MediaBox(pdf);
  EXPECT_GT(page.width(), page.height());

  // A web taller than wide prints upright.
  Task("Low", 1, 3000, 15000);
  // The new task makes the canvas at least 15000 twips high, while Fn still reaches furthest
  // right.
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  QPrinter tall(QPrinter::HighResolution);
  tall.setOutputFormat(QPrinter::PdfFormat);
  tall.setOutputFileName(PathOf("tall.pdf"));
  EXPECT_EQ(PrintOnPrinter(tall, Picture(), screen).Status, PrintStatus::Printed);
  EXPECT_EQ(tall.pageLayout().orientation(), QPageLayout::Portrait);
}

TEST_F(PictureOutputTest, ACancelledOrFailingPrinterPrintsNothing) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(PathOf("cancelled.pdf"));
  const PrintResult cancelled =
      PrintOnPrinter(printer, Picture(), screen, [](QPrinter&) { return false; });
  EXPECT_EQ(cancelled.Status, PrintStatus::Cancelled);
  // No file may appear, so the callback has to be asked before painting on the printer begins.
  EXPECT_FALSE(QFile::exists(PathOf("cancelled.pdf")));

  // The folder "missing" was never made, so the PDF cannot be opened for writing. The same printer
  // is used again to show the failure after a cancelled print.
  printer.setOutputFileName(PathOf("missing/out.pdf"));
  const PrintResult failed = PrintOnPrinter(printer, Picture(), screen);
  EXPECT_EQ(failed.Status, PrintStatus::Failed);
  EXPECT_EQ(failed.Reason, "The printer could not be started");
}

}  // namespace
}  // namespace tarnel::test
