#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AnalysisFixture.h"
#include "LiteralSearch.h"
#include "analysis/Analysis.h"

namespace tarnel::test {
namespace {

using Keys = std::vector<std::string>;

struct Case {
  std::string name;
  std::vector<std::pair<std::string, float>> tasks;  // in NodeTable order
  std::vector<std::pair<std::string, std::string>> links;
  std::map<std::string, int> distances;
  Keys critical;  // in LinkTable order
  Keys tree;
};

TEST_F(AnalysisTest, LongestPathsTreeAndCriticalPath) {
  const std::vector<Case> cases = {
      {"one task", {{"A", 3}}, {}, {{"A", 0}, {"Fn", 3}}, {"St-A", "A-Fn"}, {"St-A", "A-Fn"}},
      {"longer task wins",
       {{"A", 2}, {"B", 5}},
       {},
       {{"A", 0}, {"B", 0}, {"Fn", 5}},
       {"St-B", "B-Fn"},
       {"St-A", "St-B", "B-Fn"}},
      {"equal tasks: the later relabelling wins",
       {{"A", 3}, {"B", 3}},
       {},
       {{"Fn", 3}},
       {"St-B", "B-Fn"},
       {"St-A", "St-B", "B-Fn"}},
      {"chain",
       {{"A", 2}, {"B", 4}},
       {{"A", "B"}},
       {{"A", 0}, {"B", 2}, {"Fn", 6}},
       {"A-B", "St-A", "B-Fn"},
       {"A-B", "St-A", "B-Fn"}},
      // Two equal paths P -> T and P -> A -> T: the one with more links is relabelled last,
      // whichever of P's links comes first.
      {"more links win a tie, direct link first",
       {{"P", 0}, {"T", 1}, {"A", 0}},
       {{"P", "T"}, {"P", "A"}, {"A", "T"}},
       {{"T", 0}, {"Fn", 1}},
       {"P-A", "A-T", "St-P", "T-Fn"},
       {"P-A", "A-T", "St-P", "T-Fn"}},
      {"more links win a tie, direct link last",
       {{"P", 0}, {"T", 1}, {"A", 0}},
       {{"P", "A"}, {"P", "T"}, {"A", "T"}},
       {{"T", 0}, {"Fn", 1}},
       {"P-A", "A-T", "St-P", "T-Fn"},
       {"P-A", "A-T", "St-P", "T-Fn"}},
      // A zero-length link from "St" reaches (0 >= 0); a negative task reaches nothing.
      {"negative task leaves its successor unreached",
       {{"A", -1}, {"B", 4}, {"C", 2}},
       {{"A", "B"}},
       {{"A", 0}, {"B", 0}, {"C", 0}, {"Fn", 2}},
       {"St-C", "C-Fn"},
       {"St-A", "St-C", "C-Fn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    web.Clear();
    for (const auto& [key, length] : c.tasks) Task(key, length);
    for (const auto& [from, to] : c.links) Join(from, to);
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
    for (const auto& [key, distance] : c.distances) EXPECT_EQ(web.Distance(*N(key)), distance) << key;
    EXPECT_EQ(CriticalKeys(), c.critical);
    EXPECT_EQ(TreeKeys(), c.tree);
    EXPECT_EQ(web.Distance(*N("St")), 0);
    EXPECT_FALSE(web.InLink(*N("St")));
    // Every critical link is also in the tree.
    web.LinkTable.ForEach([&](const LinkPtr& l) { EXPECT_TRUE(!web.Critical(*l) || web.InTree(*l)); });
  }
}

// Early and late starts and finishes and the floats, node by node ("-": no times).
TEST_F(AnalysisTest, TimesOfEveryReachedNode) {
  struct TimesCase {
    std::string name;
    std::vector<std::pair<std::string, float>> tasks;
    std::vector<std::pair<std::string, std::string>> links;
    std::vector<std::string> unlinkedToFinish;  // Terminator cleared before the rebuild
    std::map<std::string, std::optional<TaskTimes>> times;
    std::vector<std::pair<std::string, float>> edited = {};  // UpdateNode once linked
  };
  using T = TaskTimes;
  const std::vector<TimesCase> cases = {
      {"parallel tasks",
       {{"A", 2}, {"B", 5}},
       {},
       {},
       {{"A", T{0, 2, 3, 5, 3, 3}},
        {"B", T{0, 5, 0, 5, 0, 0}},
        {"St", T{0, 0, 0, 0, 0, 0}},
        {"Fn", T{5, 5, 5, 5, 0, 0}}}},
      // A can slip 2 before it delays "Fn", but not at all before it delays D.
      {"free float below total float",
       {{"A", 1}, {"B", 3}, {"C", 2}, {"D", 1}},
       {{"A", "C"}, {"B", "C"}, {"A", "D"}},
       {},
       {{"A", T{0, 1, 2, 3, 2, 0}},
        {"B", T{0, 3, 0, 3, 0, 0}},
        {"C", T{3, 5, 3, 5, 0, 0}},
        {"D", T{1, 2, 4, 5, 3, 3}},
        {"Fn", T{5, 5, 5, 5, 0, 0}}}},
      // B is not reached (A's link carries -1), so A counts as linked straight to "Fn".
      {"successor not reached",
       {{"A", -1}, {"B", 4}, {"C", 2}},
       {{"A", "B"}},
       {},
       {{"A", T{0, -1, 3, 2, 3, 3}},
        {"B", std::nullopt},
        {"C", T{0, 2, 0, 2, 0, 0}},
        {"Fn", T{2, 2, 2, 2, 0, 0}}}},
      // A has no links: its length is the one a link would carry, 2.5 rounded half to even.
      {"task without links",
       {{"A", 2.5f}, {"B", 4}},
       {},
       {"A"},
       {{"A", T{0, 2, 2, 4, 2, 2}}, {"B", T{0, 4, 0, 4, 0, 0}}}},
      // B-C carries 1.5 unrounded, which takes B from 1 to 2.5, rounded to 2: B counts as 1
      // long, forward and back, so the longest path keeps its float at 0.
      {"half length on the longest path",
       {{"A", 1}, {"B", 1}, {"C", 1}},
       {{"A", "B"}, {"B", "C"}},
       {},
       {{"St", T{0, 0, 0, 0, 0, 0}},
        {"A", T{0, 1, 0, 1, 0, 0}},
        {"B", T{1, 2, 1, 2, 0, 0}},
        {"C", T{2, 3, 2, 3, 0, 0}},
        {"Fn", T{3, 3, 3, 3, 0, 0}}},
       {{"B", 1.5f}}},
  };
  for (const TimesCase& c : cases) {
    SCOPED_TRACE(c.name);
    web.Clear();
    for (const auto& [key, length] : c.tasks) Task(key, length);
    for (const auto& [from, to] : c.links) Join(from, to);
    for (const std::string& key : c.unlinkedToFinish) N(key)->Terminator = false;
    for (const auto& [key, length] : c.edited) {
      ASSERT_EQ(ed.UpdateNode(N(key), key, length), std::nullopt);
    }
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
    for (const auto& [key, times] : c.times) EXPECT_EQ(web.Times(*N(key)), times) << key;
  }
}

// Each step rounds d + Length, half to even, with the unrounded lengths UpdateNode leaves.
TEST_F(AnalysisTest, EveryCandidateIsRoundedHalfToEven) {
  Task("A", 0);
  Task("B", 0);
  Task("C", 0);
  Join("A", "B");
  Join("B", "C");
  ASSERT_EQ(ed.UpdateNode(N("A"), "A", 2.5f), std::nullopt);  // A-B carries 2.5
  ASSERT_EQ(ed.UpdateNode(N("B"), "B", 1.5f), std::nullopt);  // B-C carries 1.5
  ASSERT_EQ(ed.UpdateNode(N("C"), "C", 0.5f), std::nullopt);  // C-Fn is made at the rebuild: 0
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  EXPECT_EQ(web.Distance(*N("B")), 2);   // 0 + 2.5
  EXPECT_EQ(web.Distance(*N("C")), 4);   // 2 + 1.5
  EXPECT_EQ(web.Distance(*N("Fn")), 4);  // 4 + 0
}

TEST_F(AnalysisTest, RepeatedAnalysisAndAnalysisAfterAnEdit) {
  Task("A", 2);
  Task("B", 4);
  Join("A", "B");
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  const Fields first = TakeFields(web);
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  EXPECT_EQ(TakeFields(web), first);

  ed.DeleteLink(N("A"), N("B"));
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  EXPECT_EQ(web.Distance(*N("B")), 0);
  EXPECT_EQ(web.Distance(*N("Fn")), 4);
  EXPECT_EQ(CriticalKeys(), (Keys{"St-B", "B-Fn"}));
  EXPECT_EQ(web.Times(*N("A")), (TaskTimes{0, 2, 2, 4, 2, 2}));
  EXPECT_EQ(web.Times(*N("B")), (TaskTimes{0, 4, 0, 4, 0, 0}));
}

TEST_F(AnalysisTest, ResetAnalysisClearsEveryField) {
  Task("A", 2);
  Task("B", 3);
  Join("A", "B");
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  ResetAnalysis(web);
  const Fields reset{std::vector<int16_t>(4, 0), std::vector<const Link*>(4, nullptr),
                     std::vector<bool>(3, false), std::vector<bool>(3, false)};
  EXPECT_EQ(TakeFields(web), reset);
  web.NodeTable.ForEach([&](const NodePtr& n) { EXPECT_FALSE(web.Times(*n)) << n->Key; });
}

// A link made after the analysis counts as not analysed, even where it takes the place of one
// that was.
TEST_F(AnalysisTest, LinkMadeAfterTheAnalysisIsNotAnalysed) {
  Task("A", 1);
  Task("B", 2);
  Join("A", "B");
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  ASSERT_TRUE(web.Critical(*web.LinkTable.Item("A-B")));
  auto stray = std::make_shared<Link>();
  stray->Key = "X-Y";
  web.LinkTable.Add(stray->Key, stray);
  EXPECT_FALSE(web.InTree(*stray));
  EXPECT_FALSE(web.Critical(*stray));
  ResetAnalysis(web);
  EXPECT_FALSE(web.Critical(*web.LinkTable.Item("A-B")));
}

TEST_F(AnalysisTest, FinishNodeNotReached) {
  // Only "St" and "Fn" left: neither is linked.
  Task("A", 1);
  Rebuild();
  ed.DeleteNode(N("A"));
  Rebuild();
  EXPECT_EQ(AnalyseWeb(web), AnalysisResult::Unreachable);

  // Every path into "Fn" negative: the labelling stands, nothing is marked.
  web.Clear();
  Task("A", -3);
  Task("B", 2);
  Join("B", "A");  // A at 2, A-Fn from 2 is -1
  Rebuild();
  EXPECT_EQ(AnalyseWeb(web), AnalysisResult::Unreachable);
  EXPECT_EQ(web.Distance(*N("A")), 2);
  EXPECT_EQ(web.InLink(*N("A")), L("B", "A").get());
  EXPECT_FALSE(web.InLink(*N("Fn")));
  EXPECT_TRUE(TreeKeys().empty());
  EXPECT_TRUE(CriticalKeys().empty());
  // Without a finish there is nothing to count back from.
  web.NodeTable.ForEach([&](const NodePtr& n) { EXPECT_FALSE(web.Times(*n)) << n->Key; });
}

// The limits of the 16-bit range, on A's link to "Fn", which carries A's length unrounded
// after an edit (the refresh would rebuild it; the analysis takes the web as it is).
TEST_F(AnalysisTest, CandidatesAtTheEdgesOfTheRange) {
  struct Edge {
    float length;
    AnalysisResult result;
  };
  const std::vector<Edge> edges = {
      {32767.4f, AnalysisResult::Done},     {32767.5f, AnalysisResult::TooLong},
      {32768, AnalysisResult::TooLong},     {-32768.5f, AnalysisResult::Unreachable},
      {-32768.6f, AnalysisResult::TooLong}, {-32769, AnalysisResult::TooLong},
      {1e30f, AnalysisResult::TooLong},     {-1e30f, AnalysisResult::TooLong},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.length);
    web.Clear();
    Task("A", 0);
    Rebuild();
    ASSERT_EQ(ed.UpdateNode(N("A"), "A", e.length), std::nullopt);
    EXPECT_EQ(LiteralAnalyseWeb(web, 1000), e.result);
    EXPECT_EQ(AnalyseWeb(web), e.result);
    if (e.result == AnalysisResult::Done) {
      EXPECT_EQ(web.Distance(*N("Fn")), 32767);
    }
  }
  // Whole lengths add up without rounding: a path that reaches 32767 is done, one more is too
  // long.
  for (const auto& [second, result] :
       {std::pair{12767.0f, AnalysisResult::Done}, std::pair{12768.0f, AnalysisResult::TooLong}}) {
    SCOPED_TRACE(second);
    web.Clear();
    Task("A", 20000);
    Task("B", second);
    Join("A", "B");
    Rebuild();
    EXPECT_EQ(LiteralAnalyseWeb(web, 1000), result);
    EXPECT_EQ(AnalyseWeb(web), result);
    if (result == AnalysisResult::Done) {
      EXPECT_EQ(web.Distance(*N("Fn")), 32767);
    }
  }
  // A rebuild that finds such a length on a task without successors keeps it too long.
  for (const float length : {3e9f, 1e30f}) {
    SCOPED_TRACE(length);
    web.Clear();
    Task("A", length);
    Rebuild();
    EXPECT_EQ(AnalyseWeb(web), AnalysisResult::TooLong);
  }
}

// A path longer than 32767: the analysis stops before it writes anything, so the fields stay
// as the reset left them, and the views are not drawn from them.
TEST_F(AnalysisTest, TooLongLeavesTheResetFields) {
  Task("A", 20000);
  Task("B", 1);
  Join("A", "B");
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  ASSERT_TRUE(web.Times(*N("B")));
  ASSERT_EQ(ed.UpdateNode(N("B"), "B", 20000), std::nullopt);  // B-Fn carries 20000
  EXPECT_EQ(AnalyseWeb(web), AnalysisResult::TooLong);
  web.NodeTable.ForEach([&](const NodePtr& n) {
    EXPECT_EQ(web.Distance(*n), 0) << n->Key;
    EXPECT_FALSE(web.InLink(*n)) << n->Key;
    EXPECT_FALSE(web.Times(*n)) << n->Key;
  });
  EXPECT_TRUE(TreeKeys().empty());
}

// A late start beyond 32767: A's link to B carries -10000, and B starts at 30000, so A could
// start at 40000. The labelling and the critical path stand as the search gives them; no node
// has times, and the analysis names the task whose time left the range first, counting back
// from "Fn". So with A = 20000 -> C = 5 and B = -20000 straight to "Fn": B could start at 40005.
TEST_F(AnalysisTest, TimesBeyondTheRangeLeaveTheLabellingAsItIsAndSayWhere) {
  struct Case {
    std::vector<std::pair<std::string, float>> tasks;
    std::vector<std::pair<std::string, std::string>> links;
    int16_t finish;
    Keys critical;
    TimesLimit limit;
  };
  const std::vector<Case> cases = {
      {{{"A", -10000}, {"B", 1}, {"C", 30000}},
       {{"A", "B"}, {"C", "B"}},
       30001,
       {"C-B", "B-Fn", "St-C"},
       {"A", "late start", true}},
      {{{"A", 20000}, {"B", -20000}, {"C", 5}},
       {{"A", "C"}},
       20005,
       {"A-C", "St-A", "C-Fn"},
       {"B", "late start", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit.Key);
    web.Clear();
    for (const auto& [key, length] : c.tasks) Task(key, length);
    for (const auto& [from, to] : c.links) Join(from, to);
    Rebuild();
    Fields literal;
    ASSERT_EQ(LiteralAnalyseWeb(web, 1000, &literal), AnalysisResult::Done);
    std::optional<TimesLimit> untimed;
    ASSERT_EQ(AnalyseWeb(web, &untimed), AnalysisResult::Done);
    EXPECT_EQ(TakeFields(web), literal);
    EXPECT_EQ(web.Distance(*N("Fn")), c.finish);
    EXPECT_EQ(CriticalKeys(), c.critical);
    web.NodeTable.ForEach([&](const NodePtr& n) { EXPECT_FALSE(web.Times(*n)) << n->Key; });
    EXPECT_EQ(untimed, c.limit);
  }
  // Where the times can be given, nothing is said.
  web.Clear();
  Task("A", 20000);
  Task("B", -2);
  Task("C", 5);
  Join("A", "C");
  Rebuild();
  std::optional<TimesLimit> untimed = TimesLimit{};
  ASSERT_EQ(AnalyseWeb(web, &untimed), AnalysisResult::Done);
  EXPECT_TRUE(web.Times(*N("B")));
  EXPECT_EQ(untimed, std::nullopt);
}

// A very negative link is out of range from a small distance only: the search meets it when
// its From node is first taken from the queue with a small Distance, which depends on the
// order of links. P's links to A and X: X raises A to 10000 before A's first turn only when
// P-X comes first.
TEST_F(AnalysisTest, OutOfRangeFromAnEarlierDistance) {
  for (const bool xFirst : {false, true}) {
    SCOPED_TRACE(xFirst ? "P-X first" : "P-A first");
    web.Clear();
    Task("P", 0);
    Task("A", -40000);
    Task("X", 10000);
    Task("B", 0);
    Task("C", 0);
    if (xFirst) Join("P", "X");
    Join("P", "A");
    if (!xFirst) Join("P", "X");
    Join("X", "A");
    Join("A", "B");  // -40000: from 10000 in range, from 0 not
    Join("P", "C");
    Rebuild();
    const AnalysisResult want = xFirst ? AnalysisResult::Done : AnalysisResult::TooLong;
    EXPECT_EQ(LiteralAnalyseWeb(web, 1000), want);
    EXPECT_EQ(AnalyseWeb(web), want);
  }
}

// The same kind of link behind a ladder of 18 diamonds: the queue search takes about a million
// entries before A's first turn, and reads 8037 there (-31963 from A: in range). The replay
// stops long before; the final Distance stands for the first.
TEST_F(AnalysisTest, OutOfRangeCheckBehindALadder) {
  Task("X", 8000);
  Task("J0", 1);
  Join("X", "J0");
  for (int k = 0; k < 18; ++k) {
    const std::string j = "J" + std::to_string(k), next = "J" + std::to_string(k + 1);
    Task(next, 1);
    for (const std::string side : {"U", "V"}) {
      Task(side + std::to_string(k), 1);
      Join(j, side + std::to_string(k));
      Join(side + std::to_string(k), next);
    }
  }
  Task("A", -40000);
  Task("B", 0);
  Task("C", 0);
  Join("J18", "A");
  Join("A", "B");
  Join("J18", "C");
  Rebuild();
  EXPECT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  EXPECT_EQ(web.Distance(*N("A")), 8037);
}

// A loop, which the editor refuses (made here without its check), entered from X: the search
// would relabel it until the candidates pass 32767, or for ever when its length is 0. Too long,
// with the fields reset; so is a loop that nothing reaches (X's link carries -5), as before.
TEST_F(AnalysisTest, ALoopIsTooLong) {
  struct LoopCase {
    float length;   // of A, B and C
    int32_t entry;  // X-A
    std::optional<AnalysisResult> literal;
  };
  for (const LoopCase& c : {LoopCase{1, 1, AnalysisResult::TooLong}, LoopCase{0, 1, std::nullopt},
                            LoopCase{1, -5, AnalysisResult::Unreachable}}) {
    SCOPED_TRACE(c.length);
    SCOPED_TRACE(c.entry);
    web.Clear();
    Task("X", 1);
    for (const char* key : {"A", "B", "C"}) Task(key, c.length);
    Task("D", 1);
    const auto carried = static_cast<float>(static_cast<int32_t>(c.length));
    // Filed by hand: the editor makes no loop.
    const auto link = [&](const char* from, const char* to, float length) {
      auto l = std::make_shared<Link>();
      l->Key = LinkKey(from, to);
      l->Nd1 = N(from);
      l->Nd2 = N(to);
      l->Length = length;
      ASSERT_TRUE(web.LinkTable.Add(l->Key, l));
      ASSERT_TRUE(l->Nd1->Links.Add(l->Key, l));
      l->Nd1->Terminator = l->Nd2->Initiator = false;
    };
    link("X", "A", static_cast<float>(c.entry));
    link("A", "B", carried);
    link("B", "C", carried);
    link("C", "A", carried);
    link("C", "D", carried);
    Rebuild();
    EXPECT_EQ(LiteralAnalyseWeb(web, 1 << 18), c.literal);  // none: it never ends
    EXPECT_EQ(AnalyseWeb(web), AnalysisResult::TooLong);
    web.NodeTable.ForEach([&](const NodePtr& n) {
      EXPECT_EQ(web.Distance(*n), 0) << n->Key;
      EXPECT_FALSE(web.InLink(*n)) << n->Key;
      EXPECT_FALSE(web.Times(*n)) << n->Key;
    });
  }
}

TEST(AnalysisMessageTest, Texts) {
  EXPECT_EQ(AnalysisMessage(AnalysisResult::TooLong),
            "The critical path is too long to analyse (over 32767)");
  EXPECT_EQ(AnalysisMessage(AnalysisResult::Unreachable),
            "The finish node cannot be reached from the start node");
  EXPECT_EQ(AnalysisMessage(AnalysisResult::Done), "");
  EXPECT_EQ(TimesMessage({"B", "late start", true}),
            "The schedule has no times: the late start of task B would be over 32767");
  EXPECT_EQ(TimesMessage({"X", "total float", false}),
            "The schedule has no times: the total float of task X would be below -32768");
}

}  // namespace
}  // namespace tarnel::test
