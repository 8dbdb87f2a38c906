/*
 * Drives the main window end to end, through menu commands, mouse presses and scripted prompts,
 * and checks what reaches the picture, the title and the reloaded web. Both tests queue a path in
 * prompts.Files before choosing the command that asks for one. The first feeds in hand-written XML
 * and samples pixels of the analysed picture. The second builds a web by mouse, saves it, empties
 * the window and compares what the file gives back.
 */
#include <fstream>

#include <QFile>
#include <QWindow>

#include "WindowFixture.h"
#include "files/WebFile.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

class WindowWebTest : public WindowFixture {
 protected:
  void WriteFile(const std::string& path, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the window opens it.
    std::ofstream(path, std::ios::binary) << text;
  }

  // True when a pixel within one pixel of the point has exactly this colour.
  bool ColourNear(float X, float Y, QColor colour) {
    const QImage& image = client().surface().Image();
    // ToPixels gives logical pixels, but the image is indexed in device pixels: at ratio 2, (200,
    // 100) is read at (400, 200).
    const QPoint c = (client().ToPixels(QPointF(X, Y)) * image.devicePixelRatio()).toPoint();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (image.pixelColor(c + QPoint(dx, dy)).rgb() == colour.rgb()) return true;
      }
    }
    return false;
  }

  // The title as the window system shows it.
  QString ShownTitle() { return window->windowHandle()->title(); }
};

TEST_F(WindowWebTest, AWebReadFromAFileIsAnalysedWithItsCriticalPathInRed) {
  // St -> A(5) -> B(1) -> Fn is the longest path; C(1) -> D(1) lies in the tree but off it.
  const std::string path = PathOf("plan[*].xml");
  WriteFile(path,
            "<Web Height=\"7410\" Width=\"8265\">"
            "<Node><Key>A</Key><X>2000</X><Y>1500</Y><Length>5</Length></Node>"
            "<Node><Key>B</Key><X>4000</X><Y>1500</Y><Length>1</Length></Node>"
            "<Node><Key>C</Key><X>2000</X><Y>3500</Y><Length>1</Length></Node>"
            "<Node><Key>D</Key><X>4000</X><Y>3500</Y><Length>1</Length></Node>"
            "<Link><Nd1>A</Nd1><Nd2>B</Nd2></Link>"
            "<Link><Nd1>C</Nd1><Nd2>D</Nd2></Link></Web>");
  prompts.Files.push_back(path);
  Choose(M::mnuFileOpen);
  ASSERT_EQ(prompts.Texts(), std::vector<std::string>{});
  EXPECT_EQ(ShownTitle(), "Tarnel - plan[*].xml");  // "[*]" is no modified mark here
  // The file's sizes are outer sizes in twips: at 96 dpi, 8265 becomes 551 pixels and 7410 becomes
  // 494.
  EXPECT_EQ(window->frameGeometry().width(), std::lround(8265 * window->logicalDpiX() / 1440.0));
  EXPECT_EQ(window->frameGeometry().height(), std::lround(7410 * window->logicalDpiY() / 1440.0));

  Choose(M::mnuModeAnalyse);
  // X = 3000 is halfway between nodes at 2000 and 4000, so the sample falls on the link.
  EXPECT_TRUE(ColourNear(3000, 1500, Qt::red)) << "A -> B is critical";
  EXPECT_FALSE(ColourNear(3000, 3500, Qt::red)) << "C -> D is not";
  EXPECT_TRUE(ColourNear(3000, 3500, Qt::blue)) << "C -> D lies in the tree";
  // What the client area paints is that picture.
  EXPECT_EQ(client().grab().toImage().pixelColor(client().ToPixels({3000, 1500}).toPoint()).rgb(),
            PixelAt(3000, 1500).rgb());
}

TEST_F(WindowWebTest, AChainOfThreeTasksBuiltByMouseIsSavedAndReadBack) {
  AddNodeByMouse(1500, 2000, "1", "2");
  // Pressed 150 twips off the grid both ways; the node is expected back at exactly (3000, 2000).
  AddNodeByMouse(3000 + 150, 2000 - 150, "2", "3");
  AddNodeByMouse(4500, 2000, "3", "4.5");
  for (const auto& [from, to] : {std::pair{1500.0f, 3000.0f}, std::pair{3000.0f, 4500.0f}}) {
    // The left press selects the node the link leaves; the right press then marks its target.
    Press(Qt::LeftButton, from, 2000);
    RightPressChoosing(M::mnuEditAddLink, to, 2000);
  }
  ASSERT_EQ(prompts.Texts(), std::vector<std::string>{});
  ASSERT_NE(web().LinkTable.Item("1-2"), nullptr);
  ASSERT_NE(web().LinkTable.Item("2-3"), nullptr);

  const std::string path = PathOf("chain.xml");
  prompts.Files.push_back(path);
  Choose(M::mnuFileSave);  // no current file: the Save dialog
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
  EXPECT_FALSE(doc().Modified());
  EXPECT_EQ(ShownTitle(), "Tarnel - chain.xml");

  Choose(M::mnuFileNew);  // its Save dialog is cancelled: the web is empty and unnamed
  EXPECT_EQ(ShownTitle(), "Tarnel");
  prompts.Files.push_back(path);
  Choose(M::mnuFileOpen);  // the file stayed as saved
  // The three requests are Save, the one made by New, and Open.
  ASSERT_EQ(prompts.FileRequests.size(), 3u);
  EXPECT_EQ(prompts.FileRequests[2].Title, "Open File");

  struct Expected {
    const char* key;
    float X, Y, Length;
  };
  for (const Expected& e : {Expected{"1", 1500, 2000, 2}, Expected{"2", 3000, 2000, 3},
                            Expected{"3", 4500, 2000, 4.5f}}) {
    const NodePtr n = web().NodeTable.Item(e.key);
    ASSERT_NE(n, nullptr) << e.key;
    EXPECT_FLOAT_EQ(n->X, e.X) << e.key;
    EXPECT_FLOAT_EQ(n->Y, e.Y) << e.key;
    EXPECT_FLOAT_EQ(n->Length, e.Length) << e.key;
  }
  ASSERT_NE(web().LinkTable.Item("1-2"), nullptr);
  ASSERT_NE(web().LinkTable.Item("2-3"), nullptr);
  // Each link carries the length of the task it leaves.
  EXPECT_EQ(web().LinkTable.Item("1-2")->Length, 2);
  EXPECT_EQ(web().LinkTable.Item("2-3")->Length, 3);
  EXPECT_FALSE(doc().Modified());
  EXPECT_EQ(web().NodeCounter, 3);
}

}  // namespace
}  // namespace tarnel::test
