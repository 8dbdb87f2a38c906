#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Selection.h"
#include "model/Editor.h"
#include "model/Web.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"
#include "support/WebWorld.h"

namespace tarnel::test {

// The first broken invariant of the web and the selection, or "" when all hold: every node
// filed under its own key; every link in LinkTable and in its From node's Links under its
// current key and nowhere else; both ends in NodeTable; no reverse pair and no loop;
// Initiator = no link in from a task, Terminator = no link out to a task; "St" and "Fn" both
// or neither, with both flags false; the selection holds only nodes of NodeTable.
std::string WebInvariantViolation(const Web& web, const Selection& state);

using ModelWorld = WebWorld;

class ModelTest : public ::testing::Test, protected WebWorld {
 protected:
  // Clears DirtyWeb and the message log, so a test sees only what follows.
  void Settle();
  void ExpectInvariants() const { EXPECT_EQ(WebInvariantViolation(web, state), ""); }
};

}  // namespace tarnel::test
