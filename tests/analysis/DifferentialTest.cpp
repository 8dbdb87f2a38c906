#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AnalysisFixture.h"
#include "LiteralSearch.h"
#include "PathOracle.h"
#include "analysis/Analysis.h"
#include "model/Numbers.h"

namespace tarnel::test {
namespace {

// Runs the literal search and then the analysis on the same web and compares every field and
// the result. A web too long to analyse keeps the reset fields in the analysis; the literal
// search's half-done labelling is not compared. False when the literal search did not finish
// within the cap.
bool CompareWithLiteral(Web& web, std::size_t cap, AnalysisResult* result = nullptr) {
  Fields literal;
  const std::optional<AnalysisResult> want = LiteralAnalyseWeb(web, cap, &literal);
  if (!want) return false;
  const AnalysisResult got = AnalyseWeb(web);
  EXPECT_EQ(got, *want);
  const Fields linear = TakeFields(web);
  if (*want == AnalysisResult::TooLong) {
    for (int16_t d : linear.Distance) EXPECT_EQ(d, 0);
    for (const Link* l : linear.InLink) EXPECT_EQ(l, nullptr);
  } else {
    EXPECT_EQ(linear, literal) << FirstDifference(web, literal, linear);
  }
  if (result) *result = *want;
  return true;
}

class RandomWebs : public AnalysisTest {
 protected:
  std::mt19937 rng;
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng() % n); }

  // A small web made by a random run of editing operations. Lengths come with many ties;
  // UpdateNode leaves unrounded lengths on links (also on links to "Fn" made before it);
  // some tasks lose their link from "St", as an older web may have them.
  void Build(uint32_t seed, bool extreme) {
    static constexpr std::array<float, 6> kPlain = {0, 1, 2, 2.5f, 3.5f, -1};
    static constexpr std::array<float, 10> kExtreme = {0,        1,     2.5f,   -1,     16000,
                                                       20000.5f, 32767, -33000, -40000, -70000};
    rng.seed(seed);
    auto length = [&] {
      return extreme && Below(3) == 0 ? kExtreme[Below(kExtreme.size())]
                                      : kPlain[Below(kPlain.size())];
    };
    web.Clear();
    state.ClearSelection();
    const int tasks = 2 + static_cast<int>(Below(9));
    for (int i = 1; i <= tasks; ++i) ed.InsertNode(0, 0, std::to_string(i), length());
    auto pick = [&] { return N(std::to_string(1 + Below(tasks))); };
    const int steps = static_cast<int>(Below(3 * tasks));
    for (int s = 0; s < steps; ++s) {
      const NodePtr a = pick(), b = pick();
      if (!a || !b) continue;  // deleted
      switch (Below(10)) {
        case 0:
          ed.UpdateNode(a, a->Key, length());
          break;
        case 1:
          ed.DeleteLink(a, b);
          break;
        case 2:
          if (Below(3) == 0) ed.DeleteNode(a);
          break;
        default:
          ed.AddLink(a, b, ToInt32(a->Length).value_or(0));
      }
    }
    if (web.NodeTable.Count() > 0 && Below(4) == 0) {
      const auto nodes = web.NodeTable.Items();
      nodes[Below(nodes.size())]->Initiator = false;
    }
    Rebuild();
    if (Below(4) == 0) {
      const auto nodes = web.NodeTable.Items();
      const NodePtr n = nodes[Below(nodes.size())];
      if (!IsReservedKey(n->Key)) ed.UpdateNode(n, n->Key, length());
    }
  }
};

TEST_F(RandomWebs, SameFieldsAsTheLiteralSearch) {
  std::array<int, 3> results{};  // by AnalysisResult
  int skipped = 0;
  for (uint32_t seed = 1; seed <= 8000; ++seed) {
    SCOPED_TRACE(seed);
    Build(seed, seed % 4 == 0);
    AnalysisResult r;
    if (!CompareWithLiteral(web, 1 << 16, &r)) {
      ++skipped;
      continue;
    }
    ++results[static_cast<int>(r)];
    if (HasFailure()) return;
  }
  EXPECT_LT(skipped, 10);
  // Every outcome is well represented.
  EXPECT_GT(results[static_cast<int>(AnalysisResult::Done)], 5000);
  EXPECT_GT(results[static_cast<int>(AnalysisResult::TooLong)], 400);
  EXPECT_GT(results[static_cast<int>(AnalysisResult::Unreachable)], 200);
}

