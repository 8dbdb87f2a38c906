/*
 * Builds webs through the editor, so that a refused insertion or link shows up as a test failure.
 */
#include "support/WebWorld.h"

#include <gtest/gtest.h>

#include "model/Grid.h"
#include "model/Numbers.h"

namespace tarnel::test {

NodePtr WebWorld::Task(const std::string& key, float length, float x, float y) {
  EXPECT_EQ(ed.InsertNode(x, y, key, length), std::nullopt) << key;
  return N(key);
}

LinkPtr WebWorld::Join(const NodePtr& from, const NodePtr& to) {
  // The lines below read through both pointers, so a missing node has to end here, with a failure
  // and a null link.
  if (!from || !to) {
    ADD_FAILURE() << "Join of a node that is not in the web";
    return nullptr;
  }
  EXPECT_EQ(ed.AddLink(from, to, LinkLengthOf(from->Length)), LinkResult::Added)
      << from->Key << "-" << to->Key;
  return L(from->Key, to->Key);
}

bool WebWorld::Rebuild() {
  const bool replaced = ed.AddDummyNodes(ComputeHomePositions(frame.Width(), frame.Height()));
  if (replaced) state.ClearSelection();
  return replaced;
}

}  // namespace tarnel::test
