#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeAnalysis.h"
#include "ModelFixture.h"

namespace tarnel::test {
namespace {

// What the analysis leaves behind: every node's InLink set to a link that arrives at it.
void MarkInLinks(Web& web) {
  for (const LinkPtr& l : web.LinkTable.Items()) {
    SetInLink(web, *l->Nd2, l.get());
    SetMarks(web, *l, true, false);
  }
}

// Weak references to every node and link of the web.
struct Held {
  std::vector<std::weak_ptr<Node>> nodes;
  std::vector<std::weak_ptr<Link>> links;
  void Take(const Web& web) {
    for (const NodePtr& n : web.NodeTable.Items()) nodes.push_back(n);
    for (const LinkPtr& l : web.LinkTable.Items()) links.push_back(l);
  }
  int Alive() const {
    int alive = 0;
    for (const auto& w : nodes) alive += !w.expired();
    for (const auto& w : links) alive += !w.expired();
    return alive;
  }
};

TEST(Node, NewNodeAndLink) {
  const Node n;
  EXPECT_EQ(n.Key, "");
  EXPECT_EQ(n.X, 0);
  EXPECT_EQ(n.Y, 0);
  EXPECT_EQ(n.Links.Count(), 0u);
  EXPECT_EQ(n.DenseIndex, -1);
  EXPECT_EQ(n.Length, 0);
  EXPECT_TRUE(n.Terminator);
  EXPECT_TRUE(n.Initiator);
  const Link l;
  EXPECT_EQ(l.Key, "");
  EXPECT_EQ(l.Nd1, nullptr);
  EXPECT_EQ(l.Nd2, nullptr);
  EXPECT_EQ(l.Length, 0);
  EXPECT_EQ(l.DenseIndex, -1);
  EXPECT_EQ(LinkKey("A-B", "C"), "A-B-C");
}

TEST(Reserved, StartAndFinishKeys) {
  EXPECT_TRUE(IsReservedKey("St"));
  EXPECT_TRUE(IsReservedKey("Fn"));
  for (const char* key : {"st", "ST", " St", "St ", "fn", "Fn-", "St-1", "S", ""})
    EXPECT_FALSE(IsReservedKey(key)) << key;
}

// Task keys that could make a task link take the key of a link of "St" or "Fn".
TEST(Reserved, TaskKeys) {
  for (const char* key : {"St", "Fn", "St-1", "Fn-1", "1-St", "1-Fn", "St-", "-Fn", "A-B-Fn"})
    EXPECT_TRUE(IsReservedTaskKey(key)) << key;
  for (const char* key : {"st", "Stop", "St1", "1St", "A-Stx", "st-1", "1-fn", "Fn 1", "", "-"})
    EXPECT_FALSE(IsReservedTaskKey(key)) << key;
}

TEST(Web, NodeCounterStopsAt32767) {
  Web web;
  web.NodeCounter = 32765;
  EXPECT_EQ(web.StepNodeCounter(), 32766);
  EXPECT_EQ(web.StepNodeCounter(), 32767);
  EXPECT_EQ(web.StepNodeCounter(), 32767);
  EXPECT_EQ(web.NodeCounter, kMaxNodeCounter);
}

TEST_F(ModelTest, NodeCleanupBreaksOnlyTheNodesOwnReferences) {
  const NodePtr a = Task("A"), b = Task("B"), c = Task("C");
  const LinkPtr ab = Join(a, b);
  const LinkPtr bc = Join(b, c);
  a->Cleanup();
  EXPECT_EQ(a->Links.Count(), 0u);
  EXPECT_EQ(web.LinkTable.Item("A-B"), ab);
  EXPECT_EQ(ab->Nd1, a);
  EXPECT_EQ(b->Links.Item("B-C"), bc);
  EXPECT_EQ(NodeKeys(), (std::vector<std::string>{"A", "B", "C"}));
  ab->Cleanup();
  EXPECT_EQ(ab->Nd1, nullptr);
  EXPECT_EQ(ab->Nd2, nullptr);
  EXPECT_EQ(ab->Key, "A-B");
}

// Web::Clear and the web's destructor free every node and link, also the ones that left the
// web earlier while an analysis result referred to them, and "St" and "Fn" of earlier rebuilds.
// A link that leaves the web is no node's InLink any more.
TEST_F(ModelTest, ClearFreesEveryNodeAndLink) {
  Held held;
  {
    const NodePtr a = Task("A"), b = Task("B"), c = Task("C"), d = Task("D");
    Join(a, b);
    Join(b, c);
    Join(c, d);
    Join(a, d);
    Rebuild();
    MarkInLinks(web);
    held.Take(web);
    ed.DeleteNode(c);     // C-D is D's InLink, B-C is C's
    ed.DeleteLink(a, b);  // B's InLink
    ed.UpdateNode(d, "E", 4);
    Rebuild();  // the old Fn has an InLink
    web.NodeTable.ForEach([&](const NodePtr& n) {
      if (web.InLink(*n)) {
        EXPECT_EQ(web.LinkTable.Item(web.InLink(*n)->Key).get(), web.InLink(*n));
      }
    });
    MarkInLinks(web);
    held.Take(web);
    state.FromNode = a;
  }
  web.NodeCounter = 9;
  web.Clear();
  EXPECT_EQ(web.NodeTable.Count(), 0u);
  EXPECT_EQ(web.LinkTable.Count(), 0u);
  EXPECT_EQ(web.NodeCounter, 9);
  state.ClearSelection();
  EXPECT_EQ(held.Alive(), 0);
}

TEST(Web, DestructorFreesEveryNodeAndLink) {
  Held held;
  {
    Web web;
    Editor ed(web);
    for (const char* k : {"1", "2", "3"}) ed.InsertNode(0, 0, k, 2);
    ed.AddLink(web.NodeTable.Item("1"), web.NodeTable.Item("2"), 2);
    ed.AddLink(web.NodeTable.Item("2"), web.NodeTable.Item("3"), 2);
    ed.AddDummyNodes(ComputeHomePositions(8265, 7410));
    MarkInLinks(web);
    held.Take(web);
  }
  EXPECT_EQ(held.Alive(), 0);
}

// A node taken out of the web is freed at once, even when an analysis left it an InLink
// (which holds the node as its Nd2).
TEST_F(ModelTest, DeletedNodeIsFreedDespiteItsInLink) {
  std::weak_ptr<Node> b;
  std::weak_ptr<Link> ab;
  {
    const NodePtr a = Task("A"), bb = Task("B");
    ab = Join(a, bb);
    SetInLink(web, *bb, ab.lock().get());
    b = bb;
    ed.DeleteNode(bb);
  }
  EXPECT_TRUE(b.expired());
  EXPECT_TRUE(ab.expired());
}

}  // namespace
}  // namespace tarnel::test
