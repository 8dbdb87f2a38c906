/*
 * Checks exporting and printing from the main window, with scripted dialogs and a picture output
 * that records what it is asked to draw. A test queues the dialog's answer, clicks the command,
 * and then compares the recorded requests, messages and pictures with the files in the test's own
 * folder. Both commands draw through the same recorder, so the last picture may come from either.
 * The cases cover naming, replacing, cancelling, failing, window events during the work, and which
 * view is drawn.
 */
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/Export.h"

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
    // Building the plan used prompts as well; forgetting them lets each test count its messages
    // and requests from zero.
    prompts.Forget();
  }

  // Queues exactly one answer for one click. If the dialog opens again within that click, it finds
  // no answer and counts as cancelled.
  void ExportAs(const std::string& name, PictureFormat filter = PictureFormat::Png) {
    prompts.ExportFiles.push_back(ExportChoice{dir.File(name), filter});
    w->Click(M::mnuFileExport);
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }

  // What the last picture made or printed draws at a node's centre: its circle's fill.
  int64_t FillOf(const NodePtr& n) const {
    // Later circles cover earlier ones, so the last match decides; -1 means no such circle was
    // drawn. At least one picture must have been made.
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

// An extension that names a format, in either letter case, wins over the filter: "plan.PDF" with
// the PNG filter stays as typed and becomes a PDF. Otherwise the filter's extension is added, so
// "plan.v2" becomes "plan.v2.png" because "v2" names no format.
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
      // A name that ends in a dot takes the extension without a second one.
      {"draft.", PictureFormat::Pdf, "draft.pdf", PictureFormat::Pdf},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    ExportAs(k.typed, k.filter);
    ASSERT_FALSE(pictures.Pictures.empty());
    EXPECT_EQ(pictures.Pictures.back().Format, k.format);
    EXPECT_EQ(ReadFileText(dir.File(k.written)), "picture");
  }
  EXPECT_TRUE(prompts.Messages.empty());
  // Exporting is not saving: the web stays modified and gains neither a file name nor a new
  // caption.
  EXPECT_TRUE(doc().Modified());
  EXPECT_EQ(doc().FileName(), "");
  EXPECT_EQ(frame.Caption, "Tarnel");
  EXPECT_EQ(w->Caption(), "Tarnel");
}

TEST_F(ExportTest, DialogStartsInTheWebFilesFolderWithItsName) {
  w->Click(M::mnuFileExport);
  ASSERT_EQ(prompts.ExportRequests.size(), 1u);
  EXPECT_EQ(prompts.ExportRequests[0].InitialFolder, w->DialogFolder());
  EXPECT_EQ(prompts.ExportRequests[0].FileName, "");
  EXPECT_EQ(prompts.ExportRequests[0].Title, "Export Picture");

  // Only the name is set; no such file has to exist. Just the last extension is dropped, so
  // "site.v1.xml" proposes "site.v1".
  doc().SetFileName(dir.File("plans/site.v1.xml"));
  w->Click(M::mnuFileExport);
  ASSERT_EQ(prompts.ExportRequests.size(), 2u);
  EXPECT_EQ(prompts.ExportRequests[1].InitialFolder, dir.File("plans"));
  EXPECT_EQ(prompts.ExportRequests[1].FileName, "site.v1");
}

TEST_F(ExportTest, AnAddedExtensionThatNamesAFileAsksBeforeReplacingIt) {
  struct Case {
    const char* typed;
    const char* existing;
  };
  for (const Case& k : {Case{"plan.v2", "plan.v2.png"}, Case{"notes.txt", "notes.txt.png"}}) {
    SCOPED_TRACE(k.typed);
    WriteFileText(dir.File(k.existing), "old");
    // No: the dialog opens again, in the same folder with the name as typed; cancelled there.
    prompts.Answers.push_back(Answer::No);
    // One answer is queued, yet two requests are expected: the first leads to the question, and
    // the second, opened after No, is cancelled for want of an answer.
    ExportAs(k.typed);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              std::string(k.existing) + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(prompts.Messages[0].Title, "Export Picture");
    EXPECT_EQ(prompts.Messages[0].icon, Icon::Question);
    EXPECT_EQ(prompts.Messages[0].buttons, Buttons::YesNo);
    ASSERT_EQ(prompts.ExportRequests.size(), 2u);
    EXPECT_EQ(prompts.ExportRequests[1].InitialFolder, dir.Path.string());
    EXPECT_EQ(prompts.ExportRequests[1].FileName, k.typed);
    EXPECT_EQ(ReadFileText(dir.File(k.existing)), "old");
    // Yes: replaced.
    prompts.Answers.push_back(Answer::Yes);
    ExportAs(k.typed);
    EXPECT_EQ(ReadFileText(dir.File(k.existing)), "picture");
    // The message and request counts above are absolute, so the second case needs empty records.
    prompts.Forget();
  }
  // A name the dialog itself asked about, or one that names no file yet, asks nothing.
  WriteFileText(dir.File("shot.png"), "old");
  ExportAs("shot.png");
  ExportAs("fresh");
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_EQ(ReadFileText(dir.File("shot.png")), "picture");
  EXPECT_EQ(ReadFileText(dir.File("fresh.png")), "picture");
}