// The times against every path of the web: ties, zero and fractional lengths, nodes that are
// not reached; the extreme lengths also take late starts out of the 16-bit range.
TEST_F(RandomWebs, TimesAsEveryPathGivesThem) {
  int timed = 0, outOfRange = 0, notReached = 0;
  for (uint32_t seed = 1; seed <= 8000; ++seed) {
    SCOPED_TRACE(seed);
    Build(seed, seed % 4 == 0);
    const std::optional<AnalysisResult> literal = LiteralAnalyseWeb(web, 1 << 16);
    if (!literal) continue;
    ASSERT_EQ(AnalyseWeb(web), *literal);
    const std::vector<std::optional<TaskTimes>> want =
        *literal == AnalysisResult::Done
            ? PathTimes(web)
            : std::vector<std::optional<TaskTimes>>(web.NodeTable.Count());
    std::size_t i = 0;
    web.NodeTable.ForEach([&](const NodePtr& n) { EXPECT_EQ(web.Times(*n), want[i++]) << n->Key; });
    if (HasFailure()) return;
    const auto untimed = std::count(want.begin(), want.end(), std::nullopt);
    if (*literal != AnalysisResult::Done) continue;
    if (untimed == static_cast<std::ptrdiff_t>(want.size())) {
      ++outOfRange;
    } else {
      ++timed;
      notReached += static_cast<int>(untimed);
    }
  }
  EXPECT_GT(timed, 5000);
  EXPECT_GT(outOfRange, 10);
  EXPECT_GT(notReached, 200);
}

// Dense webs of few tasks with zero and half lengths: many paths of equal length, so nodes are
// relabelled again and again with equal candidates, along paths taken in different orders, and
// from Distances that a half rounds to the same candidate.
TEST_F(RandomWebs, EqualCandidatesAlongManyPathsAsTheLiteralSearch) {
  static constexpr std::array<float, 5> kLengths = {0, 0, 1, 0.5f, 1.5f};
  int skipped = 0;
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    SCOPED_TRACE(seed);
    rng.seed(seed);
    web.Clear();
    const int tasks = 4 + static_cast<int>(Below(9));
    for (int i = 1; i <= tasks; ++i) Task(std::to_string(i), 0);
    // Links only from an earlier to a later task of a shuffled order, about half of all pairs.
    std::vector<int> order(tasks);
    for (int i = 0; i < tasks; ++i) order[i] = i + 1;
    for (int i = tasks - 1; i > 0; --i) std::swap(order[i], order[Below(i + 1)]);
    for (int a = 0; a < tasks; ++a) {
      for (int b = a + 1; b < tasks; ++b) {
        if (Below(2) == 0) Join(std::to_string(order[a]), std::to_string(order[b]));
      }
    }
    Rebuild();
    // Lengths after the links are made: UpdateNode puts them on every link unrounded.
    for (int i = 1; i <= tasks; ++i) {
      ASSERT_EQ(ed.UpdateNode(N(std::to_string(i)), std::to_string(i), kLengths[Below(5)]),
                std::nullopt);
    }
    if (!CompareWithLiteral(web, 1 << 18)) ++skipped;
    if (HasFailure()) return;
  }
  EXPECT_LT(skipped, 15);
}

