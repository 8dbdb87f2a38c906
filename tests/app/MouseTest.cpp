#include <string>
#include <vector>

#include "AppFixture.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

// Three tasks on the grid, "St" and "Fn" built, nothing selected, nothing left to rebuild.
class MouseTest : public AppTest {
 protected:
  NodePtr A, B, N;

  void SetUp() override {
    AppTest::SetUp();
    A = AddTask(1000, 1000, "A", "2.5");
    B = AddTask(2000, 1000, "B");
    N = AddTask(3000, 1000, "N");
    ASSERT_TRUE(A && B && N);
    ASSERT_TRUE(web().StartNode());
    ASSERT_FALSE(web().DirtyWeb);
    prompts.Forget();
  }

  NodePtr ByName(const std::string& name) {
    if (name == "St") return web().StartNode();
    if (name == "Fn") return web().FinishNode();
    return name.empty() ? nullptr : web().NodeTable.Item(name);
  }

  // How many pictures a plain refresh draws now.
  int RefreshClears() {
    const int before = surface.Clears();
    w->RefreshDisplay();
    return surface.Clears() - before;
  }
};

struct PressCase {
  const char* name;
  const char* from;  // selection before: "" for none
  const char* to;
  int button;
  const char* target;  // node pressed on, "" for empty ground
  const char* wantFrom;
  const char* wantTo;
  int drawnBeforeRefresh;  // the edit view drawn directly by the selection change
};
void PrintTo(const PressCase& c, std::ostream* os) {
  *os << c.name;
}

class PressTest : public MouseTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressTest, ChangesTheSelectionAsTheTableSays) {
  const PressCase& c = GetParam();
  selection().FromNode = ByName(c.from);
  selection().ToNode = ByName(c.to);
  const int refresh = RefreshClears();
  const int before = surface.Clears();
  const NodePtr target = ByName(c.target);
  // Off the node's grid point but inside the cell that snaps to it; ground is (5000, 5000).
  const float x = target ? target->X + 180 : 5000;
  const float y = target ? target->Y - 240 : 5000;
  w->MouseDown(c.button, x, y);
  EXPECT_EQ(selection().FromNode, ByName(c.wantFrom));
  EXPECT_EQ(selection().ToNode, ByName(c.wantTo));
  EXPECT_EQ(surface.Clears() - before - refresh, c.drawnBeforeRefresh);
  EXPECT_EQ(prompts.ActionMenuShown, c.button == kRightButton ? 1 : 0);
}

constexpr int L = kLeftButton, R = kRightButton, Mid = kMiddleButton;

