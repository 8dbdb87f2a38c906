#include <string>
#include <vector>

#include "AppFixture.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

// One key per dialog shown, in order, so the result also tells how often the dialog came up.
std::vector<std::string> ProposedKeys(const FakePrompts& p) {
  std::vector<std::string> out;
  for (const auto& r : p.NodeRequests) out.push_back(r.Key);
  return out;
}

// Counts the refusals and checks the look of each box on the way. It uses EXPECT because the
// ASSERT macros need a function that returns void.
int EntryRefusals(const FakePrompts& p) {
  int n = 0;
  for (const auto& m : p.Messages) {
    if (m.Text == "Please enter a Key and a numeric Length") {
      EXPECT_EQ(m.Title, "");
      EXPECT_EQ(m.icon, Icon::None);
      EXPECT_EQ(m.buttons, Buttons::OK);
      ++n;
    }
  }
  return n;
}

TEST_F(AppTest, AddNodeProposesTheNextNumberForEveryDialog) {
  w->AddNode(1000, 1000);  // cancelled: 1 is used up
  prompts.NodeEntries = {{"2", "abc", false}, {"", "1", false}};
  prompts.NodeEntries.push_back({"4", "1", false});  // Enter at once: the proposal
  w->AddNode(1000, 1000);
  EXPECT_EQ(ProposedKeys(prompts), (std::vector<std::string>{"1", "2", "3", "4"}));
  for (const auto& r : prompts.NodeRequests) {
    EXPECT_EQ(r.Title, "Add New Node");
    EXPECT_EQ(r.Length, "1");  // what was typed before is not kept
  }
  EXPECT_EQ(EntryRefusals(prompts), 2);
  const NodePtr n = web().NodeTable.Item("4");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->X, 1000);
  EXPECT_EQ(n->Length, 1);
  EXPECT_EQ(web().NodeCounter, 4);
  EXPECT_TRUE(doc().Modified());
}

// The value counts only where accepted is true; a refused text leaves no node to compare it with.
struct LengthCase {
  const char* text;
  bool accepted;
  float value;
};

TEST_F(AppTest, AddNodeChecksAndConvertsTheLengthWithOneParser) {
  // The whole text must be one finite number that fits a float. Blanks around it are allowed, but
  // not trailing letters or a grouping comma. 1e39 is above the largest float, about 3.4028e38,
  // while 3.4e38 is just below it.
  const std::vector<LengthCase> cases = {
      {"0", true, 0},
      {"-2", true, -2},
      {"2.5", true, 2.5f},
      {" 7 ", true, 7},
      {"1e3", true, 1000},
      {"abc", false, 0},
      {"3x", false, 0},
      {"", false, 0},
      {"1,000", false, 0},
      {"1e39", false, 0},
      {"nan", false, 0},
      {"inf", false, 0},
      {"3.4e38", true, 3.4e38f},
  };
  float x = 0;
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(std::string("length text '") + c.text + "'");
    prompts.Forget();
    // Moves on for each case, giving K500 at 500, K1000 at 1000 and so on. An accepted node would
    // otherwise take the point or the key of the next case.
    x += 500;
    const std::string key = "K" + std::to_string(static_cast<int>(x));
    prompts.NodeEntries = {{key, c.text, false}};  // a refusal is followed by a cancel
    w->AddNode(x, 500);
    const NodePtr n = web().NodeTable.Item(key);
    EXPECT_EQ(n != nullptr, c.accepted);
    EXPECT_EQ(EntryRefusals(prompts), c.accepted ? 0 : 1);
    if (n) {
      EXPECT_EQ(n->Length, c.value);
    }
  }
}

TEST_F(AppTest, AddNodeRefusesAnEmptyKeyButKeepsBlanksInKeys) {
  // The key is stored as typed, blanks included, unlike the length, where blanks around the number
  // don't matter.
  prompts.NodeEntries = {{"", "1", false}, {" a ", "1", false}};
  w->AddNode(1000, 1000);
  EXPECT_EQ(EntryRefusals(prompts), 1);
  EXPECT_TRUE(web().NodeTable.Exists(" a "));
}

TEST_F(AppTest, AddNodeOnATakenPointOpensNoDialog) {
  AddTask(1000, 1000, "A");
  const NodePtr st = web().StartNode();
  ASSERT_TRUE(st);
  prompts.Forget();
  // The point is checked before a number is taken, so the counter must not move for A, St or Fn.
  const int16_t counter = web().NodeCounter;
  for (const NodePtr& n : {web().NodeTable.Item("A"), st, web().FinishNode()}) {
    w->AddNode(n->X, n->Y);
  }
  EXPECT_TRUE(prompts.NodeRequests.empty());
  EXPECT_EQ(web().NodeCounter, counter);
}

TEST_F(AppTest, AddNodeWithAKeyInUseShowsTheDuplicateMessage) {
  AddTask(1000, 1000, "A");
  SaveHere();
  prompts.NodeEntries = {{"A", "1", false}};
  w->AddNode(2000, 1000);
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"The Node ' A ' already exists"}));
  EXPECT_EQ(web().NodeTable.Item("A")->X, 1000);
  EXPECT_FALSE(doc().Modified());
  EXPECT_EQ(web().NodeCounter, 2);
}

