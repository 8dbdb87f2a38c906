/*
 * Drives the running program through the AppTest fixture and checks its start, its switches
 * between edit and analyse modes and between the two analysis views, its help texts and its
 * shut-down. The tests send menu clicks and mouse presses to w, then read the outcome from the
 * frame, the drawing surface, the recorded prompts and the web. The size tests share one pattern:
 * the frame's size is changed by hand, a command is clicked, and the size written back is compared
 * with an earlier one. Shut-down by Exit and by closing the window runs one test body over a table
 * of cases.
 */
#include <string>
#include <vector>

#include "AppFixture.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

TEST_F(AppTest, StartsInEditModeWithTheEmptyGridAndTheMenuForNoSelection) {
  EXPECT_EQ(frame.Caption, "Tarnel");
  EXPECT_TRUE(frame.Checked(M::mnuModeEdit));
  EXPECT_FALSE(frame.Checked(M::mnuModeAnalyse));
  EXPECT_TRUE(frame.Checked(M::mnuAnalyseCriticalTree));
  EXPECT_FALSE(frame.Checked(M::mnuAnalyseGantt));
  EXPECT_FALSE(frame.Enabled(M::mnuAnalyse));
  for (M item : {M::mnuEditAddNode, M::mnuEditClearSelection, M::mnuEditAnalyseMode}) {
    EXPECT_TRUE(frame.Enabled(item)) << MenuItemName(item);
  }
  // Edit and Delete Node need one selected node and the link commands need two, so all four start
  // disabled.
  for (M item :
       {M::mnuEditEditNode, M::mnuEditDeleteNode, M::mnuEditAddLink, M::mnuEditDeleteLink}) {
    EXPECT_FALSE(frame.Enabled(item)) << MenuItemName(item);
  }
  EXPECT_EQ(surface.Clears(), 1);  // the resize on showing drew the grid
  EXPECT_TRUE(prompts.Messages.empty());
  // Load remembered the starting size: Edit Mode gives it back.
  const float width = frame.W, height = frame.H;
  // Edit Mode is already on here, so the click has to restore the size even when the mode does not
  // change.
  frame.W += 1000;
  frame.H += 500;
  w->Click(M::mnuModeEdit);
  EXPECT_EQ(frame.W, width);
  EXPECT_EQ(frame.H, height);
}

TEST_F(AppTest, ResizesDrawOnceStartedAndTheSessionsOwnSizeChangesDrawOnce) {
  // Before Start, a resize draws nothing.
  ResizingFrame early;
  TraceSurface drawn;
  // A second session with its own frame and surface, because the fixture's session has already
  // started and drawn.
  Session s(early, drawn, prompts, locale, dir.Path.string(), dir.File("docs"), &pictures);
  early.Window = &s;
  s.Resized();
  EXPECT_EQ(drawn.Clears(), 0);
  s.Start();
  s.Resized();
  EXPECT_GT(drawn.Clears(), 0);
  // s is declared after early and so is destroyed first; clearing the pointer keeps the frame from
  // holding a dangling one.
  early.Window = nullptr;

  // Edit Mode sets the size the edit view keeps, then draws once: its own resizes draw nothing.
  w->Click(M::mnuModeAnalyse);
  const float width = frame.W;
  frame.W += 3000;
  frame.H += 2000;
  // Read after the two assignments above, so that anything they drew is left out of the
  // difference.
  const int before = surface.Clears();
  w->Click(M::mnuModeEdit);
  // If the size had not come back, the count below would say nothing about the session's own
  // resizes.
  ASSERT_EQ(frame.W, width);
  EXPECT_EQ(surface.Clears() - before, 1) << "one refresh of the empty web: the grid";
}

TEST_F(AppTest, ModeCommandsSetTicksAndMenus) {
  // The action menu's command must lead to the same state as the mode menu's. Each pass ends in
  // Edit Mode, so the second one starts from the same place as the first.
  for (M analyse : {M::mnuModeAnalyse, M::mnuEditAnalyseMode}) {
    w->Click(analyse);
    EXPECT_TRUE(frame.Checked(M::mnuModeAnalyse));
    EXPECT_FALSE(frame.Checked(M::mnuModeEdit));
    EXPECT_FALSE(frame.Enabled(M::mnuEdit));
    EXPECT_TRUE(frame.Enabled(M::mnuAnalyse));
    w->Click(M::mnuModeEdit);
    EXPECT_TRUE(frame.Checked(M::mnuModeEdit));
    EXPECT_FALSE(frame.Checked(M::mnuModeAnalyse));
    EXPECT_TRUE(frame.Enabled(M::mnuEdit));
    EXPECT_FALSE(frame.Enabled(M::mnuAnalyse));
  }
  EXPECT_TRUE(prompts.FileRequests.empty());  // an unmodified web is not saved
}

