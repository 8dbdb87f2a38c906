/*
 * Checks that a web's tasks are laid out in columns on a grid, with links running left to right
 * and few of them crossing. The fixture turns the result of ArrangeWeb into a map from key to
 * place, which the grid check and the crossing count then read together with the web's links. One
 * web pins the exact columns, one must come out without crossings, and random ones must beat a
 * plain stacking of the same columns.
 */
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/Layout.h"
#include "model/Numbers.h"
#include "support/WebWorld.h"

namespace tarnel::test {
namespace {

struct LayoutTest : ::testing::Test, WebWorld {
  std::map<std::string, Point> Arrange() {
    std::map<std::string, Point> at;
    for (const Placement& p : ArrangeWeb(web)) at[p.Nd->Key] = p.At;
    return at;
  }

  // The pairs of task links that cross, drawn straight between the places.
  int Crossings(const std::map<std::string, Point>& at) const {
    std::vector<std::pair<Point, Point>> segments;
    web.LinkTable.ForEach([&](const LinkPtr& l) {
      if (at.count(l->Nd1->Key) && at.count(l->Nd2->Key)) {
        segments.emplace_back(at.at(l->Nd1->Key), at.at(l->Nd2->Key));
      }
    });
    // The side of the line a-b on which c lies, as 1, 0 or -1: for a (0,0) and b (2,0), c (1,1)
    // gives 1 and c (1,-1) gives -1.
    const auto side = [](Point a, Point b, Point c) {
      const double v = (double(b.X) - a.X) * (double(c.Y) - a.Y) - (double(b.Y) - a.Y) * (double(c.X) - a.X);
      return (v > 0) - (v < 0);
    };
    int count = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      for (std::size_t j = i + 1; j < segments.size(); ++j) {
        const auto [a, b] = segments[i];
        const auto [c, d] = segments[j];
        // Strictly opposite sides both ways, so links that share an end give 0 and do not count.
        if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) ++count;
      }
    }
    return count;
  }

  void ExpectGridAndLeftToRight(const std::map<std::string, Point>& at) const {
    for (const auto& [key, p] : at) {
      EXPECT_EQ(std::fmod(p.X, 500.0f), 0) << key;
      EXPECT_EQ(std::fmod(p.Y, 500.0f), 0) << key;
      EXPECT_GE(p.Y, 500) << key;
    }
    web.LinkTable.ForEach([&](const LinkPtr& l) {
      if (at.count(l->Nd1->Key) && at.count(l->Nd2->Key)) {
        EXPECT_LT(at.at(l->Nd1->Key).X, at.at(l->Nd2->Key).X) << l->Key;
      }
    });
  }
};

TEST_F(LayoutTest, ColumnsByRankOnGridPointsRightOfTheStart) {
  Task("A", 1, 7000, 7000);
  Task("B");
  Task("C");
  Task("D");
  Task("Alone");
  Join("A", "B");
  Join("B", "C");
  Join("A", "C");  // C's rank is 2, by its longest path
  Join("C", "D");
  Rebuild();  // "St" and "Fn" stand where the window has them and are not laid out
  const std::map<std::string, Point> at = Arrange();
  ASSERT_EQ(at.size(), 5u);
  // A task stands one pitch right of 500 for rank 0 and one more for each rank, so C with rank 2
  // is at three pitches.
  EXPECT_EQ(at.at("A").X, 500 + kLayoutColumnPitch);
  EXPECT_EQ(at.at("Alone").X, 500 + kLayoutColumnPitch);
  EXPECT_EQ(at.at("B").X, 500 + 2 * kLayoutColumnPitch);
  EXPECT_EQ(at.at("C").X, 500 + 3 * kLayoutColumnPitch);
  EXPECT_EQ(at.at("D").X, 500 + 4 * kLayoutColumnPitch);
  EXPECT_NE(at.at("A").Y, at.at("Alone").Y);
  ExpectGridAndLeftToRight(at);
  EXPECT_TRUE(ArrangeWeb(Web()).empty());
}

TEST_F(LayoutTest, WebsThatCanBeDrawnWithoutCrossingsAre) {
  // Two chains whose links cross in NodeTable order, and a tree whose leaves come in an order
  // that crosses its branches.
  for (const char* t : {"a1", "b1", "a2", "b2", "b3", "a3"}) Task(t);
  // In table order b3 comes before a3 and y1 before x1, so a2-a3 would cross b2-b3 and x-x1 would
  // cross y-y1.
  Join("a1", "a2");
  Join("a2", "a3");
  Join("b1", "b2");
  Join("b2", "b3");
  for (const char* t : {"r", "x", "y", "x2", "y1", "x1", "y2"}) Task(t);
  Join("r", "x");
  Join("r", "y");
  Join("x", "x1");
  Join("y", "y1");
  Join("x", "x2");
  Join("y", "y2");
  const std::map<std::string, Point> at = Arrange();
  ExpectGridAndLeftToRight(at);
  EXPECT_EQ(Crossings(at), 0);
}

TEST_F(LayoutTest, RandomWebsKeepEveryLinkLeftToRightWithFewerCrossingsThanTheirOrder) {
  std::mt19937 rng(5);
  int fewer = 0;
  for (int round = 0; round < 20; ++round) {
    web.Clear();
    std::vector<NodePtr> nodes;
    for (int i = 0; i < 60; ++i) nodes.push_back(Task(std::to_string(round) + "-" + std::to_string(i)));
    for (int i = 0; i < 90; ++i) {
      const std::size_t a = rng() % nodes.size(), b = rng() % nodes.size();
      // Links go from earlier to later nodes only, so no loop can arise; about 44 of the 90 draws
      // pass.
      if (a < b) ed.AddLink(nodes[a], nodes[b], 1);
    }
    const std::map<std::string, Point> at = Arrange();
    ExpectGridAndLeftToRight(at);
    // The same columns, each in NodeTable order.
    std::map<std::string, Point> plain = at;
    std::map<float, float> rows;
    web.NodeTable.ForEach([&](const NodePtr& n) {
      Point& p = plain[n->Key];
      // A column's entry starts at 0, so its nodes stand at one pitch, two pitches and so on.
      p.Y = rows[p.X] += kLayoutRowPitch;
    });
    if (Crossings(at) < Crossings(plain)) ++fewer;
  }
  EXPECT_EQ(fewer, 20);
}

}  // namespace
}  // namespace tarnel::test
