/*
 * Drives the whole main window through scripted mouse presses, menu choices and dialogs, then
 * checks the web, the file and the recorded drawing calls. One test builds a chain, saves it and
 * opens it in a second window; the other analyses a small web and looks at the line colours.
 * Answers are queued before the press or click that uses them up.
 */
#include <string>
#include <vector>

#include "AppFixture.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

// The colours of the lines of the current picture between the two nodes, either way round.
std::vector<Colour> LineColours(const TraceSurface& s, const NodePtr& a, const NodePtr& b) {
  std::vector<Colour> out;
  for (const SurfaceCall& l : s.Now("DrawLine")) {
    // A recorded line holds its two end points in drawing order, so both orders are tried.
    const std::vector<float> ab{a->X, a->Y, b->X, b->Y};
    const std::vector<float> ba{b->X, b->Y, a->X, a->Y};
    if (l.Args == ab || l.Args == ba) out.push_back(l.ForeColor);
  }
  return out;
}

TEST_F(AppTest, BuildsAChainByMouseSavesItAndReadsItBack) {
  // Three tasks, each by a right press, "Add Node" and the proposed key.
  const float xs[] = {1000, 2500, 4000};
  const char* lengths[] = {"2", "3.5", "4"};
  for (int i = 0; i < 3; ++i) {
    const std::string key = std::to_string(i + 1);
    prompts.NodeEntries.push_back({key, lengths[i], false});
    // The press lies off the expected place: 2620, 2100 must give a node at 2500, 2000, which a
    // node put exactly under the pointer would fail.
    RightPressChoosing(xs[i] + 120, 2100, M::mnuEditAddNode);
  }
  ASSERT_EQ(web().NodeCounter, 3);
  const NodePtr n1 = web().NodeTable.Item("1");
  const NodePtr n2 = web().NodeTable.Item("2");
  const NodePtr n3 = web().NodeTable.Item("3");
  ASSERT_TRUE(n1 && n2 && n3);
  EXPECT_EQ(n2->X, 2500);
  EXPECT_EQ(n2->Y, 2000);
  LinkTasks(n1, n2);
  LinkTasks(n2, n3);
  EXPECT_TRUE(prompts.Messages.empty());
  // Only the two drawn links were asked for. The open ends of the chain are joined to "St" and
  // "Fn", and those links come after the drawn ones.
  EXPECT_EQ(Keys(web().LinkTable), (std::vector<std::string>{"1-2", "2-3", "St-1", "3-Fn"}));

  const std::string path = dir.File("chain.xml");
  prompts.Files.push_back(path);
  w->Click(M::mnuFileSave);
  EXPECT_FALSE(doc().Modified());
  EXPECT_EQ(frame.Caption, "Tarnel - chain.xml");

  // A new window reads the file back.
  ResizingFrame frame2;
  // Another size than the first window's, so the equal sizes below must come from opening the
  // file.
  frame2.W = 5000;
  frame2.H = 4000;
  FakePrompts prompts2;
  Session w2(frame2, surface, prompts2, locale, dir.Path.string(), "");
  frame2.Window = &w2;
  w2.Start();
  w2.Load();
  prompts2.Files.push_back(path);
  w2.Click(M::mnuFileOpen);
  // The frame is declared before its window and outlives it, so it must not keep the pointer.
  frame2.Window = nullptr;
  EXPECT_TRUE(prompts2.Messages.empty());
  EXPECT_EQ(frame2.W, frame.W);
  EXPECT_EQ(frame2.H, frame.H);
  Web& back = w2.document().web();
  EXPECT_EQ(Keys(back.NodeTable), (std::vector<std::string>{"1", "2", "3", "St", "Fn"}));
  EXPECT_EQ(Keys(back.LinkTable), (std::vector<std::string>{"1-2", "2-3", "St-1", "3-Fn"}));
  EXPECT_EQ(back.NodeTable.Item("2")->X, 2500);
  // The task keeps its fraction while the link made from it carries a whole length.
  EXPECT_EQ(back.NodeTable.Item("2")->Length, 3.5f);
  EXPECT_EQ(back.LinkTable.Item("2-3")->Length, 4);  // 3.5 rounded half to even
  EXPECT_EQ(back.LinkTable.Item("3-Fn")->Length, 4);
  EXPECT_EQ(back.NodeCounter, 3);
  EXPECT_FALSE(w2.document().Modified());
  EXPECT_EQ(frame2.Caption, "Tarnel - chain.xml");
}

TEST_F(AppTest, AnalyseModeAnalysesTheWebAndDrawsTheCriticalPath) {
  const NodePtr a = AddTask(1000, 1000, "A", "2");
  const NodePtr b = AddTask(2000, 1000, "B", "5");
  const NodePtr c = AddTask(1000, 2000, "C", "1");  // a short task of its own
  LinkTasks(a, b);
  prompts.Files.push_back(dir.File("web.xml"));
  w->Click(M::mnuModeAnalyse);
  EXPECT_TRUE(prompts.Messages.empty());
  const NodePtr st = web().StartNode();
  const NodePtr fn = web().FinishNode();
  ASSERT_TRUE(st && fn);
  EXPECT_EQ(web().Distance(*b), 2);
  // A takes 2 and B takes 5, so the finish lies at 7. The way through C arrives at only 1, which
  // leaves C-Fn outside the tree.
  EXPECT_EQ(web().Distance(*fn), 7);
  EXPECT_TRUE(web().Critical(*web().LinkTable.Item("A-B")));
  EXPECT_FALSE(web().InTree(*web().LinkTable.Item("C-Fn")));

  // The critical path view: red critical path, blue tree, black the rest; no grid.
  EXPECT_EQ(LineColours(surface, st, a), (std::vector<Colour>{kRed}));
  EXPECT_EQ(LineColours(surface, a, b), (std::vector<Colour>{kRed}));
  EXPECT_EQ(LineColours(surface, b, fn), (std::vector<Colour>{kRed}));
  EXPECT_EQ(LineColours(surface, st, c), (std::vector<Colour>{kBlue}));
  EXPECT_EQ(LineColours(surface, c, fn), (std::vector<Colour>{kBlack}));
  // One line for each of the five links; a grid would add more.
  EXPECT_EQ(surface.Now("DrawLine").size(), 5u);
  EXPECT_EQ(surface.NodeFillAt(st->X, st->Y), kRed);
  EXPECT_EQ(surface.NodeFillAt(a->X, a->Y), kWhite);

  // The Gantt chart draws another picture from the same analysis.
  w->Click(M::mnuAnalyseGantt);
  EXPECT_TRUE(LineColours(surface, a, b).empty());
  EXPECT_EQ(web().Distance(*fn), 7);
}

}  // namespace
}  // namespace tarnel::test