TEST_F(ExportTest, TheDialogRemembersTheLastFolderAndFilterWithinTheRun) {
  w->Click(M::mnuFileExport);  // an unsaved web: where Save As opens, the PNG filter
  std::filesystem::create_directory(dir.File("shots"));
  // The second of the four requests. Its folder and filter are what the two later dialogs must
  // start with.
  ExportAs("shots/one", PictureFormat::Svg);
  w->Click(M::mnuFileExport);
  // A file name in another folder changes the proposed name, but no longer the folder, once an
  // export has chosen one.
  doc().SetFileName(dir.File("plans/site.xml"));
  w->Click(M::mnuFileExport);
  ASSERT_EQ(prompts.ExportRequests.size(), 4u);
  EXPECT_EQ(prompts.ExportRequests[0].InitialFolder, w->DialogFolder());
  EXPECT_EQ(prompts.ExportRequests[0].Filter, PictureFormat::Png);
  for (int k : {2, 3}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(prompts.ExportRequests[k].InitialFolder, dir.File("shots"));
    EXPECT_EQ(prompts.ExportRequests[k].Filter, PictureFormat::Svg);
  }
  EXPECT_EQ(prompts.ExportRequests[3].FileName, "site");
}

TEST_F(ExportTest, PrintingToAFileSavesItWholeOrKeepsTheOldOne) {
  const auto toFile = [&](const std::string& name) {
    // The result carries the target and the page's bytes; writing them to disk is left to the
    // print command, which is why saving can fail here.
    pictures.PrintResults.push_back(PrintResult::ToFile(dir.File(name), "%PDF-page"));
    w->Click(M::mnuFilePrint);
  };
  toFile("page.pdf");
  EXPECT_EQ(ReadFileText(dir.File("page.pdf")), "%PDF-page");
  ASSERT_EQ(pictures.PrintRequests.size(), 1u);
  EXPECT_EQ(pictures.PrintRequests[0].Name, "Tarnel");
  EXPECT_EQ(pictures.PrintRequests[0].Folder, w->DialogFolder());

  // A file that cannot be saved: the box with the save's reason, the old file as it was.
  WriteFileText(dir.File("kept.pdf"), "old");
  std::filesystem::permissions(dir.File("kept.pdf"), std::filesystem::perms::owner_read);
  toFile("missing/page.pdf");
  toFile("kept.pdf");
  std::vector<std::string> expected = {"Cannot print: No such file or directory"};
  const bool root = ::geteuid() == 0;  // root may write what it may only read
  if (!root) expected.push_back("Cannot print: Permission denied");
  EXPECT_EQ(prompts.Texts(), expected);
  if (!root) {
    EXPECT_EQ(ReadFileText(dir.File("kept.pdf")), "old");
  }

  doc().SetFileName(dir.File("plans/site.v1.xml"));
  // No result is queued for this print; only the request it makes is looked at.
  w->Click(M::mnuFilePrint);
  EXPECT_EQ(pictures.PrintRequests.back().Name, "site.v1");
  EXPECT_EQ(pictures.PrintRequests.back().Folder, dir.File("plans"));
}

