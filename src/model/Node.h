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

// One task of the web, or the start node "St" or the finish node "Fn". What the analysis finds of
// it (Distance, InLink, Times) the web keeps in arrays beside its dense view (Web::Distance ...).
struct Node {
  std::string Key;
  float X = 0;  // centre, twips
  float Y = 0;
  KeyedTable<Link> Links;          // outgoing links, each under its link Key
  float Length = 0;
  // Its index in the web's dense view and in what the analysis found (-1: none, or forgotten
  // since: see DropInLink).
  mutable int32_t DenseIndex = -1;
  int OrderPlace = -1;  // where the web's Order keeps the node (its own business)
  bool Terminator = true;  // to be linked to "Fn" at the next rebuild
  bool Initiator = true;   // to be linked from "St" at the next rebuild

  // Breaks the node's references to links: empties Links.
  void Cleanup();
};

using NodePtr = std::shared_ptr<Node>;

}  // namespace tarnel