INSTANTIATE_TEST_SUITE_P(
    Table, PressTest,
    ::testing::Values(PressCase{"NoneLeftHit", "", "", L, "A", "A", "", 1},
                      PressCase{"NoneLeftGround", "", "", L, "", "", "", 0},
                      PressCase{"NoneRightOnNodeSelectsNothing", "", "", R, "A", "", "", 0},
                      PressCase{"GreenLeftSame", "A", "", L, "A", "A", "", 0},
                      PressCase{"GreenLeftOther", "A", "", L, "N", "N", "", 1},
                      PressCase{"GreenLeftGround", "A", "", L, "", "", "", 0},
                      PressCase{"GreenRightSame", "A", "", R, "A", "A", "", 0},
                      PressCase{"GreenRightOther", "A", "", R, "N", "A", "N", 1},
                      PressCase{"GreenRightGround", "A", "", R, "", "", "", 0},
                      PressCase{"BothLeftGreen", "A", "B", L, "A", "A", "B", 0},
                      PressCase{"BothLeftOther", "A", "B", L, "N", "N", "B", 1},
                      PressCase{"BothLeftRedMakesBoth", "A", "B", L, "B", "B", "B", 1},
                      PressCase{"BothLeftGround", "A", "B", L, "", "", "", 0},
                      PressCase{"BothRightGreen", "A", "B", R, "A", "A", "B", 0},
                      PressCase{"BothRightOther", "A", "B", R, "N", "A", "N", 1},
                      PressCase{"BothRightGround", "A", "B", R, "", "", "", 0},
                      PressCase{"MiddleSelectsLikeLeft", "A", "", Mid, "N", "N", "", 1},
                      PressCase{"MiddleGround", "A", "", Mid, "", "", "", 0},
                      PressCase{"LeftOnStartIsGround", "A", "", L, "St", "", "", 0},
                      PressCase{"RightOnFinishIsGround", "A", "", R, "Fn", "", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseTest, SelectionSetsTheActionMenu) {
  auto enabled = [&] {
    std::vector<MenuItem> out;
    for (M item : {M::mnuEditAddNode, M::mnuEditEditNode, M::mnuEditDeleteNode, M::mnuEditAddLink,
                   M::mnuEditDeleteLink}) {
      if (frame.Enabled(item)) out.push_back(item);
    }
    return out;
  };
  w->MouseDown(kLeftButton, A->X, A->Y);
  EXPECT_EQ(enabled(), (std::vector<MenuItem>{M::mnuEditEditNode, M::mnuEditDeleteNode}));
  w->MouseDown(kRightButton, B->X, B->Y);
  EXPECT_EQ(enabled(), (std::vector<MenuItem>{M::mnuEditAddLink, M::mnuEditDeleteLink}));
  // The red node pressed with the left button: one node at both ends, still two selected.
  w->MouseDown(kLeftButton, B->X, B->Y);
  EXPECT_EQ(selection().FromNode, B);
  EXPECT_EQ(selection().ToNode, B);
  EXPECT_EQ(enabled(), (std::vector<MenuItem>{M::mnuEditAddLink, M::mnuEditDeleteLink}));
  EXPECT_EQ(surface.NodeFillAt(B->X, B->Y), kGreen);
  w->MouseDown(kLeftButton, 6000, 6000);
  EXPECT_EQ(enabled(), (std::vector<MenuItem>{M::mnuEditAddNode}));
  EXPECT_TRUE(frame.Enabled(M::mnuEditClearSelection));
  EXPECT_TRUE(frame.Enabled(M::mnuEditAnalyseMode));
}

TEST_F(MouseTest, TwoNodesOnOnePointSelectTheOlder) {
  // Drag B onto A's grid point: the drag does not look whether it is taken.
  w->MouseDown(kLeftButton, B->X, B->Y);
  w->MouseMove(kLeftButton, A->X, A->Y);
  ASSERT_EQ(B->X, A->X);
  w->MouseDown(kLeftButton, 6000, 6000);
  w->MouseDown(kLeftButton, A->X, A->Y);
  EXPECT_EQ(selection().FromNode, A);
}

TEST_F(MouseTest, DragRedrawsOncePerGridStepAndMarksNothing) {
  SaveHere();
  w->MouseDown(kLeftButton, A->X, A->Y);
  w->MouseDown(kRightButton, B->X, B->Y);  // A green, B red
  ASSERT_EQ(selection().ToNode, B);
  const int before = surface.Clears();
  w->MouseMove(kLeftButton, 1100, 1240);  // same cell
  EXPECT_EQ(surface.Clears(), before);
  w->MouseMove(kLeftButton, 1400, 1260);  // next grid point: (1500, 1500)
  EXPECT_EQ(surface.Clears(), before + 1);
  EXPECT_EQ(A->X, 1500);
  EXPECT_EQ(A->Y, 1500);
  EXPECT_EQ(surface.NodeFillAt(1500, 1500), kGreen);
  EXPECT_EQ(surface.NodeFillAt(B->X, B->Y), kWhite);  // the red node shows white
  w->MouseMove(kLeftButton, 1600, 1400);              // still (1500, 1500)
  w->MouseMove(kLeftButton | kRightButton, 4000, 4000);
  w->MouseMove(kMiddleButton, 4000, 4000);
  w->MouseMove(0, 4000, 4000);
  EXPECT_EQ(surface.Clears(), before + 1);
  EXPECT_EQ(A->X, 1500);
  w->MouseMove(kLeftButton, 40000, -40000);  // far out: the grid reaches that far
  EXPECT_EQ(A->X, 40000);
  EXPECT_EQ(A->Y, -40000);
  w->MouseMove(kLeftButton, 1e9f, -1e9f);  // beyond the grid: held at its edge
  EXPECT_EQ(A->X, kGridLimit);
  EXPECT_EQ(A->Y, -kGridLimit);
  EXPECT_FALSE(doc().Modified());
  EXPECT_FALSE(web().DirtyWeb);
  EXPECT_EQ(selection().ToNode, B);
}

// The drag draws the edit view; its release puts back the view on show: the analysed view in
// Analyse Mode, while in Edit Mode it draws nothing more.
TEST_F(MouseTest, TheReleaseOfADragRefreshesTheAnalysedView) {
  for (const bool analyse : {false, true}) {
    SCOPED_TRACE(analyse ? "Analyse Mode" : "Edit Mode");
    w->Click(analyse ? M::mnuModeAnalyse : M::mnuModeEdit);
    w->MouseDown(kLeftButton, A->X, A->Y);
    w->MouseMove(kLeftButton, A->X + 500, A->Y);
    const auto grid = [&] {
      for (const SurfaceCall& c : surface.Now("DrawLine")) {
        if (c.ForeColor == kAppWorkspace) return true;
      }
      return false;
    };
    ASSERT_TRUE(grid()) << "the drag draws the edit view";
    const int before = surface.Clears();
    w->MouseUp(kLeftButton, A->X, A->Y);
    EXPECT_EQ(surface.Clears(), before + (analyse ? 1 : 0));
    EXPECT_EQ(grid(), !analyse);
  }
}

TEST_F(MouseTest, MovingWithoutASelectionDoesNothing) {
  const int before = surface.Clears();
  w->MouseMove(kLeftButton, 4000, 4000);
  EXPECT_EQ(surface.Clears(), before);
}

TEST_F(MouseTest, AddLinkUsesTheRoundedLengthAndClearsTheSelection) {
  LinkTasks(A, B);  // A has length 2.5
  const LinkPtr ab = web().LinkTable.Item("A-B");
  ASSERT_TRUE(ab);
  EXPECT_EQ(ab->Length, 2);
  EXPECT_FALSE(selection().FromNode);
  EXPECT_FALSE(selection().ToNode);
  EXPECT_TRUE(prompts.Messages.empty());
  // A length beyond the 32-bit range is held at its end.
  N->Length = -1e10f;
  LinkTasks(N, B);
  EXPECT_EQ(web().LinkTable.Item("N-B")->Length, -2147483648.0f);
}

// Every command that clears the selection brings the action menu in line with it, so that the
// next right press on an empty grid point offers Add Node.
TEST_F(MouseTest, ACommandThatClearsTheSelectionBringsTheMenuInLine) {
  for (const M item :
       {M::mnuEditAddLink, M::mnuEditDeleteLink, M::mnuEditDeleteNode, M::mnuEditClearSelection}) {
    SCOPED_TRACE(MenuItemName(item));
    w->MouseDown(kLeftButton, A->X, A->Y);
    if (item == M::mnuEditDeleteNode) {
      RightPressChoosing(A->X, A->Y, item);
    } else {
      RightPressChoosing(B->X, B->Y, item);
    }
    EXPECT_FALSE(selection().FromNode);
    EXPECT_TRUE(frame.Enabled(M::mnuEditAddNode));
    for (const M other :
         {M::mnuEditEditNode, M::mnuEditDeleteNode, M::mnuEditAddLink, M::mnuEditDeleteLink}) {
      EXPECT_FALSE(frame.Enabled(other)) << MenuItemName(other);
    }
    if (item == M::mnuEditDeleteNode) A = AddTask(1000, 1000, "A2");
  }
}

TEST_F(MouseTest, CommandsWithoutTheirSelectionDoNothing) {
  const auto links = Keys(web().LinkTable);
  const std::size_t nodes = web().NodeTable.Count();
  for (M item :
       {M::mnuEditAddLink, M::mnuEditEditNode, M::mnuEditDeleteNode, M::mnuEditDeleteLink}) {
    RightPressChoosing(6000, 6000, item);
  }
  EXPECT_EQ(Keys(web().LinkTable), links);
  EXPECT_EQ(web().NodeTable.Count(), nodes);
  EXPECT_TRUE(prompts.NodeRequests.empty());
  EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(MouseTest, RightPressOnGroundWithASelectionOffersAddNodeThere) {
  w->MouseDown(kLeftButton, A->X, A->Y);
  prompts.NodeEntries.push_back({"D", "1", false});
  RightPressChoosing(4130, 2240, M::mnuEditAddNode);
  const NodePtr d = web().NodeTable.Item("D");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->X, 4000);
  EXPECT_EQ(d->Y, 2000);
  EXPECT_TRUE(frame.Enabled(M::mnuEditAddNode));
  // A press far out adds the node there; one beyond the grid's range is held at its edge.
  prompts.NodeEntries.push_back({"Far", "1", false});
  RightPressChoosing(66130, -40100, M::mnuEditAddNode);
  const NodePtr far = web().NodeTable.Item("Far");
  ASSERT_TRUE(far);
  EXPECT_EQ(far->X, 66000);
  EXPECT_EQ(far->Y, -40000);
  w->MouseDown(kLeftButton, 66100, -40100);  // and a press there finds it
  EXPECT_EQ(selection().FromNode, far);
  w->MouseDown(kLeftButton, 0, 0);
  prompts.NodeEntries.push_back({"Farther", "1", false});
  RightPressChoosing(1e9f, -1e9f, M::mnuEditAddNode);
  const NodePtr farther = web().NodeTable.Item("Farther");
  ASSERT_TRUE(farther);
  EXPECT_EQ(farther->X, kGridLimit);
  EXPECT_EQ(farther->Y, -kGridLimit);
}

TEST_F(MouseTest, AnalyseModeRightPressOpensNoMenuButSelectsAndRedraws) {
  w->MouseDown(kLeftButton, A->X, A->Y);
  w->Click(M::mnuModeAnalyse);
  const int before = surface.Clears();
  w->MouseDown(kRightButton, B->X, B->Y);
  EXPECT_EQ(prompts.ActionMenuShown, 0);
  EXPECT_EQ(selection().ToNode, B);
  EXPECT_GT(surface.Clears(), before + 1);  // the edit view, then the refresh
}

TEST_F(MouseTest, ActionMenuAnalyseModeRunsTheModeCommand) {
  const float width = frame.W;
  RightPressChoosing(6000, 6000, M::mnuEditAnalyseMode);
  EXPECT_TRUE(frame.Checked(M::mnuModeAnalyse));
  EXPECT_FALSE(frame.Enabled(M::mnuEdit));
  // The web was modified: saved without a question, here through the Save dialog.
  EXPECT_EQ(prompts.FileRequests.size(), 1u);
  EXPECT_TRUE(prompts.Messages.empty());
  // It remembered the window's size for Edit Mode.
  frame.W += 1000;
  w->Click(M::mnuModeEdit);
  EXPECT_EQ(frame.W, width);
}

TEST_F(MouseTest, DeleteNodeFromTheMenu) {
  w->MouseDown(kLeftButton, B->X, B->Y);
  RightPressChoosing(B->X, B->Y, M::mnuEditDeleteNode);
  EXPECT_FALSE(web().NodeTable.Exists("B"));
  EXPECT_FALSE(selection().FromNode);
}

TEST_F(MouseTest, DeleteLinkAndClearSelectionFromTheMenu) {
  LinkTasks(A, B);
  w->MouseDown(kLeftButton, B->X, B->Y);
  RightPressChoosing(A->X, A->Y, M::mnuEditDeleteLink);  // either direction
  EXPECT_FALSE(web().LinkTable.Exists("A-B"));
  w->MouseDown(kLeftButton, A->X, A->Y);
  RightPressChoosing(A->X, A->Y, M::mnuEditClearSelection);
  EXPECT_FALSE(selection().FromNode);
}

// The commands clear the selection themselves, before any refresh; without the nodes they
// need they do nothing, the selection included.
TEST_F(MouseTest, DeleteCommandsClearTheSelectionThemselves) {
  LinkTasks(A, B);
  selection().FromNode = A;
  w->Click(M::mnuEditDeleteLink);  // no ToNode: nothing happens
  EXPECT_EQ(selection().FromNode, A);
  EXPECT_TRUE(web().LinkTable.Exists("A-B"));
  selection().ToNode = B;
  w->Click(M::mnuEditDeleteLink);
  EXPECT_FALSE(web().LinkTable.Exists("A-B"));
  EXPECT_FALSE(selection().FromNode || selection().ToNode);
  selection().FromNode = B;
  w->Click(M::mnuEditDeleteNode);
  EXPECT_FALSE(web().NodeTable.Exists("B"));
  EXPECT_FALSE(selection().FromNode);
}

// A node off the grid, as a file may place it: the snapped press point hits within 160 twips.
class HitRadiusTest : public AppTest {};

TEST_F(HitRadiusTest, OffGridNodeIsHitWithin160Twips) {
  const std::string path = dir.File("offgrid.xml");
  WriteFileText(path,
                "<Web Height=\"7410\" Width=\"8265\">"
                "<Node><Key>In</Key><X>1096</X><Y>1128</Y><Length>1</Length></Node>"
                "<Node><Key>Out</Key><X>3096</X><Y>1129</Y><Length>1</Length></Node>"
                "</Web>");
  prompts.Files.push_back(path);
  w->Click(M::mnuFileOpen);
  ASSERT_EQ(web().NodeTable.Count(), 4u);
  w->MouseDown(kLeftButton, 1000, 1000);  // 96, 128 away: exactly 160
  EXPECT_EQ(selection().FromNode, web().NodeTable.Item("In"));
  w->MouseDown(kLeftButton, 3000, 1000);  // 96, 129 away: beyond
  EXPECT_FALSE(selection().FromNode);
}

}  // namespace
}  // namespace tarnel::test
