#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/Selection.h"
#include "model/Node.h"

namespace tarnel::test {
namespace {

// The action menu's five node and link commands, in the order of the menu.
std::vector<bool> Enabled(const EditMenu& m) {
  return {m.AddNode, m.EditNode, m.DeleteNode, m.AddLink, m.DeleteLink};
}

TEST(Selection, SetEditMenuForEachSelection) {
  const auto a = std::make_shared<Node>(), b = std::make_shared<Node>();
  struct Case {
    NodePtr from, to;
    std::vector<bool> enabled;  // Add Node, Edit Node, Delete Node, Add Link, Delete Link
  } const cases[] = {
      {nullptr, nullptr, {true, false, false, false, false}},
      {a, nullptr, {false, true, true, false, false}},
      {a, b, {false, false, false, true, true}},
      {a, a, {false, false, false, true, true}},
  };
  for (const Case& c : cases) {
    EditMenu menu;  // as at start-up: every command enabled
    EXPECT_EQ(Enabled(menu), std::vector<bool>(5, true));
    Selection selection;
    selection.FromNode = c.from;
    selection.ToNode = c.to;
    menu.SetEditMenu(selection);
    EXPECT_EQ(Enabled(menu), c.enabled) << bool(c.from) << bool(c.to);
  }
  // From a state that had only link commands back to none selected.
  EditMenu menu;
  Selection selection;
  selection.FromNode = a;
  selection.ToNode = b;
  menu.SetEditMenu(selection);
  selection.FromNode = selection.ToNode = nullptr;
  menu.SetEditMenu(selection);
  EXPECT_EQ(Enabled(menu), cases[0].enabled);
}

TEST(Selection, ClearSelectionLeavesTheItemsAndTheNodes) {
  EditMenu menu;
  Selection selection;
  const auto a = std::make_shared<Node>();
  const std::weak_ptr<Node> held = a;
  selection.FromNode = a;
  menu.SetEditMenu(selection);
  const std::vector<bool> before = Enabled(menu);
  selection.ClearSelection();
  EXPECT_EQ(selection.FromNode, nullptr);
  EXPECT_EQ(selection.ToNode, nullptr);
  EXPECT_EQ(Enabled(menu), before);
  EXPECT_FALSE(held.expired());
}

}  // namespace
}  // namespace tarnel::test