TEST_F(AppTest, CriticalPathRestoresTheSizeRecordedByGanttChart) {
  w->Click(M::mnuModeAnalyse);
  frame.W = 9000;
  frame.H = 8000;
  // The click records 9000 x 8000. The 15000 x 11000 set while the chart shows must not replace
  // it.
  w->Click(M::mnuAnalyseGantt);
  EXPECT_TRUE(frame.Checked(M::mnuAnalyseGantt));
  EXPECT_FALSE(frame.Checked(M::mnuAnalyseCriticalTree));
  frame.W = 15000;
  frame.H = 11000;
  frame.SizeLog.clear();
  w->Click(M::mnuAnalyseCriticalTree);
  // The log was cleared just before the click, so it holds only what the command wrote: the height
  // first, then the width.
  EXPECT_EQ(frame.SizeLog, (std::vector<std::string>{"H=8000", "W=9000"}));
  EXPECT_TRUE(frame.Checked(M::mnuAnalyseCriticalTree));
  EXPECT_FALSE(frame.Checked(M::mnuAnalyseGantt));
}

TEST_F(AppTest, AnalyseModeChosenAgainRecordsTheNewerSize) {
  w->Click(M::mnuModeAnalyse);
  frame.W = 12000;
  frame.H = 9500;
  // Choosing the mode that is already on is not ignored: it records 12000 x 9500, and Edit Mode
  // later gives back that size, not the 3000 x 2000 set afterwards.
  w->Click(M::mnuModeAnalyse);
  EXPECT_TRUE(frame.Checked(M::mnuModeAnalyse));
  frame.W = 3000;
  frame.H = 2000;
  frame.SizeLog.clear();
  w->Click(M::mnuModeEdit);
  EXPECT_EQ(frame.SizeLog, (std::vector<std::string>{"H=9500", "W=12000"}));
}

TEST_F(AppTest, TheViewChoiceOutlivesEditMode) {
  w->Click(M::mnuModeAnalyse);
  w->Click(M::mnuAnalyseGantt);
  w->Click(M::mnuModeEdit);
  w->Click(M::mnuModeAnalyse);
  EXPECT_TRUE(frame.Checked(M::mnuAnalyseGantt));
  EXPECT_FALSE(frame.Checked(M::mnuAnalyseCriticalTree));
}

// Cuts the text at each CR LF pair, taking lines off the front until no pair is left: "A\r\n\r\n"
// gives "A" and "". Text after the last pair fails the expectation and is not returned as a line.
std::vector<std::string> SplitCrLf(std::string text) {
  std::vector<std::string> lines;
  for (std::size_t end; (end = text.find("\r\n")) != std::string::npos;) {
    lines.push_back(text.substr(0, end));
    text.erase(0, end + 2);
  }
  EXPECT_EQ(text, "") << "text after the last line end";
  return lines;
}

TEST_F(AppTest, HelpTextsAreShownVerbatimWithTheQuestionIcon) {
  w->Click(M::mnuHelpBuilding);
  w->Click(M::mnuHelpAnalysis);
  ASSERT_EQ(prompts.Messages.size(), 2u);
  for (const auto& m : prompts.Messages) {
    EXPECT_EQ(m.Title, "");
    EXPECT_EQ(m.icon, Icon::Question);
    EXPECT_EQ(m.buttons, Buttons::OK);
    for (std::size_t i = 0; i < m.Text.size(); ++i) {
      if (m.Text[i] == '\n') {
        // The test i > 0 comes first because i is unsigned, and i - 1 at 0 would wrap to a huge
        // index.
        EXPECT_TRUE(i > 0 && m.Text[i - 1] == '\r') << "bare line feed";
      }
      if (m.Text[i] == '\r') {
        // At the last character, i + 1 equals the size, where a std::string yields a null
        // character, so a text ending in a carriage return fails here without reading out of
        // bounds.
        EXPECT_EQ(m.Text[i + 1], '\n') << "bare carriage return";
      }
    }
  }
  const auto building = SplitCrLf(prompts.Messages[0].Text);
  // An ASSERT, since the indexes up to 17 below need all 18 lines to exist.
  ASSERT_EQ(building.size(), 18u);
  EXPECT_EQ(building[0], "\t\t\t\tBUILDING WEBS");
  EXPECT_EQ(building[1], "");
  EXPECT_EQ(building[3], "Each link  has a  number, this is the Length of its 'From Node',");
  EXPECT_EQ(building[11], " - RC anywhere to bring up the action menu.");
  EXPECT_EQ(building[16],
            " - If 2 nodes are selected you can add a new link. New links start at the green "
            "node and go to the red node");
  EXPECT_EQ(building[17], "");

  const auto analysis = SplitCrLf(prompts.Messages[1].Text);
  ASSERT_EQ(analysis.size(), 16u);
  EXPECT_EQ(analysis[0], "\t\t\tANALYSING WEBS");
  EXPECT_EQ(analysis[13], " - Select 'Gantt Chart' from the Analysis menu ");
  EXPECT_EQ(analysis[15], " - Those tasks that lie on the critical path are shown in red.");
  EXPECT_EQ(web().NodeTable.Count(), 0u);
}

