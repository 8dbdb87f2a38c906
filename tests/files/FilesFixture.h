#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "files/WebFile.h"
#include "model/Editor.h"
#include "model/Web.h"
#include "model/WindowState.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"

namespace tarnel::test {

// A web with its window state, scripted prompts, a frame and the editor over them, with
// helpers to build a web and to read text as a file.
class FilesTest : public ::testing::Test {
 protected:
  Web web;
  WindowState state;
  FakePrompts prompts;
  FakeFrame frame;
  Editor ed{web, state, prompts, frame};

  NodePtr Task(const std::string& key, float length = 1, float x = 0, float y = 0) {
    EXPECT_TRUE(ed.InsertNode(x, y, key, length)) << key;
    return web.NodeTable.Item(key);
  }
  void Join(const std::string& from, const std::string& to) {
    const NodePtr a = web.NodeTable.Item(from);
    const NodePtr b = web.NodeTable.Item(to);
    EXPECT_EQ(ed.AddLink(a, b, 1), LinkResult::Added) << from << "-" << to;
  }
  std::string Write(float height = 7410, float width = 8265) const {
    return WriteWebDocument(web, height, width);
  }
  // Empties the web as ClearWeb does and reads the text as the file "plan.xml".
  ReadResult Read(std::string_view text) {
    web.Clear();
    web.NodeCounter = 0;
    prompts.Forget();
    return ReadWebBytes(text, "plan.xml", ed);
  }

  std::vector<std::string> NodeKeys() const { return KeysOf(web.NodeTable); }
  std::vector<std::string> LinkKeys() const { return KeysOf(web.LinkTable); }

  template <typename T>
  static std::vector<std::string> KeysOf(const KeyedTable<T>& table) {
    std::vector<std::string> keys;
    table.ForEach([&](const auto& item) { keys.push_back(item->Key); });
    return keys;
  }
};

}  // namespace tarnel::test
