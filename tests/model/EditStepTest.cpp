#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "files/WebFile.h"
#include "model/EditStep.h"

namespace tarnel::test {
namespace {

using Keys = std::vector<std::string>;

class EditStepTest : public ModelTest {
 protected:
  // Runs the operation as one recorded step.
  template <typename F>
  std::unique_ptr<EditStep> Step(F operation) {
    auto step = std::make_unique<EditStep>();
    ed.Record(step.get());
    operation();
    ed.Record(nullptr);
    return step;
  }
  std::string Bytes() const { return WriteWebDocument(web, 7410, 8265); }
};

// Refused operations, operations that change nothing and the rebuild record nothing.
TEST_F(EditStepTest, NothingChangedNothingRecorded) {
  const NodePtr a = Task("A", 2.5f, 500, 500), b = Task("B");
  Join(a, b);
  Rebuild();
  const std::string bytes = Bytes();
  const std::unique_ptr<EditStep> step = Step([&] {
    EXPECT_TRUE(ed.InsertNode(0, 0, "A", 1).has_value());
    EXPECT_TRUE(ed.InsertNode(0, 0, "St", 1).has_value());
    EXPECT_EQ(ed.AddLink(b, a, 1), LinkResult::Reverse);
    EXPECT_EQ(ed.AddLink(a, b, 1), LinkResult::Duplicate);
    EXPECT_TRUE(ed.UpdateNode(a, "B", 1).has_value());
    EXPECT_EQ(ed.UpdateNode(b, "B", 1), std::nullopt);  // the same key and length
    ed.DeleteLink(a, Task("C"));                        // no link between them
    ed.MoveNode(a, 500, 500);
    ed.MoveNode(a, 1000, 0);  // a drag that comes back
    ed.MoveNode(a, 500, 500);
    Rebuild();
  });
  EXPECT_EQ(step->Changes.size(), 1u) << "only the insertion of C";
  ASSERT_EQ(step->Changes[0].AddedNodes.size(), 1u);
  EXPECT_EQ(step->Changes[0].AddedNodes[0]->Key, "C");
  const std::unique_ptr<EditStep> none = Step([&] {
    ed.MoveNode(web.StartNode(), 0, 0);  // "St" and "Fn" are never recorded
    Rebuild();
  });
  EXPECT_TRUE(none->Empty());
  Undo(web, *step);
  EXPECT_EQ(Bytes(), bytes);
}

// A step holds what the command touched: deleting a node keeps the node and its task links
// with their places, and the flags it changed; a drag of many moves is one change.
TEST_F(EditStepTest, AStepHoldsWhatTheCommandTouched) {
  const NodePtr hub = Task("H");
  std::vector<NodePtr> others;
  for (int i = 0; i < 6; ++i) others.push_back(Task(std::to_string(i)));
  for (int i = 0; i < 6; ++i) i % 2 ? Join(hub, others[i]) : Join(others[i], hub);
  Join(others[0], others[2]);
  Rebuild();
  const std::unique_ptr<EditStep> deleted = Step([&] { ed.DeleteNode(hub); });
  ASSERT_EQ(deleted->Changes.size(), 1u);
  const EditStep::Change& c = deleted->Changes[0];
  ASSERT_EQ(c.RemovedNodes.size(), 1u);
  EXPECT_EQ(c.RemovedNodes[0].Nd, hub);
  EXPECT_EQ(c.RemovedNodes[0].Place, 0u);
  ASSERT_EQ(c.RemovedLinks.size(), 6u);  // not St-H or H-Fn, which H never had, nor 0-2
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(c.RemovedLinks[i].Place, i);
  // 1, 3 and 5 lose their only link in, 2 and 4 their only link out to a task; 0 keeps 0-2.
  Keys flagged;
  for (const EditStep::NodeChange& n : c.Nodes) flagged.push_back(n.Nd->Key);
  EXPECT_EQ(flagged, (Keys{"1", "2", "3", "4", "5"}));
  EXPECT_TRUE(c.AddedNodes.empty() && c.AddedLinks.empty() && c.Keys.empty() && c.Lengths.empty());

  Settle();
  const std::unique_ptr<EditStep> drag = Step([&] {
    for (int x = 1; x <= 20; ++x) ed.MoveNode(others[0], 500.0f * x, 500);
  });
  ASSERT_EQ(drag->Changes.size(), 1u);
  ASSERT_EQ(drag->Changes[0].Nodes.size(), 1u);
  EXPECT_EQ(drag->Changes[0].Nodes[0].Before.X, 0);
  EXPECT_EQ(drag->Changes[0].Nodes[0].After.X, 10000);
  EXPECT_FALSE(web.DirtyWeb) << "a drag marks nothing";
}

// After the rebuild that follows a step, "St" and "Fn" and their links stand at the ends of
// the tables; Undo puts every entry back in its place among the others, so the tables after
// the next rebuild are those before the step, every node's Links included.
TEST_F(EditStepTest, UndoAndRedoOfDeletingANode) {
  const NodePtr a = Task("A", 2), b = Task("B", 3.5f), c = Task("C"), d = Task("D");
  Join(a, b);
  Join(a, c);
  Join(b, d);
  Join(c, d);
  Rebuild();
  ASSERT_EQ(ed.UpdateNode(a, "A", 2.5f), std::nullopt);  // unrounded lengths on A's links
  Rebuild();
  const auto tables = [&] {
    Keys out = LinkKeys();
    for (const NodePtr& n : web.NodeTable.Items()) {
      out.push_back(n->Key + ":");
      for (const std::string& k : KeysOf(n->Links)) out.push_back(k);
    }
    return out;
  };
  const Keys before = tables(), nodesBefore = NodeKeys();
  const std::string bytes = Bytes();
  const std::unique_ptr<EditStep> step = Step([&] { ed.DeleteNode(b); });
  Rebuild();
  const Keys after = tables();
  EXPECT_EQ(NodeKeys(), (Keys{"A", "C", "D", "St", "Fn"}));
  Undo(web, *step);
  EXPECT_TRUE(web.DirtyWeb);
  EXPECT_EQ(NodeKeys(), (Keys{"A", "B", "C", "D", "St", "Fn"}))
      << "St and Fn stay for the rebuild, which puts their links right";
  EXPECT_EQ(web.LinkTable.Item("A-B")->Length, 2.5f);
  EXPECT_FALSE(b->Initiator || b->Terminator || d->Initiator);
  Rebuild();
  EXPECT_EQ(NodeKeys(), nodesBefore);
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(Bytes(), bytes);
  ExpectInvariants();
  Redo(web, *step);
  Rebuild();
  EXPECT_EQ(tables(), after);
  EXPECT_TRUE(a->Terminator == false && d->Initiator == false);
  ExpectInvariants();
}

// Deleting the last task leaves "St" and "Fn", which every rebuild keeps; undoing and redoing
// the deletion gives them back, and undoing the first insertion leaves the web as empty as it
// was.
TEST_F(EditStepTest, AWebWithoutTasksKeepsStartAndFinishAsItHadThem) {
  const std::unique_ptr<EditStep> inserted = Step([&] { Task("A"); });
  Rebuild();
  const std::unique_ptr<EditStep> deleted = Step([&] { ed.DeleteNode(N("A")); });
  Rebuild();
  EXPECT_EQ(NodeKeys(), (Keys{"St", "Fn"}));
  Undo(web, *deleted);
  Rebuild();
  EXPECT_EQ(NodeKeys(), (Keys{"A", "St", "Fn"}));
  Redo(web, *deleted);
  Rebuild();
  EXPECT_EQ(NodeKeys(), (Keys{"St", "Fn"}));
  Undo(web, *deleted);
  Undo(web, *inserted);
  EXPECT_EQ(web.NodeTable.Count(), 0u);
  EXPECT_EQ(web.LinkTable.Count(), 0u);
}

}  // namespace
}  // namespace tarnel::test
