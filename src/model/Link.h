#pragma once

#include <memory>
#include <string>

#include "model/Node.h"

namespace tarnel {

// One directed link from Nd1 to Nd2.
struct Link {
  std::string Key;  // Nd1's Key + "-" + Nd2's Key
  NodePtr Nd1;
  NodePtr Nd2;
  float Length = 0;
  // Its arc in the web's dense view, where the analysis keeps InTree and Critical (-1: none).
  mutable int32_t DenseIndex = -1;

  // Breaks the link's references to its nodes.
  void Cleanup();
};

using LinkPtr = std::shared_ptr<Link>;

// For a link that leaves the web: what the last analysis found of its To node is forgotten, so
// that no InLink names the link once it is gone (until the next analysis the node counts as
// not analysed).
inline void DropInLink(const Link& l) {
  if (l.Nd2) l.Nd2->DenseIndex = -1;
}

// The key of the link from the key a to the key b.
inline std::string LinkKey(const std::string& a, const std::string& b) {
  return a + "-" + b;
}

}  // namespace tarnel