// ---- shut-down ----

TEST_F(AppTest, CloseDownReleasesEveryNodeAndLinkAndClosesOnce) {
  const NodePtr a = AddTask(1000, 1000, "A");
  const NodePtr b = AddTask(2000, 1000, "B");
  LinkTasks(a, b);
  std::weak_ptr<Node> weakA = a;
  std::weak_ptr<Link> weakLink = web().LinkTable.Item("A-B");
  // Without this check, a lookup that found no link would let the expired() test at the end pass
  // for the wrong reason.
  ASSERT_FALSE(weakLink.expired());
  // The selection refers to A as well, so shut-down must release that reference along with the
  // table's.
  w->MouseDown(kLeftButton, 1000, 1000);  // A selected
  w->CloseDown();
  w->CloseDown();
  EXPECT_EQ(frame.CloseCount, 1);
  EXPECT_TRUE(w->closedDown());
  EXPECT_EQ(web().NodeTable.Count(), 0u);
  EXPECT_EQ(web().LinkTable.Count(), 0u);
  EXPECT_FALSE(selection().FromNode);
  EXPECT_TRUE(weakLink.expired());
  EXPECT_EQ(weakA.use_count(), 1);  // only the test's own reference is left
}

// One way of ending the program: whether the web was changed, whether Exit or the window's close
// request is used, and the answer given. The last two fields are the expected numbers of save
// questions and file dialogs.
struct ShutdownCase {
  const char* name;
  bool modified;
  bool viaExit;
  Answer answer;
  int questions;
  int fileDialogs;
};
// GoogleTest finds this by the argument's namespace and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const ShutdownCase& c, std::ostream* os) {
  *os << c.name;
}

class ShutdownTest : public AppTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ShutdownTest, AsksAtMostOnceAndAlwaysCloses) {
  const ShutdownCase& c = GetParam();
  if (c.modified) AddTask(2000, 2000, "A");
  // Queued twice, so that a second question would also find an answer and then show up in the
  // count.
  prompts.Answers = {c.answer, c.answer};
  if (c.viaExit) {
    w->Click(M::mnuExit);
  } else {
    w->CloseRequest();
  }
  // Closing the window raises the close request again, which must ask nothing.
  w->CloseRequest();
  // Only the save question is counted; other messages do not affect the result.
  int questions = 0;
  for (const auto& m : prompts.Messages) {
    if (m.Text == "Save changes") {
      ++questions;
      EXPECT_EQ(m.Title, "");
      EXPECT_EQ(m.icon, Icon::Question);
      EXPECT_EQ(m.buttons, Buttons::YesNoCancel);
    }
  }
  EXPECT_EQ(questions, c.questions);
  EXPECT_EQ(static_cast<int>(prompts.FileRequests.size()), c.fileDialogs);
  EXPECT_EQ(frame.CloseCount, 1);
  EXPECT_TRUE(w->closedDown());
  if (c.viaExit) {
    EXPECT_FALSE(doc().Modified());
  }
}

// The last argument names each test after its case, as in ".../ExitAnsweredNo". GoogleTest
// requires these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShutdownTest,
    ::testing::Values(
        ShutdownCase{"ExitUnmodified", false, true, Answer::Yes, 0, 0},
        ShutdownCase{"ExitAnsweredNo", true, true, Answer::No, 1, 0},
        // Yes with no current file: the Save dialog, cancelled, and the program ends anyway.
        ShutdownCase{"ExitYesDialogCancelled", true, true, Answer::Yes, 1, 1},
        ShutdownCase{"CloseUnmodified", false, false, Answer::Yes, 0, 0},
        ShutdownCase{"CloseAnsweredNo", true, false, Answer::No, 1, 0},
        ShutdownCase{"CloseYesDialogCancelled", true, false, Answer::Yes, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnel::test