// Lattices and ladders of unit tasks: the queue search's entries grow with the number of
// equal paths; the analysis is linear.
class Lattices : public AnalysisTest {
 protected:
  // rows x cols unit tasks, each linked to its right, then its lower neighbour.
  void Lattice(int rows, int cols) {
    web.Clear();
    auto key = [&](int r, int c) { return std::to_string(r * cols + c + 1); };
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) Task(key(r, c), 1);
    }
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (c + 1 < cols) ed.AddLink(N(key(r, c)), N(key(r, c + 1)), 1);
        if (r + 1 < rows) ed.AddLink(N(key(r, c)), N(key(r + 1, c)), 1);
      }
    }
    Rebuild();
  }
  // Joint "J<k>" -> "U<k>", "V<k>" -> "J<k+1>", unit tasks.
  void Ladder(int diamonds) {
    web.Clear();
    for (int k = 0; k <= diamonds; ++k) {
      Task("J" + std::to_string(k), 1);
      if (k == diamonds) break;
      Task("U" + std::to_string(k), 1);
      Task("V" + std::to_string(k), 1);
    }
    for (int k = 0; k < diamonds; ++k) {
      const std::string j = "J" + std::to_string(k), next = "J" + std::to_string(k + 1);
      for (const std::string side : {"U", "V"}) {
        ed.AddLink(N(j), N(side + std::to_string(k)), 1);
        ed.AddLink(N(side + std::to_string(k)), N(next), 1);
      }
    }
    Rebuild();
  }
  int CriticalCount() const { return static_cast<int>(CriticalKeys().size()); }
};

TEST_F(Lattices, SmallOnesAsTheLiteralSearch) {
  for (const auto& [rows, cols] :
       std::vector<std::pair<int, int>>{{1, 6}, {3, 4}, {6, 6}, {8, 7}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols));
    Lattice(rows, cols);
    EXPECT_TRUE(CompareWithLiteral(web, 1 << 22));
  }
  for (int diamonds : {1, 2, 5, 12}) {
    SCOPED_TRACE(std::to_string(diamonds) + " diamonds");
    Ladder(diamonds);
    EXPECT_TRUE(CompareWithLiteral(web, 1 << 22));
  }
}

// Two long chains of unit tasks side by side, joined every 20 tasks by a task linked from both:
// few tasks have two tight links in, but telling which of two comes later in the search's walk
// climbs back to "St" each time, further than pass 1's comparisons allow, so pass 2 walks
// instead; and a few joins near "St", where the comparisons finish.
TEST_F(Lattices, ChainsJoinedOftenAsTheLiteralSearch) {
  for (const int length : {400, 40}) {
    SCOPED_TRACE(length);
    web.Clear();
    for (int i = 1; i <= length; ++i) {
      Task("A" + std::to_string(i), 1);
      Task("B" + std::to_string(i), 1);
      if (i > 1) {
        Join("A" + std::to_string(i - 1), "A" + std::to_string(i));
        Join("B" + std::to_string(i - 1), "B" + std::to_string(i));
      }
      if (i % 20 == 0) {
        const std::string join = "M" + std::to_string(i);
        Task(join, 1);
        Join("A" + std::to_string(i), join);
        Join("B" + std::to_string(i), join);
      }
    }
    Rebuild();
    EXPECT_TRUE(CompareWithLiteral(web, 1 << 20));
    // Analysed again, as every refresh does: the next analyses skip choosing in pass 1, one in
    // a few tries it again; the fields stay the same.
    const Fields first = TakeFields(web);
    for (int again = 0; again < 9; ++again) {
      ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
      ASSERT_EQ(TakeFields(web), first) << again;
    }
  }
}

// Far beyond what the queue search could ever finish (a 12 x 12 lattice takes it 2.7 million
// entries, k diamonds about 4 * 2^k).
TEST_F(Lattices, LargeOnesInLinearTime) {
  Lattice(90, 90);
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  EXPECT_EQ(web.Distance(*N("Fn")), 179);
  EXPECT_EQ(CriticalCount(), 180);  // from St, 179 tasks, to Fn

  // The queue's tie rule on a ladder: each joint is relabelled last from its second side.
  Ladder(3000);
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  EXPECT_EQ(web.Distance(*N("Fn")), 6001);
  EXPECT_EQ(CriticalCount(), 6002);
  for (int k : {0, 1, 1500, 2999}) {
    EXPECT_TRUE(web.Critical(*L("V" + std::to_string(k), "J" + std::to_string(k + 1)))) << k;
    EXPECT_FALSE(web.InTree(*L("U" + std::to_string(k), "J" + std::to_string(k + 1)))) << k;
  }
}

}  // namespace
}  // namespace tarnel::test
