#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/KeyedTable.h"

namespace tarnel {

struct Link;

// The schedule of a node as the analysis works it out, in time units from "St".
struct TaskTimes {
  int16_t EarlyStart = 0;   // Distance
  int16_t EarlyFinish = 0;  // EarlyStart + the length the node's links carry
  int16_t LateStart = 0;    // the latest start that keeps "Fn" at its Distance
  int16_t LateFinish = 0;   // LateStart + the length
  int16_t TotalFloat = 0;   // LateStart - EarlyStart
  int16_t FreeFloat = 0;    // how far it can slip before it delays a successor's EarlyStart
  bool operator==(const TaskTimes&) const = default;
};

// A reference to a link without a share in it, as a node names the link of its longest path
// (InLink): the link belongs to the web's tables (LinkTable and its From node's Links), and one
// that leaves the web is no node's InLink any more (DropInLink). Writing one is a plain store,
// where a shared reference would count on the link's own memory.
class LinkRef {
 public:
  LinkRef() = default;
  LinkRef(std::nullptr_t) {}                                    // NOLINT: as a pointer
  LinkRef(Link* link) : link_(link) {}                          // NOLINT
  LinkRef(const std::shared_ptr<Link>& link) : link_(link.get()) {}  // NOLINT

  Link* get() const { return link_; }
  Link* operator->() const { return link_; }
  Link& operator*() const { return *link_; }
  explicit operator bool() const { return link_ != nullptr; }
  void reset() { link_ = nullptr; }
  friend bool operator==(const LinkRef&, const LinkRef&) = default;

 private:
  Link* link_ = nullptr;
};

// One task of the web, or the start node "St" or the finish node "Fn".
struct Node {
  std::string Key;
  float X = 0;  // centre, twips
  float Y = 0;
  KeyedTable<Link> Links;          // outgoing links, each under its link Key
  int16_t Distance = 0;            // longest distance from "St" (analysis)
  int32_t DenseIndex = -1;         // its index in the last DenseWeb made (that one's business)
  LinkRef InLink;                  // the link of that longest path (analysis)
  std::optional<TaskTimes> Times;  // (analysis) none: not reached, or no finished analysis
  float Length = 0;
  bool Terminator = true;  // to be linked to "Fn" at the next rebuild
  bool Initiator = true;   // to be linked from "St" at the next rebuild
  int OrderPlace = -1;     // where the web's Order keeps the node (its own business)

  // Breaks the node's references to links: empties Links and forgets InLink.
  void Cleanup();
};

using NodePtr = std::shared_ptr<Node>;

}  // namespace tarnel
