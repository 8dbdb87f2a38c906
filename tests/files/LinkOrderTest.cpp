#include <algorithm>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/LinkOrder.h"

namespace tarnel::test {
namespace {

// Whether `to` reaches `from` along the edges, by a plain search.
bool Reaches(const std::vector<std::vector<int>>& out, int start, int target) {
  std::vector<char> seen(out.size(), 0);
  std::vector<int> stack{start};
  seen[start] = 1;
  while (!stack.empty()) {
    const int n = stack.back();
    stack.pop_back();
    if (n == target) return true;
    for (const int m : out[n]) {
      if (!seen[m]) {
        seen[m] = 1;
        stack.push_back(m);
      }
    }
  }
  return false;
}

// Random edges offered one by one, from random starting orders: the order's answer matches a
// plain search every time, and the order stays topological for the edges taken.
TEST(LinkOrder, AgreesWithAPlainSearch) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const int n = 2 + static_cast<int>(random() % 40);
    std::vector<int> start(n);
    std::iota(start.begin(), start.end(), 0);
    std::shuffle(start.begin(), start.end(), random);
    LinkOrder order(start);
    std::vector<std::vector<int>> out(n);
    std::vector<std::pair<int, int>> taken;
    for (int i = 0; i < 4 * n; ++i) {
      const int a = static_cast<int>(random() % n);
      const int b = static_cast<int>(random() % n);
      const bool loops = Reaches(out, b, a);
      ASSERT_EQ(order.WouldLoop(a, b), loops) << round << ": " << a << "->" << b;
      if (loops) continue;
      order.Add(a, b);
      out[a].push_back(b);
      taken.emplace_back(a, b);
    }
    // The depth-first order of a loop-free graph puts every edge forward.
    const std::vector<int> position = DepthFirstOrder(n, taken);
    std::vector<int> sorted = position;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> identity(n);
    std::iota(identity.begin(), identity.end(), 0);
    ASSERT_EQ(sorted, identity);
    for (const auto& [a, b] : taken) ASSERT_LT(position[a], position[b]);
  }
}

TEST(LinkOrder, DepthFirstOrderShowsLoopsAsBackwardEdges) {
  const std::vector<std::pair<int, int>> cases[] = {
      {{0, 1}, {1, 2}, {2, 0}},
      {{3, 3}},
      {{2, 1}, {1, 0}, {0, 3}, {3, 2}},
  };
  for (const auto& edges : cases) {
    const std::vector<int> position = DepthFirstOrder(4, edges);
    EXPECT_TRUE(std::any_of(edges.begin(), edges.end(), [&](const auto& e) {
      return position[e.first] >= position[e.second];
    }));
  }
}

}  // namespace
}  // namespace tarnel::test