TEST_F(ExportTest, LongWorkReportsAndACancelWritesNothing) {
  // The work reports at once, before the picture is planned and made.
  std::vector<std::size_t> madeAtReport;
  // Notes how many pictures exist at each report. The expected 0, 1, 1 puts the first report
  // before the drawing and the other two after it.
  prompts.OnReport = [&] { madeAtReport.push_back(pictures.Pictures.size()); };
  ExportAs("first.png");
  // The callback refers to a local variable and would also go on counting in the exports below.
  prompts.OnReport = nullptr;
  ASSERT_EQ(prompts.Works.size(), 1u);
  EXPECT_EQ(prompts.Works[0].Label, "Exporting first.png");
  EXPECT_EQ(prompts.Works[0].Reports, (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(madeAtReport, (std::vector<std::size_t>{0, 1, 1}));
  EXPECT_TRUE(prompts.Works[0].Ended);

  // Cancelled while the picture is made: no file, no box, an old file as it was.
  WriteFileText(dir.File("old.png"), "old");
  // Each of the three reports is cancelled in turn. Even the last, at 1, must still leave the old
  // file alone, so the target may be replaced only after that report has returned.
  for (int at : {1, 2, 3}) {
    prompts.Forget();
    prompts.CancelAtReport = at;
    ExportAs("old.png");
    ExportAs("new.svg");
    prompts.CancelAtReport = 0;
    EXPECT_EQ(ReadFileText(dir.File("old.png")), "old");
    EXPECT_FALSE(Exists("new.svg"));
    pictures.PrintResults.push_back(PrintResult::ToFile(dir.File("old.png"), "%PDF-page"));
    // Printing is cancelled at its first report in each round, although a finished page is queued
    // for the same old file.
    prompts.CancelAtReport = 1;
    w->Click(M::mnuFilePrint);
    prompts.CancelAtReport = 0;
    EXPECT_EQ(ReadFileText(dir.File("old.png")), "old");
    EXPECT_TRUE(prompts.Messages.empty());
  }
}

// The window system's events may come through while the work reports.
TEST_F(ExportTest, AResizeWhileAPictureIsMadeIsDrawnWhenTheCommandEndsAndACloseIsRefused) {
  int clears = 0;
  bool closed = false;
  prompts.OnReport = [&] {
    frame.SetWidth(frame.Width() + 500);  // the window system resizes the window meanwhile
    // Clears only add up, so the count at the last report also covers the earlier ones.
    clears = surface.Clears();
    // Keeps a true from an earlier report, so a single accepted close is enough to fail the test.
    closed = closed || w->CloseRequest();
  };
  const int start = surface.Clears();
  w->RefreshDisplay();
  // Measured rather than assumed, so the check at the end holds however many times one refresh
  // clears.
  const int refresh = surface.Clears() - start;  // the Clears of one refresh
  const int before = surface.Clears();
  ExportAs("shot.png");
  prompts.OnReport = nullptr;
  EXPECT_EQ(clears, before) << "nothing is drawn while the picture is made";
  EXPECT_FALSE(closed);
  EXPECT_FALSE(w->closedDown());
  EXPECT_TRUE(prompts.Messages.empty()) << "no Save changes question meanwhile";
  // The frame was widened at every report, yet the waiting resizes together cost a single refresh.
  EXPECT_EQ(surface.Clears(), before + refresh) << "one refresh at the end";
  // The finish node must stand where the final size puts it, which shows that the delayed resize
  // was carried out and not just redrawn.
  EXPECT_EQ(web().FinishNode()->X, ComputeHomePositions(frame.W, frame.H).Finish.X);
}

TEST_F(ExportTest, AChartThePictureCannotHoldWholeIsToldBeforeItIsWritten) {
  // The numbers are the tasks held, all tasks, the time units held and all time units. A pair that
  // differs reads "the first 14398 of the 32765"; an equal pair reads "all 120".
  EXPECT_EQ(ChartHeldText({14398, 32765, 120, 120}),
            "The picture holds the first 14398 of the 32765 tasks and all 120 time units of the "
            "chart.");
  // A total of one takes the singular, "all 1 task".
  EXPECT_EQ(ChartHeldText({1, 1, 14397, 20000}),
            "The picture holds all 1 task and the first 14397 of the 20000 time units of the "
            "chart.");
  pictures.Chart = ChartExtent{100, 200, 5, 5};
  ExportAs("chart.svg");
  // For a print the extent travels with the result, while an export takes it from the picture
  // output set above.
  pictures.PrintResults.push_back(
      PrintResult::ToFile(dir.File("chart.pdf"), "%PDF-page", ChartExtent{100, 200, 5, 5}));
  w->Click(M::mnuFilePrint);
  const std::string told =
      "The picture holds the first 100 of the 200 tasks and all 5 time units of the chart.";
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{told, told}));
  EXPECT_EQ(prompts.Messages[0].icon, Icon::None);
  // The message is a notice, not a refusal: both files are still written.
  EXPECT_EQ(ReadFileText(dir.File("chart.svg")), "picture");
  EXPECT_EQ(ReadFileText(dir.File("chart.pdf")), "%PDF-page");
  // A whole chart says nothing.
  pictures.Chart = ChartExtent{200, 200, 5, 5};
  prompts.Forget();
  ExportAs("whole.svg");
  EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(ExportTest, CancelledDialogsDoNothing) {
  // No export choice is queued, which the scripted dialog treats as a cancel.
  w->Click(M::mnuFileExport);  // the dialog is cancelled
  EXPECT_TRUE(pictures.Pictures.empty());
  pictures.PrintResults.push_back(PrintResult::Cancelled());
  w->Click(M::mnuFilePrint);
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_TRUE(doc().Modified());
  EXPECT_EQ(frame.Caption, "Tarnel");
}

TEST_F(ExportTest, FailuresShowTheirBoxAndLeaveNoFile) {
  pictures.MakeFailure = "The picture is too large";
  ExportAs("big", PictureFormat::Png);
  EXPECT_FALSE(Exists("big.png"));
  // The failure stays set until it is cleared, and the next export has to get as far as saving to
  // fail for its own reason.
  pictures.MakeFailure.reset();
  ExportAs("missing/shot.svg");
  EXPECT_FALSE(Exists("missing"));
  pictures.PrintResults.push_back(PrintResult::Failed("The printer reported an error"));
  w->Click(M::mnuFilePrint);

  // One message for each command, in the order they ran. An export names the file with its added
  // extension but without its folder, so "missing/shot.svg" appears as "shot.svg".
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
    // The test's folder starts empty and every export here fails, so any entry at all is a
    // leftover.
    ADD_FAILURE() << "left behind: " << entry.path();
  }
}

