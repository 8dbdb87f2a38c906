#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/DenseWeb.h"
#include "model/KeyedTable.h"
#include "model/Link.h"
#include "model/Node.h"
#include "model/NodeOrder.h"

namespace tarnel {

inline constexpr const char* kStartKey = "St";
inline constexpr const char* kFinishKey = "Fn";
inline constexpr int16_t kMaxNodeCounter = 32767;

// The web-wide state: the tables of nodes and links and what follows from them. Whether the
// web is saved, and in which file, is its document's (app/Document).
class Web {
 public:
  Web() = default;
  ~Web() { Clear(); }
  Web(const Web&) = delete;
  Web& operator=(const Web&) = delete;

  KeyedTable<Node> NodeTable;
  KeyedTable<Link> LinkTable;
  bool DirtyWeb = false;  // "St" and "Fn" must be rebuilt before the next drawing
  int16_t NodeCounter = 0;
  // The order of the nodes that AddLink's loop test relies on, kept by the Editor. It knows the
  // task links only: no path between tasks runs through "St" or "Fn".
  NodeOrder Order;
  // The web as dense arrays, as the last analysis made them, and what it found over them
  // (the analysis's business: read what it found through the calls below).
  DenseWeb Dense;
  AnalysisOutputs Analysed;

  // What the last analysis found of a node or a link: its longest distance from "St" (0 when
  // not reached or not analysed), the link of that longest path (none for "St", a node not
  // reached or not analysed), its schedule (none: not reached, or no finished analysis);
  // whether a link is some node's InLink, and whether it lies on the critical path. A node or
  // link made, or a link taken out, since then counts as not analysed.
  int16_t Distance(const Node& n) const {
    if (!Found(n)) return 0;
    const int32_t d = Analysed.Distance[n.DenseIndex];
    return static_cast<int16_t>(d < 0 || n.DenseIndex == Dense.Start ? 0 : d);
  }
  const Link* InLink(const Node& n) const {
    if (!Found(n)) return nullptr;
    const int32_t a = Analysed.InArc[n.DenseIndex];
    return a < 0 ? nullptr : Dense.Links[a];
  }
  std::optional<TaskTimes> Times(const Node& n) const {
    if (!Found(n) || !Analysed.Timed || Analysed.Distance[n.DenseIndex] < 0) return std::nullopt;
    return Analysed.Times[n.DenseIndex];
  }
  bool InTree(const Link& l) const { return Marked(l, AnalysisOutputs::kInTree); }
  bool Critical(const Link& l) const { return Marked(l, AnalysisOutputs::kCritical); }

  // Runs Cleanup on every node and link, then empties NodeTable, LinkTable and Order, so that
  // every node and link is freed. DirtyWeb and NodeCounter are untouched.
  void Clear();

  // A link that touches a node about to be given a new key: its place among LinkTable's
  // entries and its key afterwards.
  struct Rekeyed {
    LinkPtr Link;
    std::string NewKey;
    std::size_t Place = 0;
  };
  // The links that touch Nd, in LinkTable order, as they would be with Nd keyed Key.
  std::vector<Rekeyed> LinksRekeyed(const NodePtr& Nd, const std::string& Key) const;

  // Gives Nd the key Key: files it under Key and the links that touch it, LinksRekeyed(Nd,
  // Key), under their new keys, in LinkTable and in their From nodes' Links, each in its place.
  // The caller has made sure that no other node holds Key and no link that stays holds one of
  // the new keys.
  void Rekey(const NodePtr& Nd, const std::string& Key, const std::vector<Rekeyed>& links);

  // Raises NodeCounter by one and returns it; at kMaxNodeCounter it stays there.
  int16_t StepNodeCounter() {
    if (NodeCounter < kMaxNodeCounter) ++NodeCounter;
    return NodeCounter;
  }

  // The entries under "St" and "Fn", or empty.
  NodePtr StartNode() const { return NodeTable.Item(kStartKey); }
  NodePtr FinishNode() const { return NodeTable.Item(kFinishKey); }

 private:
  bool Current() const { return Analysed.Valid && Analysed.Of == Dense.Made; }
  bool Found(const Node& n) const { return Current() && Dense.Holds(n); }
  bool Marked(const Link& l, uint8_t mark) const {
    return Current() && Dense.Holds(l) && (Analysed.Marks[l.DenseIndex] & mark) != 0;
  }
};

// True for "St" and "Fn", the keys of the start and finish nodes.
bool IsReservedKey(const std::string& key);

// True for a key that no task may have: "St", "Fn", and every key that begins with "St-" or
// "Fn-" or ends with "-St" or "-Fn". The links of the start and finish nodes are keyed
// "St-" + task and task + "-Fn"; a task link from a task keyed "St-..." or to one keyed
// "...-Fn" could take such a key before the rebuild needs it (and "...-St", "Fn-..." make the
// rebuild's links look like reverse links), which would leave a task unlinked.
bool IsReservedTaskKey(const std::string& key);

// True for the keys of the links of "St" ("St-" + task) and of "Fn" (task + "-Fn"). No task link
// holds such a key (IsReservedTaskKey), so the key alone tells these links from task links.
bool IsStartLinkKey(std::string_view key);
bool IsFinishLinkKey(std::string_view key);
inline bool IsDummyLinkKey(std::string_view key) {
  return IsStartLinkKey(key) || IsFinishLinkKey(key);
}

}  // namespace tarnel
