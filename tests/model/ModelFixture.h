#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/Editor.h"
#include "model/Web.h"
#include "model/WindowState.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"

namespace tarnel::test {

// The keys of a table's items in insertion order.
template <typename T>
std::vector<std::string> KeysOf(const KeyedTable<T>& table) {
  std::vector<std::string> keys;
  for (const auto& item : table.Items()) keys.push_back(item->Key);
  return keys;
}

// The first broken invariant of the web and the selection, or "" when all hold: every node
// filed under its own key; every link in LinkTable and in its From node's Links under its
// current key and nowhere else; both ends in NodeTable; no reverse pair and no loop;
// Initiator = no link in from a task, Terminator = no link out to a task; "St" and "Fn" both
// or neither, with both flags false; the selection holds only nodes of NodeTable.
std::string WebInvariantViolation(const Web& web, const WindowState& state);

// A web with its window state, scripted prompts and a frame, and the editor over them.
struct ModelWorld {
  Web web;
  WindowState state;
  FakePrompts prompts;
  FakeFrame frame;
  Editor ed{web, state, prompts, frame};
};

class ModelTest : public ::testing::Test, protected ModelWorld {
 protected:
  // Inserts a task (no message expected) and returns it.
  NodePtr Task(const std::string& key, float length = 1, float x = 0, float y = 0);
  // Adds the link From -> To through AddLink with the From node's length rounded, as the Add
  // Link command does; expects it to be made.
  LinkPtr Join(const NodePtr& from, const NodePtr& to);
  NodePtr N(const std::string& key) const { return web.NodeTable.Item(key); }
  std::vector<std::string> NodeKeys() const { return KeysOf(web.NodeTable); }
  std::vector<std::string> LinkKeys() const { return KeysOf(web.LinkTable); }
  // Clears WebModified, DirtyWeb and the message log, so a test sees only what follows.
  void Settle();
  void ExpectInvariants() const { EXPECT_EQ(WebInvariantViolation(web, state), ""); }
};

}  // namespace tarnel::test
