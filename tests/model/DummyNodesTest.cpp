/*
 * Checks how a rebuild frames the tasks with "St" and "Fn": a link from "St" to a task that no
 * task links into, and one to "Fn" from a task that links to no other. The tests fill the web
 * through the fixture, call Rebuild and compare the tables in order, since later operations and
 * saved files depend on that order. Frame size, selection and DirtyWeb belong to the fixture's
 * shared state, so tests that check DirtyWeb call Settle first.
 */
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeAnalysis.h"
#include "ModelFixture.h"
#include "model/Grid.h"

namespace tarnel::test {
namespace {

using Keys = std::vector<std::string>;

// Every link as key and length, in LinkTable's order.
std::vector<std::pair<std::string, float>> LinksWithLengths(const Web& web) {
  std::vector<std::pair<std::string, float>> out;
  for (const LinkPtr& l : web.LinkTable.Items()) out.emplace_back(l->Key, l->Length);
  return out;
}

TEST_F(ModelTest, RebuildOfASingleTask) {
  const NodePtr a = Task("A", 3);
  Settle();
  Rebuild();
  EXPECT_EQ(NodeKeys(), (Keys{"A", "St", "Fn"}));
  // The link from "St" takes no time; the one to "Fn" carries the task's own length, here 3.
  EXPECT_EQ(LinksWithLengths(web),
            (std::vector<std::pair<std::string, float>>{{"St-A", 0}, {"A-Fn", 3}}));
  EXPECT_EQ(KeysOf(web.StartNode()->Links), Keys{"St-A"});
  EXPECT_EQ(KeysOf(a->Links), Keys{"A-Fn"});
  // The flags count links between tasks only, so A keeps both although it now has a link in from
  // "St" and one out to "Fn".
  EXPECT_TRUE(a->Initiator && a->Terminator);
  for (const NodePtr& d : {web.StartNode(), web.FinishNode()}) {
    EXPECT_FALSE(d->Initiator || d->Terminator) << d->Key;
    EXPECT_EQ(d->Length, 0);
  }
  EXPECT_FALSE(web.DirtyWeb);
  EXPECT_TRUE(prompts.Messages.empty());
  ExpectInvariants();
}

TEST_F(ModelTest, RebuildLinksOnlyTheEndsOfAChainWithRoundedLengths) {
  const NodePtr a = Task("A", 2), b = Task("B", 5);
  Join(a, b);
  Task("H", 2.5f);
  Task("J", 3.5f);
  Rebuild();
  // Halves round to the even number: 2.5 gives 2 and 3.5 gives 4. A has a link out and B a link
  // in, so neither A-Fn nor St-B appears. New links follow A-B task by task, the "St" link before
  // the "Fn" link.
  EXPECT_EQ(LinksWithLengths(web), (std::vector<std::pair<std::string, float>>{{"A-B", 2},
                                                                               {"St-A", 0},
                                                                               {"B-Fn", 5},
                                                                               {"St-H", 0},
                                                                               {"H-Fn", 2},
                                                                               {"St-J", 0},
                                                                               {"J-Fn", 4}}));
  ExpectInvariants();
}

TEST_F(ModelTest, SecondRebuildGivesTheSameTables) {
  const NodePtr a = Task("A", 2, 1000, 500), b = Task("B", 2.5f), c = Task("C", 1);
  Join(a, b);
  Join(c, b);
  Rebuild();
  // Copies values and keys, not pointers, so a later rebuild cannot alter the picture it is
  // compared with.
  const auto picture = [&] {
    std::vector<std::tuple<std::string, float, float, float, bool, bool, Keys>> nodes;
    for (const NodePtr& n : web.NodeTable.Items())
      nodes.emplace_back(n->Key, n->X, n->Y, n->Length, n->Initiator, n->Terminator,
                         KeysOf(n->Links));
    return std::make_pair(nodes, LinksWithLengths(web));
  };
  const auto first = picture();
  // Weak pointers, so that the test itself does not keep alive what Clear has to release.
  const std::weak_ptr<Node> start = web.StartNode();
  SetInLink(web, *web.FinishNode(), web.LinkTable.Item("B-Fn").get());  // as an analysis leaves it
  const std::weak_ptr<Node> finish = web.FinishNode();
  const std::weak_ptr<Link> link = web.LinkTable.Item("B-Fn");
  Rebuild();
  EXPECT_EQ(picture(), first);
  EXPECT_EQ(start.lock(), web.StartNode()) << "kept, with the links that stay";
  EXPECT_EQ(link.lock(), web.LinkTable.Item("B-Fn"));
  ExpectInvariants();
  web.Clear();
  EXPECT_TRUE(start.expired());
  EXPECT_TRUE(finish.expired());
  // The test still holds b, whose Links listed B-Fn, so Clear must empty the nodes' own lists as
  // well as the tables.
  EXPECT_TRUE(link.expired());
}

TEST_F(ModelTest, RebuildClearsTheSelectionOnlyWhenItReplacesDummyNodes) {
  const NodePtr a = Task("A"), b = Task("B");
  state.FromNode = a;
  state.ToNode = b;
  Rebuild();
  EXPECT_EQ(state.FromNode, a) << "no St and Fn before: nothing deleted";
  EXPECT_EQ(state.ToNode, b);
  Settle();
  // This time "St" and "Fn" are there from the first rebuild, so the selection is emptied, yet
  // DirtyWeb stays false.
  Rebuild();
  EXPECT_EQ(state.FromNode, nullptr);
  EXPECT_EQ(state.ToNode, nullptr);
  EXPECT_FALSE(web.DirtyWeb);
}

TEST_F(ModelTest, DummyNodesStandAtTheHomePositionsOfTheFrame) {
  struct Case {
    float w, h;
    Point st, fn;
  } const cases[] = {
      {1000, 1000, {500, 0}, {500, 0}},
      {3250, 2500, {500, 1000}, {2500, 1000}},
      {8265, 7410, {500, 3500}, {8000, 3500}},
  };
  Task("A");
  // One web serves all sizes, so from the second case on the positions must follow a changed
  // frame. In the smallest frame both nodes share (500, 0).
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    frame.W = c.w;
    frame.H = c.h;
    Rebuild();
    EXPECT_EQ(web.StartNode()->X, c.st.X);
    EXPECT_EQ(web.StartNode()->Y, c.st.Y);
    EXPECT_EQ(web.FinishNode()->X, c.fn.X);
    EXPECT_EQ(web.FinishNode()->Y, c.fn.Y);
  }
}

// Hand-built web files and the node dialog can hold any length; one beyond 32 bits stays at
// the range's end, as the Add Link command and the reader make it, so that it is too long for
// the analysis instead of taking no time.
TEST_F(ModelTest, RebuildOfATaskWithAHugeLength) {
  Task("A", 3e38f);
  Task("B", -3e9f);
  Rebuild();
  // A float cannot hold 2147483647 exactly; the literal becomes 2147483648, and the comparison is
  // with that value.
  EXPECT_EQ(web.LinkTable.Item("A-Fn")->Length, 2147483647.0f);
  EXPECT_EQ(web.LinkTable.Item("B-Fn")->Length, -2147483648.0f);
  ExpectInvariants();
}

// The largest web: 32,765 tasks and the two dummy nodes fill NodeTable's 32,767 entries, and
// "St" links to every task.
TEST_F(ModelTest, RebuildOfTheLargestWeb) {
  const int kTasks = kMaxNodeCounter - 2;
  for (int i = 1; i <= kTasks; ++i) ed.InsertNode(0, 0, std::to_string(i), 1);
  Rebuild();
  // The second rebuild starts with NodeTable already full, so it must manage without room for a
  // further entry.
  Rebuild();
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_EQ(web.NodeTable.Count(), 32767u);
  // No task is linked to another, so each gets two links: 65,530 in all, well past the limit on
  // nodes.
  EXPECT_EQ(web.LinkTable.Count(), 2u * kTasks);
  EXPECT_EQ(web.StartNode()->Links.Count(), static_cast<std::size_t>(kTasks));
  EXPECT_EQ(web.LinkTable.Items()[0]->Key, "St-1");
  EXPECT_EQ(web.LinkTable.Items().back()->Key, "32765-Fn");
}

}  // namespace
}  // namespace tarnel::test
