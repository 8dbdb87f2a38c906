#pragma once

#include <cstdint>
#include <string>

#include "model/KeyedTable.h"
#include "model/Link.h"
#include "model/Node.h"

namespace tarnel {

inline constexpr const char* kStartKey = "St";
inline constexpr const char* kFinishKey = "Fn";
inline constexpr int16_t kMaxNodeCounter = 32767;

// The web-wide state: the one document of the program.
class Web {
 public:
  Web() = default;
  ~Web() { Clear(); }
  Web(const Web&) = delete;
  Web& operator=(const Web&) = delete;

  KeyedTable<Node> NodeTable;
  KeyedTable<Link> LinkTable;
  bool WebModified = false;
  int16_t NodeCounter = 0;
  std::string WebFileName;

  // Runs Cleanup on every node and link, then empties NodeTable and LinkTable, so that every
  // node and link is freed. Flags, NodeCounter and WebFileName are untouched.
  void Clear();

  // Raises NodeCounter by one and returns it; at kMaxNodeCounter it stays there.
  int16_t StepNodeCounter() {
    if (NodeCounter < kMaxNodeCounter) ++NodeCounter;
    return NodeCounter;
  }

  // The entries under "St" and "Fn", or empty.
  NodePtr StartNode() const { return NodeTable.Item(kStartKey); }
  NodePtr FinishNode() const { return NodeTable.Item(kFinishKey); }
};

bool IsReservedKey(const std::string& key);

}  // namespace tarnel
