/*
 * Drives the main window's export and print commands through its menu items and judges them by the
 * files they leave on disk. The fixture builds one small web and scripts the answers: a file
 * choice queued before each export, and a path in printTo that the printer chooser picks up during
 * printing. The tests then read those files back, checking their signatures, the picture's pixels,
 * or, for a failed write, the message box and what the folder still holds.
 */
#include <sys/mount.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>

#include "WindowFixture.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

// The real window with a sample web: A -> B inside the client area, B -> C far beyond its
// right edge. The print dialog is replaced by a PDF printer writing to printTo.
class WindowExportTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Editor& ed = doc().editor();
    ASSERT_EQ(ed.InsertNode(2000, 2000, "A", 2), std::nullopt);
    ASSERT_EQ(ed.InsertNode(4000, 3000, "B", 3), std::nullopt);
    ASSERT_EQ(ed.InsertNode(16000, 2000, "C", 1), std::nullopt);
    const auto node = [&](const char* key) { return web().NodeTable.Item(key); };
    ASSERT_EQ(ed.AddLink(node("A"), node("B"), 2), LinkResult::Added);
    ASSERT_EQ(ed.AddLink(node("B"), node("C"), 3), LinkResult::Added);
    web().DirtyWeb = true;
    app().RefreshDisplay();
    // The lambda reads printTo when a print runs, not here, so a test can change the path between
    // prints.
    window->pictures().SetPrinterChooser([this](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(printTo);
      return true;
    });
  }

  // The choice is queued first because triggering the menu item asks for it at once. A relative
  // name may contain a folder, as in "missing/shot.png".
  void Export(const std::string& name, PictureFormat filter = PictureFormat::Png) {
    prompts.ExportFiles.push_back(ExportChoice{PathOf(name.c_str()), filter});
    Choose(M::mnuFileExport);
  }

  // A file that cannot be opened reads as empty, so the signature checks fail on it like on a
  // wrong file.
  QByteArray Read(const std::string& path) const {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QString printTo;
};

TEST_F(WindowExportTest, EveryViewExportsToEveryFormatAndPrints) {
  const QString title = window->windowTitle();
  struct View {
    const char* name;
    std::vector<M> choose;
  };
  // The entries run in this order in one window: the Gantt and schedule entries start from the
  // analyse mode that the tree entry chose.
  const std::vector<View> views = {
      {"edit", {}},
      {"tree", {M::mnuModeAnalyse}},
      {"gantt", {M::mnuAnalyseGantt}},
      {"schedule", {M::mnuAnalyseSchedule}},
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    for (M item : v.choose) Choose(item);
    const std::string name = v.name;
    // A name without an extension gets the filter's, giving edit.png and edit.svg; "edit.pdf"
    // comes out as PDF although the filter passed is Png.
    Export(name, PictureFormat::Png);
    Export(name, PictureFormat::Svg);
    Export(name + ".pdf");
    EXPECT_TRUE(Read(PathOf((name + ".png").c_str())).startsWith("\x89PNG\r\n"));
    EXPECT_TRUE(Read(PathOf((name + ".svg").c_str())).contains("<svg"));
    EXPECT_TRUE(Read(PathOf((name + ".pdf").c_str())).startsWith("%PDF-"));
    printTo = QString::fromStdString(PathOf((name + "-printed.pdf").c_str()));
    Choose(M::mnuFilePrint);
    EXPECT_TRUE(Read(printTo.toStdString()).startsWith("%PDF-"));
  }
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{});
  EXPECT_FALSE(doc().Modified());
  EXPECT_EQ(doc().FileName(), "");
  EXPECT_EQ(window->windowTitle(), title);
}

TEST_F(WindowExportTest, AWebWiderThanTheWindowComesOutWhole) {
  Export("wide.png");
  QImage image;
  ASSERT_TRUE(image.loadFromData(Read(PathOf("wide.png")), "PNG"));
  const QImage& shown = client().surface().Image();
  // Twice the window's pixel density: C's centre lies far past the window's right edge.
  const double scale = 2 * shown.devicePixelRatio();
  // Inside the discs, clear of their keys.
  const QPoint c = (client().ToPixels(QPointF(16000 - 110, 2000)) * scale).toPoint();
  // Both sides are in the export's pixels, so this proves that C lies outside what the window
  // shows.
  ASSERT_GT(c.x(), shown.width() * 2);
  ASSERT_LT(c.x(), image.width());
  EXPECT_EQ(image.height(), std::lround(shown.height() * 2)) << "the client area's height";
  EXPECT_EQ(image.pixelColor(c).rgb(), QColor(Qt::white).rgb()) << "C's disc";
  const QPoint a = (client().ToPixels(QPointF(2000 - 110, 2000)) * scale).toPoint();
  EXPECT_EQ(image.pixelColor(a).rgb(), QColor(Qt::white).rgb()) << "A's disc";
}

TEST_F(WindowExportTest, AFolderThatCannotTakeTheFileGivesTheBoxAndLeavesNoFile) {
  Export("missing/shot.png");
  // The box names the file alone, without its folder.
  EXPECT_EQ(prompts.Texts(),
            std::vector<std::string>{"Cannot export shot.png: No such file or directory"});
  EXPECT_EQ(prompts.Messages.at(0).icon, Icon::Critical);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(PathOf("missing"))));
}

TEST_F(WindowExportTest, PrintingToAFileOnAFullDiskGivesTheBoxAndKeepsTheOldFile) {
  // A small folder of its own, filled to the last byte.
  const std::string full = PathOf("full");
  ASSERT_EQ(::mkdir(full.c_str(), 0700), 0);
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  // Declared only after the mount succeeded; its destructor also runs when an ASSERT returns
  // early, and before the fixture removes its folder.
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount(at.c_str()); }
  } unmount{full};
  const QByteArray old(10000, 'o');
  {
    QFile f(QString::fromStdString(full + "/old.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(old), old.size());
    // Closing writes out the buffered bytes while there is still room for them.
    f.close();
    QFile filler(QString::fromStdString(full + "/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // Without the flush, a write could succeed in the buffer alone; flushing makes the full disk
    // end the loop.
    while (filler.write(QByteArray(4096, 'f')) > 0 && filler.flush()) {
    }
  }
  printTo = QString::fromStdString(full + "/old.pdf");
  Choose(M::mnuModeAnalyse);
  Choose(M::mnuFilePrint);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Cannot print: No space left on device"});
  EXPECT_EQ(Read(full + "/old.pdf"), old);
  // Hidden files are listed too, so a leftover partial file with a dot name would show up.
  EXPECT_EQ(QDir(QString::fromStdString(full)).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"filler", "old.pdf"}));
}

}  // namespace
}  // namespace tarnel::test