TEST_F(ExportTest, ThePictureIsTheViewTheWindowShowsWithoutTheSelection) {
  // Edit Mode, A and B selected: the picture is the plan, with no selection colours, and the
  // window keeps its selection.
  w->MouseDown(kLeftButton, a->X, a->Y);
  w->MouseDown(kRightButton, b->X, b->Y);
  ASSERT_EQ(selection().ToNode, b);
  w->Click(M::mnuFilePrint);
  // Printing records its picture like an export does, so this is the printed one.
  EXPECT_EQ(pictures.Pictures.back().View, PictureView::Edit);
  EXPECT_EQ(FillOf(a), kWhite);
  EXPECT_EQ(FillOf(b), kWhite);
  ExportAs("edit.png");
  EXPECT_EQ(FillOf(a), kWhite);
  EXPECT_EQ(FillOf(b), kWhite);
  EXPECT_EQ(selection().FromNode, a);
  EXPECT_EQ(selection().ToNode, b);

  w->Click(M::mnuModeAnalyse);
  ExportAs("tree.png");
  EXPECT_EQ(pictures.Pictures.back().View, PictureView::CriticalTree);
  // Red at the start node comes from the analysis, so leaving out the selection must not remove
  // the colours of the view itself.
  EXPECT_EQ(FillOf(web().StartNode()), kRed);
  w->Click(M::mnuAnalyseGantt);
  ExportAs("chart.png");
  EXPECT_EQ(pictures.Pictures.back().View, PictureView::Gantt);
}

TEST_F(ExportTest, AStoppedAnalysisExportsTheClearedSurfaceWithoutASecondBox) {
  // Each length fits 16 bits alone, but the finish would lie at 30000 + 30000 = 60000, above
  // 32767, so the analysis stops.
  ASSERT_EQ(doc().editor().UpdateNode(a, "A", 30000), std::nullopt);
  ASSERT_EQ(doc().editor().UpdateNode(b, "B", 30000), std::nullopt);
  web().DirtyWeb = true;
  w->Click(M::mnuModeAnalyse);
  ASSERT_EQ(prompts.Texts(),
            (std::vector<std::string>{"The critical path is too long to analyse (over 32767)"}));

  ExportAs("stopped.png");
  w->Click(M::mnuFilePrint);
  // One picture from the export and one from the print.
  ASSERT_EQ(pictures.Pictures.size(), 2u);
  for (const FakePictureOutput::Drawn& d : pictures.Pictures) {
    EXPECT_EQ(d.View, PictureView::Cleared);
    // A single call means that no node, link or grid line follows the clear.
    ASSERT_EQ(d.Calls.size(), 1u);
    EXPECT_EQ(d.Calls[0].Op, "Clear");
  }
  // Still the one message from the analysis; neither command repeats it.
  EXPECT_EQ(prompts.Messages.size(), 1u);
  EXPECT_TRUE(Exists("stopped.png"));
}

}  // namespace
}  // namespace tarnel::test
