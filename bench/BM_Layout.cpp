// The automatic layout (ArrangeWeb) on plan-shaped webs of 2,000 and 32,767 tasks and on the
// shared random32k, and its crossings against Graphviz's dot, the field's layered layout, run
// through its C library on the same webs: both drawings counted alike, every link a straight
// line between the centres of its tasks, a pair of links that cross once counted once.
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "model/Layout.h"
#include "model/Numbers.h"

namespace tarnel::bench {
namespace {

// A web shaped as plans are: tasks "1" ... "n" of lengths 1 to 9, each linked from one to
// three of the 40 tasks before it (the first ones from none), so that work flows forward in
// chains that branch and join; about two links a task. Built through the Editor, loop-free.
std::unique_ptr<BenchWeb> MakePlanWeb(int tasks, uint32_t seed) {
  auto bw = std::make_unique<BenchWeb>(kWindowWidth, kWindowHeight);
  std::mt19937 rng(seed);
  std::vector<NodePtr> nodes;
  for (int i = 0; i < tasks; ++i) {
    const std::string key = std::to_string(i + 1);
    bw->editor.InsertNode(0, 0, key, static_cast<float>(1 + rng() % 9));
    nodes.push_back(bw->web.NodeTable.Item(key));
    if (i == 0) continue;
    const int links = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < links; ++k) {
      const int back = 1 + static_cast<int>(rng() % std::min(i, 40));
      const NodePtr& from = nodes[static_cast<std::size_t>(i - back)];
      bw->editor.AddLink(from, nodes.back(), LinkLengthOf(from->Length));
    }
  }
  bw->Rebuild();
  return bw;
}

BenchWeb& PlanWeb(int tasks) {
  static std::map<int, std::unique_ptr<BenchWeb>> webs;
  std::unique_ptr<BenchWeb>& bw = webs[tasks];
  if (!bw) bw = MakePlanWeb(tasks, 27);
  return *bw;
}

struct Segment {
  double X1, Y1, X2, Y2;
};

// The pairs of segments that cross at a point inside both (touching at an end is no crossing).
std::size_t Crossings(const std::vector<Segment>& s) {
  const auto side = [](double ax, double ay, double bx, double by, double cx, double cy) {
    const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (v > 0) - (v < 0);
  };
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    for (std::size_t j = i + 1; j < s.size(); ++j) {
      const Segment& a = s[i];
      const Segment& b = s[j];
      if (std::max(a.X1, a.X2) <= std::min(b.X1, b.X2) ||
          std::max(b.X1, b.X2) <= std::min(a.X1, a.X2)) {
        continue;
      }
      if (side(a.X1, a.Y1, a.X2, a.Y2, b.X1, b.Y1) * side(a.X1, a.Y1, a.X2, a.Y2, b.X2, b.Y2) < 0 &&
          side(b.X1, b.Y1, b.X2, b.Y2, a.X1, a.Y1) * side(b.X1, b.Y1, b.X2, b.Y2, a.X2, a.Y2) < 0) {
        ++count;
      }
    }
  }
  return count;
}

// The task links of the web, by their tasks' places in NodeTable's order of tasks.
std::vector<std::pair<int, int>> TaskLinks(const Web& web, std::vector<NodePtr>& tasks) {
  std::map<const Node*, int> place;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (IsReservedKey(n->Key)) return;
    place[n.get()] = static_cast<int>(tasks.size());
    tasks.push_back(n);
  });
  std::vector<std::pair<int, int>> links;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    const auto a = place.find(l->Nd1.get()), b = place.find(l->Nd2.get());
    if (a != place.end() && b != place.end()) links.emplace_back(a->second, b->second);
  });
  return links;
}

// dot's node centres for the tasks and links, laid out left to right; seconds it took.
std::vector<std::pair<double, double>> DotLayout(std::size_t tasks,
                                                 const std::vector<std::pair<int, int>>& links,
                                                 double& seconds) {
  const auto name = [](std::size_t i) {
    std::string n(1, 'n');
    n += std::to_string(i);
    return n;
  };
  std::string text = "digraph web { rankdir=LR; node [shape=circle, width=0.22, label=\"\"];\n";
  for (std::size_t i = 0; i < tasks; ++i) text += name(i) + ";\n";
  for (const auto& [a, b] : links) {
    text += name(static_cast<std::size_t>(a)) + " -> " + name(static_cast<std::size_t>(b)) + ";\n";
  }
  text += "}\n";
  GVC_t* gvc = gvContext();
  Agraph_t* g = agmemread(text.c_str());
  const auto start = std::chrono::steady_clock::now();
  gvLayout(gvc, g, "dot");
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<std::pair<double, double>> at(tasks);
  for (std::size_t i = 0; i < tasks; ++i) {
    std::string node = name(i);
    Agnode_t* n = agnode(g, node.data(), 0);
    at[i] = {ND_coord(n).x, -ND_coord(n).y};
  }
  gvFreeLayout(gvc, g);
  agclose(g);
  gvFreeContext(gvc);
  return at;
}

void BM_ArrangeWeb(benchmark::State& state, int tasks) {
  BenchWeb& bw = PlanWeb(tasks);
  std::size_t placed = 0;
  for (auto _ : state) {
    const std::vector<Placement> p = ArrangeWeb(bw.web);
    placed = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["tasks"] = static_cast<double>(placed);
  state.counters["links"] = static_cast<double>(bw.web.LinkTable.Count());
}

void BM_ArrangeWebRandom32k(benchmark::State& state) {
  static const std::unique_ptr<BenchWeb> bw = MakeRandom32k();
  for (auto _ : state) benchmark::DoNotOptimize(ArrangeWeb(bw->web).data());
}

// One layout each, timed for ArrangeWeb; the counters give both crossing counts, their ratio
// and dot's time.
void BM_ArrangeWebCrossings(benchmark::State& state, int tasks) {
  BenchWeb& bw = PlanWeb(tasks);
  std::vector<NodePtr> order;
  const std::vector<std::pair<int, int>> links = TaskLinks(bw.web, order);
  std::vector<Placement> placed;
  for (auto _ : state) placed = ArrangeWeb(bw.web);
  std::map<const Node*, Point> at;
  for (const Placement& p : placed) at[p.Nd.get()] = p.At;
  std::vector<Segment> ours, theirs;
  double seconds = 0;
  const std::vector<std::pair<double, double>> dot = DotLayout(order.size(), links, seconds);
  for (const auto& [a, b] : links) {
    const Point pa = at[order[a].get()], pb = at[order[b].get()];
    ours.push_back({pa.X, pa.Y, pb.X, pb.Y});
    theirs.push_back({dot[a].first, dot[a].second, dot[b].first, dot[b].second});
  }
  const std::size_t mine = Crossings(ours), peer = Crossings(theirs);
  state.counters["tarnel_crossings"] = static_cast<double>(mine);
  state.counters["dot_crossings"] = static_cast<double>(peer);
  state.counters["ratio"] = peer == 0 ? 0 : static_cast<double>(mine) / static_cast<double>(peer);
  state.counters["dot_s"] = seconds;
}

BENCHMARK_CAPTURE(BM_ArrangeWeb, 2000, 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrangeWeb, 32767, 32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrangeWebRandom32k)->Name("BM_ArrangeWeb/random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArrangeWebCrossings, 200, 200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ArrangeWebCrossings, 500, 500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ArrangeWebCrossings, 1000, 1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ArrangeWebCrossings, 2000, 2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ArrangeWebCrossings, 5000, 5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tarnel::bench