TEST_F(AppTest, NodeCounterAtItsTopStaysAndIsProposedAsItIs) {
  // One below the top: the first dialog steps it to 32767, and the two after it find it there. A
  // further step would not fit the 16-bit counter.
  web().NodeCounter = kMaxNodeCounter - 1;
  prompts.NodeEntries = {{"x", "", false}, {"y", "", false}};
  w->AddNode(1000, 1000);
  EXPECT_EQ(ProposedKeys(prompts), (std::vector<std::string>{"32767", "32767", "32767"}));
  EXPECT_EQ(web().NodeCounter, kMaxNodeCounter);
}

TEST_F(AppTest, EditNodeShowsTheLengthByTheNumberRuleAndWritesItBack) {
  const NodePtr a = AddTask(1000, 1000, "A", "2.5");
  const NodePtr b = AddTask(2000, 1000, "B");
  LinkTasks(a, b);
  SaveHere();
  prompts.NodeEntries = {{"A", "2.5", false}};
  w->EditNode(a);
  ASSERT_EQ(prompts.NodeRequests.size(), 1u);
  EXPECT_EQ(prompts.NodeRequests[0].Title, "Edit Node");
  EXPECT_EQ(prompts.NodeRequests[0].Key, "A");
  EXPECT_EQ(prompts.NodeRequests[0].Length, "2.5");
  EXPECT_EQ(a->Length, 2.5f);
  EXPECT_TRUE(doc().Modified());

  // Refused, then the dialog shows the node's current values again; then the length 4.
  prompts.Forget();
  prompts.NodeEntries = {{"A", "4x", false}, {"A", "4", false}};
  w->EditNode(a);
  ASSERT_EQ(prompts.NodeRequests.size(), 2u);
  EXPECT_EQ(prompts.NodeRequests[1].Key, "A");
  EXPECT_EQ(prompts.NodeRequests[1].Length, "2.5");
  EXPECT_EQ(EntryRefusals(prompts), 1);
  EXPECT_EQ(a->Length, 4);
  EXPECT_EQ(web().LinkTable.Item("A-B")->Length, 4);
  EXPECT_EQ(web().NodeCounter, 2);  // EditNode doesn't step it
}

// A key the web file can't hold back is refused by the dialog's command with a box of its own,
// and the dialog shows again; the reserved keys stay the editor's refusal, which ends it.
TEST_F(AppTest, NodeDialogRefusesKeysAWebFileCannotHold) {
  // One character over the limit. The message shortens the key, so the box stays readable.
  const std::string tooLong(kMaxKeyLength + 1, 'k');
  prompts.NodeEntries = {{"A\x01", "1", false}, {tooLong, "1", false}, {"B", "1", false}};
  w->AddNode(1000, 1000);
  EXPECT_EQ(prompts.Texts(),
            (std::vector<std::string>{
                "The Key ' A\x01 ' holds a character that a web file cannot store (U+0001)",
                "The Key ' kkkkkkkkkkkkkkkkkkkk... ' is longer than 32767 characters"}));
  for (const auto& m : prompts.Messages) EXPECT_EQ(m.icon, Icon::Critical);
  // Each refusal used up a number, so the accepted key B was typed over the proposal 3.
  EXPECT_EQ(ProposedKeys(prompts), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Keys(web().NodeTable), std::vector<std::string>{"B"});

  prompts.Forget();
  // The length is given because a plain literal would end at the zero character and pass as the
  // valid key B.
  prompts.NodeEntries = {{std::string("B\0", 2), "1", false}};  // then cancelled
  w->EditNode(web().NodeTable.Item("B"));
  EXPECT_EQ(prompts.NodeRequests.size(), 2u);
  EXPECT_EQ(prompts.NodeRequests[1].Key, "B");
  EXPECT_EQ(Keys(web().NodeTable), std::vector<std::string>{"B"});
}

// The length box shows at most seven digits; a length left as shown keeps its exact value.
TEST_F(AppTest, EditNodeKeepsALengthLeftAsShown) {
  const NodePtr a = AddTask(1000, 1000, "A");
  a->Length = 1.23456789f;
  prompts.Forget();
  prompts.NodeEntries = {{"A", "1.234568", false}};
  w->EditNode(a);
  EXPECT_EQ(prompts.NodeRequests.at(0).Length, "1.234568");
  EXPECT_EQ(a->Length, 1.23456789f);
  EXPECT_TRUE(doc().Modified());
  prompts.NodeEntries = {{"A", "1.2345", false}};
  w->EditNode(a);
  EXPECT_EQ(a->Length, 1.2345f);
}

TEST_F(AppTest, EditNodeCancelledOrWithoutANodeChangesNothing) {
  const NodePtr a = AddTask(1000, 1000, "A", "3");
  SaveHere();
  w->EditNode(nullptr);
  EXPECT_TRUE(prompts.NodeRequests.empty());
  w->EditNode(a);  // unscripted: cancelled
  EXPECT_EQ(prompts.NodeRequests.size(), 1u);
  EXPECT_EQ(prompts.NodeRequests[0].Length, "3");
  EXPECT_EQ(a->Length, 3);
  EXPECT_FALSE(doc().Modified());
}

TEST_F(AppTest, EditNodeFromTheMenuThenTheRefreshDeselects) {
  const NodePtr a = AddTask(1000, 1000, "A");
  w->MouseDown(kLeftButton, 1000, 1000);
  prompts.NodeEntries = {{"Alpha", "6", false}};
  RightPressChoosing(1000, 1000, M::mnuEditEditNode);
  EXPECT_EQ(a->Key, "Alpha");
  EXPECT_EQ(a->Length, 6);
  EXPECT_TRUE(web().NodeTable.Exists("Alpha"));
  EXPECT_FALSE(selection().FromNode);
}

}  // namespace
}  // namespace tarnel::test
