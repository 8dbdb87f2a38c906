#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/KeyedTable.h"

namespace tarnel {

struct Link;

// One task of the web, or the start node "St" or the finish node "Fn".
struct Node {
  std::string Key;
  float X = 0;  // centre, twips
  float Y = 0;
  KeyedTable<Link> Links;        // outgoing links, each under its link Key
  int16_t Distance = 0;          // longest distance from "St" (analysis)
  std::shared_ptr<Link> InLink;  // the link of that longest path (analysis)
  float Length = 0;
  bool Terminator = true;  // to be linked to "Fn" at the next rebuild
  bool Initiator = true;   // to be linked from "St" at the next rebuild
  int OrderPlace = -1;     // where the web's Order keeps the node (its own business)

  // Breaks the node's references to links: empties Links and drops InLink.
  void Cleanup();
};

using NodePtr = std::shared_ptr<Node>;

}  // namespace tarnel
