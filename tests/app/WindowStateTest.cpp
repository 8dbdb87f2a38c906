/*
 * Checks WindowState on a fake frame, apart from the running program: which action menu items
 * SetEditMenu enables for none, one or two selected nodes, what ClearSelection leaves alone, and
 * how SetResize stores its argument. Changing the selection does not alter the items by itself, so
 * the tests set FromNode and ToNode, call SetEditMenu and then read the frame.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/MenuItem.h"
#include "app/WindowState.h"
#include "model/Node.h"
#include "model/Web.h"
#include "support/FakeFrame.h"

namespace tarnel::test {
namespace {

// The nine items of the action menu, in order.
constexpr MenuItem kActionMenu[] = {
    MenuItem::mnuEditAddNode, MenuItem::mnuEditEditNode,       MenuItem::mnuEditDeleteNode,
    MenuItem::mnuSep3,        MenuItem::mnuEditAddLink,        MenuItem::mnuEditDeleteLink,
    MenuItem::mnuSep4,        MenuItem::mnuEditClearSelection, MenuItem::mnuEditAnalyseMode};

// Keeps the order of kActionMenu, so a result can be compared place by place with a case's list.
std::vector<bool> EnabledItems(const FakeFrame& frame) {
  std::vector<bool> out;
  for (MenuItem item : kActionMenu) out.push_back(frame.Enabled(item));
  return out;
}

TEST(WindowState, SetEditMenuForEachSelection) {
  const auto a = std::make_shared<Node>(), b = std::make_shared<Node>();
  struct Case {
    NodePtr from, to;
    std::vector<bool> enabled;  // in the order of kActionMenu
  } const cases[] = {
      {nullptr, nullptr, {true, false, false, true, false, false, true, true, true}},
      {a, nullptr, {false, true, true, true, false, false, true, true, true}},
      {a, b, {false, false, false, true, true, true, true, true, true}},
      {a, a, {false, false, false, true, true, true, true, true, true}},
  };
  // The case with a in both places counts as two selected nodes: the link commands are enabled and
  // the node commands are not.
  for (const Case& c : cases) {
    FakeFrame frame;  // as at start-up: every item enabled
    WindowState state;
    state.FromNode = c.from;
    state.ToNode = c.to;
    state.SetEditMenu(frame);
    EXPECT_EQ(EnabledItems(frame), c.enabled) << bool(c.from) << bool(c.to);
  }
  // From a state that had only link commands back to none selected.
  FakeFrame frame;
  WindowState state;
  state.FromNode = a;
  state.ToNode = b;
  state.SetEditMenu(frame);
  state.FromNode = state.ToNode = nullptr;
  state.SetEditMenu(frame);
  // The frame is reused, so Add Node, disabled by the first call, must have been enabled again by
  // the second.
  EXPECT_EQ(EnabledItems(frame), cases[0].enabled);
}

TEST(WindowState, ClearSelectionLeavesTheItemsAndTheNodes) {
  FakeFrame frame;
  WindowState state;
  const auto a = std::make_shared<Node>();
  const std::weak_ptr<Node> held = a;
  state.FromNode = a;
  state.SetEditMenu(frame);
  const std::vector<bool> before = EnabledItems(frame);
  state.ClearSelection();
  EXPECT_EQ(state.FromNode, nullptr);
  EXPECT_EQ(state.ToNode, nullptr);
  // The items still show the one-node state; they would follow the empty selection only at the
  // next SetEditMenu.
  EXPECT_EQ(EnabledItems(frame), before);
  EXPECT_FALSE(held.expired());
}

TEST(WindowState, FlagsAndTheirProperties) {
  WindowState state;
  EXPECT_FALSE(Web().DirtyWeb);
  EXPECT_FALSE(state.Resize);
  state.SetResize(-1);  // any value that counts as true
  EXPECT_TRUE(state.Resize);
  state.SetResize(false);
  EXPECT_FALSE(state.Resize);
}

}  // namespace
}  // namespace tarnel::test
