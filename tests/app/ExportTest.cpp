#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

class ExportTest : public AppTest {
 protected:
  // Two linked tasks, unsaved.
  void SetUp() override {
    AppTest::SetUp();
    a = AddTask(2000, 2000, "A");
    b = AddTask(4000, 2000, "B");
    LinkTasks(a, b);
    prompts.Forget();
  }

  void ExportAs(const std::string& name, PictureFormat filter = PictureFormat::Png) {
    prompts.ExportFiles.push_back(ExportChoice{dir.File(name), filter});
    w->Click(M::mnuFileExport);
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }

  // What the last picture made or printed draws at a node's centre: its circle's fill.
  int64_t FillOf(const NodePtr& n) const {
    int64_t fill = -1;
    for (const SurfaceCall& c : pictures.Pictures.back().Calls) {
      if (c.Op == "DrawCircle" && c.Args[2] == 160 && c.Args[0] == n->X && c.Args[1] == n->Y) {
        fill = c.FillColor;
      }
    }
    return fill;
  }

  NodePtr a, b;
};

TEST_F(ExportTest, WritesThePictureInTheFormatOfTheNameOrOfTheChosenFilter) {
  struct Case {
    const char* typed;
    PictureFormat filter;
    const char* written;
    PictureFormat format;
  };
  const std::vector<Case> cases = {
      {"plan", PictureFormat::Svg, "plan.svg", PictureFormat::Svg},
      {"plan.PDF", PictureFormat::Png, "plan.PDF", PictureFormat::Pdf},
      {"shot.png", PictureFormat::Pdf, "shot.png", PictureFormat::Png},
      {"plan.v2", PictureFormat::Png, "plan.v2.png", PictureFormat::Png},
      {"draft.", PictureFormat::Pdf, "draft..pdf", PictureFormat::Pdf},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    ExportAs(k.typed, k.filter);
    ASSERT_FALSE(pictures.Pictures.empty());
    EXPECT_EQ(pictures.Pictures.back().Format, k.format);
    EXPECT_EQ(ReadFileText(dir.File(k.written)), "picture");
  }
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_TRUE(web().WebModified);
  EXPECT_EQ(web().WebFileName, "");
  EXPECT_EQ(frame.Caption, "Tarnel");
  EXPECT_EQ(w->Caption(), "Tarnel");
}

TEST_F(ExportTest, DialogStartsInTheWebFilesFolderWithItsName) {
  w->Click(M::mnuFileExport);
  ASSERT_EQ(prompts.ExportRequests.size(), 1u);
  EXPECT_EQ(prompts.ExportRequests[0].InitialFolder, w->DialogFolder());
  EXPECT_EQ(prompts.ExportRequests[0].FileName, "");
  EXPECT_EQ(prompts.ExportRequests[0].Title, "Export Picture");

  web().WebFileName = dir.File("plans/site.v1.xml");
  w->Click(M::mnuFileExport);
  ASSERT_EQ(prompts.ExportRequests.size(), 2u);
  EXPECT_EQ(prompts.ExportRequests[1].InitialFolder, dir.File("plans"));
  EXPECT_EQ(prompts.ExportRequests[1].FileName, "site.v1");
}

TEST_F(ExportTest, CancelledDialogsDoNothing) {
  w->Click(M::mnuFileExport);  // the dialog is cancelled
  EXPECT_TRUE(pictures.Pictures.empty());
  pictures.PrintResults.push_back(PrintResult{PrintStatus::Cancelled, {}});
  w->Click(M::mnuFilePrint);
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_TRUE(web().WebModified);
  EXPECT_EQ(frame.Caption, "Tarnel");
}

TEST_F(ExportTest, FailuresShowTheirBoxAndLeaveNoFile) {
  pictures.MakeFailure = "The picture is too large";
  ExportAs("big", PictureFormat::Png);
  EXPECT_FALSE(Exists("big.png"));
  pictures.MakeFailure.reset();
  ExportAs("missing/shot.svg");
  EXPECT_FALSE(Exists("missing"));
  pictures.PrintResults.push_back(
      PrintResult{PrintStatus::Failed, "The printer reported an error"});
  w->Click(M::mnuFilePrint);

  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{
                                 "Cannot export big.png: The picture is too large",
                                 "Cannot export shot.svg: No such file or directory",
                                 "Cannot print: The printer reported an error",
                             }));
  for (const FakePrompts::Shown& m : prompts.Messages) {
    EXPECT_EQ(m.icon, Icon::Critical);
    EXPECT_EQ(m.buttons, Buttons::OK);
    EXPECT_EQ(m.Title, "");
  }
  // Nothing is left in the folder, no temporary file either.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path)) {
    ADD_FAILURE() << "left behind: " << entry.path();
  }
}

TEST_F(ExportTest, ThePictureIsTheViewTheWindowShows) {
  // Edit Mode, A selected: green, as in the window.
  w->MouseDown(kLeftButton, a->X, a->Y);
  w->Click(M::mnuFilePrint);
  EXPECT_EQ(pictures.Pictures.back().View, PictureView::Edit);
  EXPECT_EQ(FillOf(a), kGreen);
  EXPECT_EQ(FillOf(b), kWhite);

  w->Click(M::mnuModeAnalyse);
  ExportAs("tree.png");
  EXPECT_EQ(pictures.Pictures.back().View, PictureView::CriticalTree);
  EXPECT_EQ(FillOf(web().StartNode()), kRed);
  w->Click(M::mnuAnalyseGantt);
  ExportAs("chart.png");
  EXPECT_EQ(pictures.Pictures.back().View, PictureView::Gantt);
}

TEST_F(ExportTest, AStoppedAnalysisExportsTheClearedSurfaceWithoutASecondBox) {
  ASSERT_EQ(w->editor().UpdateNode(a, "A", 30000), std::nullopt);
  ASSERT_EQ(w->editor().UpdateNode(b, "B", 30000), std::nullopt);
  web().DirtyWeb = true;
  w->Click(M::mnuModeAnalyse);
  ASSERT_EQ(prompts.Texts(),
            (std::vector<std::string>{"The critical path is too long to analyse (over 32767)"}));

  ExportAs("stopped.png");
  w->Click(M::mnuFilePrint);
  ASSERT_EQ(pictures.Pictures.size(), 2u);
  for (const FakePictureOutput::Drawn& d : pictures.Pictures) {
    EXPECT_EQ(d.View, PictureView::Cleared);
    ASSERT_EQ(d.Calls.size(), 1u);
    EXPECT_EQ(d.Calls[0].Op, "Clear");
  }
  EXPECT_EQ(prompts.Messages.size(), 1u);
  EXPECT_TRUE(Exists("stopped.png"));
}

}  // namespace
}  // namespace tarnel::test
