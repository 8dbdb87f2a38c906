#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
