#include <string>
#include <vector>

#include "AppFixture.h"
#include "files/WebFile.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

class UndoTest : public AppTest {
 protected:
  // What the action menu's two items say and whether they can be chosen.
  struct Items {
    std::string undo, redo;
    bool canUndo = false, canRedo = false;
    friend bool operator==(const Items&, const Items&) = default;
  };
  Items Shown() const {
    return {frame.ItemCaptions[static_cast<int>(M::mnuEditUndo)],
            frame.ItemCaptions[static_cast<int>(M::mnuEditRedo)], frame.Enabled(M::mnuEditUndo),
            frame.Enabled(M::mnuEditRedo)};
  }
  // The web as its file would hold it.
  std::string Bytes() const { return WriteWebDocument(w->document().web(), 7410, 8265); }

  void Drag(const NodePtr& n, float toX, float toY) {
    w->MouseDown(kLeftButton, n->X, n->Y);
    w->MouseMove(kLeftButton, (n->X + toX) / 2, (n->Y + toY) / 2);
    w->MouseMove(kLeftButton, toX, toY);
    w->MouseUp(kLeftButton, toX, toY);
  }
  void Undo() { w->Click(M::mnuEditUndo); }
  void Redo() { w->Click(M::mnuEditRedo); }
};

TEST_F(UndoTest, EveryKindOfStepIsUndoneAndRedoneByName) {
  EXPECT_EQ(Shown(), (Items{"Undo", "Redo", false, false}));
  std::vector<std::string> states{Bytes()};
  std::vector<std::string> names;
  const auto step = [&](const std::string& name) {
    states.push_back(Bytes());
    names.push_back(name);
    EXPECT_EQ(Shown(), (Items{"Undo " + name, "Redo", true, false})) << name;
  };
  const NodePtr a = AddTask(1000, 1000, "A", "2");
  step("Add Node");
  const NodePtr b = AddTask(3000, 1000, "B");
  step("Add Node");
  Drag(b, 4000, 2000);
  step("Move Node");
  LinkTasks(a, b);
  step("Add Link");
  w->MouseDown(kLeftButton, a->X, a->Y);
  prompts.NodeEntries.push_back({"A2", "3.5", false});
  RightPressChoosing(a->X, a->Y, M::mnuEditEditNode);
  step("Edit Node");
  w->MouseDown(kLeftButton, a->X, a->Y);
  RightPressChoosing(b->X, b->Y, M::mnuEditDeleteLink);
  step("Delete Link");
  LinkTasks(a, b);
  step("Add Link");
  w->MouseDown(kLeftButton, b->X, b->Y);
  RightPressChoosing(b->X, b->Y, M::mnuEditDeleteNode);
  step("Delete Node");

  // Back step by step to the empty grid, each state as it was; then forward again.
  for (std::size_t k = names.size(); k-- > 0;) {
    w->MouseDown(kLeftButton, a->X, a->Y);  // a selection that Undo clears
    Undo();
    EXPECT_EQ(Bytes(), states[k]) << names[k];
    EXPECT_FALSE(selection().FromNode);
    EXPECT_EQ(Shown().redo, "Redo " + names[k]);
    EXPECT_EQ(Shown().undo, k > 0 ? "Undo " + names[k - 1] : "Undo");
  }
  EXPECT_EQ(web().NodeTable.Count(), 0u);
  EXPECT_EQ(web().NodeCounter, 0);
  for (std::size_t k = 0; k < names.size(); ++k) {
    Redo();
    EXPECT_EQ(Bytes(), states[k + 1]) << names[k];
  }
  EXPECT_EQ(Shown(), (Items{"Undo Delete Node", "Redo", true, false}));

  // A new step after some undos drops the steps undone.
  Undo();
  Undo();
  AddTask(6000, 1000, "C");
  EXPECT_EQ(Shown(), (Items{"Undo Add Node", "Redo", true, false}));
  EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(UndoTest, RefusedAndCancelledCommandsAndADragBackToItsStartMakeNoStep) {
  const NodePtr a = AddTask(1000, 1000, "A");
  const NodePtr b = AddTask(3000, 1000, "B");
  LinkTasks(a, b);
  const Items before = Shown();
  prompts.NodeEntries.push_back({"", "", true});  // cancelled
  RightPressChoosing(6000, 6000, M::mnuEditAddNode);
  prompts.NodeEntries.push_back({"A", "1", false});  // a key in use
  RightPressChoosing(6000, 6000, M::mnuEditAddNode);
  LinkTasks(b, a);  // the reverse link
  w->MouseDown(kLeftButton, 1000, 1000);
  w->MouseMove(kLeftButton, 2000, 2000);
  w->MouseMove(kLeftButton, 1000, 1000);
  w->MouseUp(kLeftButton, 1000, 1000);
  AddTask(5000, 1000, "C");
  Undo();  // C
  w->MouseDown(kLeftButton, a->X, a->Y);
  prompts.NodeEntries.push_back({"A", "1", false});  // unchanged
  RightPressChoosing(a->X, a->Y, M::mnuEditEditNode);
  EXPECT_EQ(Shown(), (Items{before.undo, "Redo Add Node", true, true}));
  EXPECT_EQ(prompts.Texts().size(), 2u);  // the two refusals
}

TEST_F(UndoTest, BackAtTheSavedPointTheWebIsNotModified) {
  const NodePtr a = AddTask(1000, 1000, "A");
  prompts.Files.push_back(dir.File("plan.xml"));
  w->Click(M::mnuFileSaveAs);
  ASSERT_FALSE(doc().Modified());
  AddTask(3000, 1000, "B");
  ASSERT_TRUE(doc().Modified());
  Undo();
  EXPECT_FALSE(doc().Modified()) << "as saved";
  Undo();
  EXPECT_TRUE(doc().Modified());
  Redo();
  EXPECT_FALSE(doc().Modified());
  Redo();
  EXPECT_TRUE(doc().Modified());
  Undo();
  // Closing asks nothing at the saved point.
  w->Click(M::mnuExit);
  EXPECT_TRUE(prompts.Messages.empty());
}

// Positions are saved in the file: a drag that moved a node is a change, so Exit asks, and
// undoing it back to the saved point makes the web as saved again.
TEST_F(UndoTest, ADragIsAChangeThatExitAsksAboutUntilItIsUndone) {
  const NodePtr a = AddTask(1000, 1000, "A");
  SaveHere();
  Drag(a, 1000, 1000);  // nowhere: no step, no change
  EXPECT_FALSE(doc().Modified());
  Drag(a, 3000, 2000);
  EXPECT_TRUE(doc().Modified());
  prompts.Answers = {Answer::Cancel};
  w->Click(M::mnuExit);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Save changes"});
  ASSERT_FALSE(w->closedDown());
  Undo();
  EXPECT_FALSE(doc().Modified());
  prompts.Forget();
  w->Click(M::mnuExit);
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_TRUE(w->closedDown());
}

TEST_F(UndoTest, NewAndOpenStartAnEmptyHistory) {
  AddTask(1000, 1000, "A");
  prompts.Files.push_back(dir.File("plan.xml"));
  w->Click(M::mnuFileNew);
  EXPECT_EQ(Shown(), (Items{"Undo", "Redo", false, false}));
  AddTask(1000, 1000, "A");
  w->Click(M::mnuFileSave);
  AddTask(3000, 1000, "B");
  prompts.Answers.push_back(Answer::No);
  prompts.Files.push_back(dir.File("plan.xml"));
  w->Click(M::mnuFileOpen);
  EXPECT_EQ(Shown(), (Items{"Undo", "Redo", false, false}));
  // The just opened web is the saved point.
  AddTask(3000, 1000, "B");
  Undo();
  EXPECT_FALSE(doc().Modified());
}

TEST_F(UndoTest, InAnalyseModeTheKeysWorkAndTheRefreshShowsTheAnalysis) {
  const NodePtr a = AddTask(1000, 1000, "A", "2");
  const NodePtr b = AddTask(3000, 1000, "B", "3");
  LinkTasks(a, b);
  prompts.Files.push_back(dir.File("plan.xml"));
  w->Click(M::mnuModeAnalyse);  // saves the modified web first
  ASSERT_EQ(web().Distance(*web().FinishNode()), 5);
  Undo();  // Add Link
  EXPECT_EQ(web().Distance(*web().FinishNode()), 3) << "analysed anew";
  EXPECT_TRUE(surface.Now("DrawGrid").empty());
  bool red = false;
  for (const SurfaceCall& c : surface.Now("DrawLine")) red = red || c.ForeColor == kRed;
  EXPECT_TRUE(red) << "the critical path view";
  Redo();
  EXPECT_EQ(web().Distance(*web().FinishNode()), 5);
}

TEST_F(UndoTest, TheHistoryKeepsTheLastThousandSteps) {
  const NodePtr a = AddTask(1000, 1000, "A");
  for (int k = 0; k < 1001; ++k) Drag(a, k % 2 ? 1000 : 2000, 1000);
  int undone = 0;
  while (doc().history().CanUndo()) {
    Undo();
    ++undone;
  }
  EXPECT_EQ(undone, 1000);
  EXPECT_EQ(web().NodeTable.Count(), 3u) << "the oldest step, Add Node, is gone";
}

}  // namespace
}  // namespace tarnel::test
