#pragma once

#include <string>
#include <vector>

#include "app/Selection.h"
#include "model/Editor.h"
#include "model/KeyedTable.h"
#include "model/Web.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"

namespace tarnel::test {

// The keys of a table's items in insertion order.
template <typename T>
std::vector<std::string> KeysOf(const KeyedTable<T>& table) {
  std::vector<std::string> keys;
  table.ForEach([&](const auto& item) { keys.push_back(item->Key); });
  return keys;
}

// A web with its window state, scripted prompts, a frame and the editor over them, and the
// helpers that build a web the way the commands do. The base of every layer's test fixture.
struct WebWorld {
  Web web;
  Selection state;
  FakePrompts prompts;
  FakeFrame frame;
  Editor ed{web};

  // Rebuilds "St" and "Fn" at the frame's home positions, as a refresh does (the selection
  // cleared when old ones went); true when old ones were replaced.
  bool Rebuild();

  // Inserts a task, expecting it to be added without a message, and returns it.
  NodePtr Task(const std::string& key, float length = 1, float x = 0, float y = 0);
  // Adds the link From -> To with the From node's length rounded half to even, as the Add
  // Link command makes it; expects it to be made.
  LinkPtr Join(const NodePtr& from, const NodePtr& to);
  LinkPtr Join(const std::string& from, const std::string& to) { return Join(N(from), N(to)); }

  NodePtr N(const std::string& key) const { return web.NodeTable.Item(key); }
  LinkPtr L(const std::string& from, const std::string& to) const {
    return web.LinkTable.Item(LinkKey(from, to));
  }
  std::vector<std::string> NodeKeys() const { return KeysOf(web.NodeTable); }
  std::vector<std::string> LinkKeys() const { return KeysOf(web.LinkTable); }
};

}  // namespace tarnel::test
