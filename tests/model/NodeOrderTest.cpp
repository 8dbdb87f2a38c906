#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/Node.h"
#include "model/NodeOrder.h"

namespace tarnel::test {
namespace {

// The graph as the order was told it, with a plain search to compare against.
struct Graph {
  std::set<std::pair<int, int>> links;
  std::set<int> nodes;

  bool Reaches(int from, int to) const {
    std::set<int> seen{from};
    std::vector<int> stack{from};
    while (!stack.empty()) {
      const int n = stack.back();
      stack.pop_back();
      if (n == to) return true;
      for (const auto& [a, b] : links) {
        if (a == n && seen.insert(b).second) stack.push_back(b);
      }
    }
    return false;
  }
};

// Random nodes and links coming and going, in every way the Editor changes them: the order
// answers every question of reach as a plain search does, after every step.
TEST(NodeOrder, AnswersAsAPlainSearchWhateverComesAndGoes) {
  std::mt19937 random(5);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 300; ++round) {
    const int size = 2 + pick(24);
    std::vector<Node> nodes(static_cast<std::size_t>(size));
    const auto at = [&](int i) { return &nodes[static_cast<std::size_t>(i)]; };
    NodeOrder order;
    Graph graph;
    for (int i = 0; i < size; ++i) {
      if (pick(3) > 0) {
        order.AddNode(at(i), pick(4) == 0);
        graph.nodes.insert(i);
      }
    }
    if (pick(2) == 0) {  // a start order for the nodes without links, as the reader gives one
      std::vector<Node*> arranged;
      for (const int i : graph.nodes) arranged.push_back(at(i));
      std::shuffle(arranged.begin(), arranged.end(), random);
      arranged.resize(arranged.size() / 2);
      order.Arrange(arranged);
    }
    for (int step = 0; step < 6 * size; ++step) {
      const int a = pick(size), b = pick(size);
      const int what = pick(20);
      if (what < 12) {
        // A link, when it closes no loop: the loop test, then the link, as AddLink makes it;
        // now and then another link goes in between, which can only take loops away.
        const bool loops = graph.Reaches(b, a) || a == b;
        ASSERT_EQ(order.Reaches(at(b), at(a)), loops) << round << ": " << a << "->" << b;
        if (!loops && !graph.links.empty() && pick(3) == 0) {
          const auto gone =
              std::next(graph.links.begin(), pick(static_cast<int>(graph.links.size())));
          order.RemoveLink(at(gone->first), at(gone->second));
          graph.links.erase(gone);
        }
        if (!loops && !graph.links.count({a, b})) {
          order.AddLink(at(a), at(b));
          graph.links.insert({a, b});
          graph.nodes.insert(a);
          graph.nodes.insert(b);
        }
      } else if (what < 16) {
        order.RemoveLink(at(a), at(b));
        graph.links.erase({a, b});
      } else if (what < 18) {
        order.RemoveNode(at(a));
        std::erase_if(graph.links, [&](const auto& l) { return l.first == a || l.second == a; });
        graph.nodes.erase(a);
      } else if (what < 19 && !graph.nodes.count(a)) {
        order.AddNode(at(a), pick(2) == 0);
        graph.nodes.insert(a);
      } else if (what < 20 && pick(10) == 0) {
        order.Clear();
        graph = Graph{};
      }
      for (int k = 0; k < 8; ++k) {
        const int x = pick(size), y = pick(size);
        ASSERT_EQ(order.Reaches(at(x), at(y)), graph.Reaches(x, y))
            << round << " step " << step << ": " << x << " reaches " << y;
      }
    }
  }
}

// A long path: its first node reaches its last without a search; a link back along it is a
// loop, one forward is not, and cutting the path anywhere cuts the reach.
TEST(NodeOrder, APathAnswersAtOnceAndCutsWhereItIsCut) {
  constexpr int kLength = 2000;
  std::vector<Node> nodes(kLength);
  NodeOrder order;
  for (Node& n : nodes) order.AddNode(&n);
  for (int i = 0; i + 1 < kLength; ++i) order.AddLink(&nodes[i], &nodes[i + 1]);
  EXPECT_TRUE(order.Reaches(&nodes[0], &nodes[kLength - 1]));
  EXPECT_TRUE(order.Reaches(&nodes[10], &nodes[1500]));
  EXPECT_FALSE(order.Reaches(&nodes[1500], &nodes[10]));

  order.RemoveLink(&nodes[999], &nodes[1000]);
  EXPECT_TRUE(order.Reaches(&nodes[0], &nodes[999]));
  EXPECT_TRUE(order.Reaches(&nodes[1000], &nodes[kLength - 1]));
  EXPECT_FALSE(order.Reaches(&nodes[0], &nodes[1000]));
  order.AddLink(&nodes[1500], &nodes[0]);  // no loop any more
  EXPECT_TRUE(order.Reaches(&nodes[1000], &nodes[999]));
  order.RemoveNode(&nodes[1200]);
  EXPECT_FALSE(order.Reaches(&nodes[1000], &nodes[999]));
  EXPECT_TRUE(order.Reaches(&nodes[1300], &nodes[999]));
}

// Nodes of a path taken out and put back thousands of times, as undo and redo do, and the path
// arranged anew: the positions are numbered again whenever they spread, and every answer and
// the sequence stay those of the path.
TEST(NodeOrder, NodesThatComeAndGoKeepTheOrder) {
  constexpr int kLength = 30;
  std::vector<Node> nodes(kLength);
  NodeOrder order;
  std::vector<Node*> path;
  for (Node& n : nodes) path.push_back(&n);
  std::reverse(path.begin(), path.end());
  order.Arrange(path);  // against the path, which its links then repair
  for (int i = 0; i + 1 < kLength; ++i) order.AddLink(&nodes[i], &nodes[i + 1]);
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const int k = static_cast<int>(random() % kLength);
    order.RemoveNode(&nodes[k]);
    ASSERT_EQ(order.NodeCount(), static_cast<std::size_t>(kLength - 1));
    order.AddNode(&nodes[k], random() % 2 == 0);
    if (k > 0) order.AddLink(&nodes[k - 1], &nodes[k]);
    if (k + 1 < kLength) order.AddLink(&nodes[k], &nodes[k + 1]);
    const int a = static_cast<int>(random() % kLength), b = static_cast<int>(random() % kLength);
    ASSERT_EQ(order.Reaches(&nodes[a], &nodes[b]), a <= b) << round << ": " << a << ", " << b;
  }
  std::vector<int> sequence;
  order.Sequence(sequence);
  std::vector<int> expected;
  for (const Node& n : nodes) expected.push_back(order.PlaceOf(&n));
  EXPECT_EQ(sequence, expected);
  EXPECT_LE(order.PlaceCount(), static_cast<std::size_t>(kLength));
}

}  // namespace
}  // namespace tarnel::test
