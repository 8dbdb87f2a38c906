#include "BenchWebs.h"

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/Numbers.h"

namespace tarnel::bench {

namespace {

// A seeded generator whose draws are the same on every platform (the standard distributions
// are not).
class Draw {
 public:
  explicit Draw(uint32_t seed) : engine_(seed) {}
  // 0 ... n - 1
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }

 private:
  std::mt19937 engine_;
};

// Adds tasks "1" ... "count" with the given positions and lengths; returns them in order.
template <typename Place>
std::vector<NodePtr> AddTasks(BenchWeb& bw, int count, Place&& place) {
  std::vector<NodePtr> tasks;
  tasks.reserve(count);
  for (int i = 0; i < count; ++i) {
    const std::string key = std::to_string(i + 1);
    float x = 0, y = 0, length = 1;
    place(i, x, y, length);
    bw.editor.InsertNode(x, y, key, length);
    tasks.push_back(bw.web.NodeTable.Item(key));
  }
  return tasks;
}

// A link as the Add Link command makes it: the From node's Length rounded. The webs are
// loop-free by construction; AddLink's loop test costs a search only for a link against the
// web's Order.
bool Join(BenchWeb& bw, const NodePtr& from, const NodePtr& to) {
  return bw.editor.AddLink(from, to, ToInt32(from->Length).value_or(0)) == LinkResult::Added;
}

// Links `links` distinct random pairs, each from a task to one at most `span` places later in
// `order`.
void AddForwardLinks(BenchWeb& bw, const std::vector<NodePtr>& order, int links, uint32_t span,
                     Draw& draw) {
  const auto n = static_cast<uint32_t>(order.size());
  for (int made = 0; made < links;) {
    const uint32_t from = draw.Below(n - 1);
    const uint32_t to = std::min(n - 1, from + 1 + draw.Below(span));
    if (Join(bw, order[from], order[to])) ++made;
  }
}

std::unique_ptr<BenchWeb> Finish(std::unique_ptr<BenchWeb> bw) {
  bw->Rebuild();
  return bw;
}

}  // namespace

std::unique_ptr<BenchWeb> MakeRandom32k(uint32_t seed) {
  constexpr int kTasks = 32765;
  constexpr int kLinks = 32000;
  auto bw = std::make_unique<BenchWeb>(kWindowWidth, kWindowHeight);
  Draw draw(seed);
  const auto columns = static_cast<uint32_t>(8 * kWindowWidth / 500);
  const auto rows = static_cast<uint32_t>(8 * kWindowHeight / 500);
  std::vector<NodePtr> tasks = AddTasks(*bw, kTasks, [&](int, float& x, float& y, float& len) {
    x = 500.0f * static_cast<float>(1 + draw.Below(columns));
    y = 500.0f * static_cast<float>(1 + draw.Below(rows));
    len = static_cast<float>(1 + draw.Below(9));
  });
  // The links follow a shuffled order, so NodeTable's order is not a topological one.
  for (std::size_t i = tasks.size() - 1; i > 0; --i) {
    std::swap(tasks[i], tasks[draw.Below(static_cast<uint32_t>(i + 1))]);
  }
  AddForwardLinks(*bw, tasks, kLinks, 64, draw);
  return Finish(std::move(bw));
}

std::unique_ptr<BenchWeb> MakeGrid181() {
  constexpr int kSide = 181;
  auto bw = std::make_unique<BenchWeb>(kWindowWidth, kWindowHeight);
  std::vector<NodePtr> tasks =
      AddTasks(*bw, kSide * kSide, [&](int i, float& x, float& y, float& len) {
        x = 500.0f * static_cast<float>(1 + i % kSide);
        y = 500.0f * static_cast<float>(1 + i / kSide);
        len = 1;
      });
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      const NodePtr& nd = tasks[r * kSide + c];
      if (c + 1 < kSide) Join(*bw, nd, tasks[r * kSide + c + 1]);
      if (r + 1 < kSide) Join(*bw, nd, tasks[(r + 1) * kSide + c]);
    }
  }
  return Finish(std::move(bw));
}

std::unique_ptr<BenchWeb> MakeLadder10k() {
  constexpr int kDiamonds = 10000;
  auto bw = std::make_unique<BenchWeb>(kWindowWidth, kWindowHeight);
  // Task 3k + 1 is the k-th joint, 3k + 2 and 3k + 3 the two sides of the diamond after it.
  std::vector<NodePtr> tasks =
      AddTasks(*bw, 3 * kDiamonds + 1, [&](int i, float& x, float& y, float& len) {
        x = 500.0f * static_cast<float>(1 + i / 3);
        y = 500.0f * static_cast<float>(1 + i % 3);
        len = 1;
      });
  for (int k = 0; k < kDiamonds; ++k) {
    const NodePtr& joint = tasks[3 * k];
    const NodePtr& next = tasks[3 * k + 3];
    for (int side = 1; side <= 2; ++side) {
      Join(*bw, joint, tasks[3 * k + side]);
      Join(*bw, tasks[3 * k + side], next);
    }
  }
  return Finish(std::move(bw));
}

std::unique_ptr<BenchWeb> MakeVisible2000(uint32_t seed) {
  constexpr int kTasks = 2000;
  constexpr int kLinks = 3000;
  constexpr float kWidth = 28800;   // 1920 px at 96 dpi
  constexpr float kHeight = 16200;  // 1080 px
  auto bw = std::make_unique<BenchWeb>(kWidth, kHeight);
  Draw draw(seed);
  // Grid points well inside the client area (frame, caption and menu bar take about 1000).
  const auto columns = static_cast<uint32_t>((kWidth - 1000) / 500);
  const auto rows = static_cast<uint32_t>((kHeight - 2000) / 500);
  std::vector<NodePtr> tasks = AddTasks(*bw, kTasks, [&](int, float& x, float& y, float& len) {
    x = 500.0f * static_cast<float>(1 + draw.Below(columns));
    y = 500.0f * static_cast<float>(1 + draw.Below(rows));
    len = static_cast<float>(1 + draw.Below(9));
  });
  AddForwardLinks(*bw, tasks, kLinks, 40, draw);
  return Finish(std::move(bw));
}

std::unique_ptr<BenchWeb> MakeBenchWeb(std::string_view name) {
  if (name == "random32k") return MakeRandom32k();
  if (name == "grid181") return MakeGrid181();
  if (name == "ladder10k") return MakeLadder10k();
  if (name == "visible2000") return MakeVisible2000();
  return nullptr;
}

NodePtr AddHub(BenchWeb& bw, float X, float Y) {
  bw.editor.InsertNode(X, Y, "hub", 1);
  const NodePtr hub = bw.web.NodeTable.Item("hub");
  const std::vector<NodePtr> nodes = bw.web.NodeTable.Items();
  int links = 0;
  for (std::size_t i = 0; i < nodes.size() && links < 2000; i += 16) {
    if (!IsReservedKey(nodes[i]->Key) && nodes[i] != hub) {
      links += bw.editor.AddLink(hub, nodes[i], 1) == LinkResult::Added;
    }
  }
  return hub;
}

}  // namespace tarnel::bench
