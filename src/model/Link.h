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
  bool InTree = false;    // some node's InLink (analysis)
  bool Critical = false;  // on the critical path (analysis)

  // Breaks the link's references to its nodes.
  void Cleanup();
};

using LinkPtr = std::shared_ptr<Link>;

// For a link that leaves the web: its To node no longer names it as InLink.
inline void DropInLink(const Link& l) {
  if (l.Nd2 && l.Nd2->InLink.get() == &l) l.Nd2->InLink.reset();
}

// The key of the link from the key a to the key b.
inline std::string LinkKey(const std::string& a, const std::string& b) {
  return a + "-" + b;
}

}  // namespace tarnel
