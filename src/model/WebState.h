#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/EditStep.h"
#include "model/Link.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The web as it stands before Undo or Redo of a step, to be put back whole when that runs out
// of memory halfway: the entries of NodeTable and LinkTable in their order, the keys, values
// and Links of the nodes that the step, or the taking out of "St" and "Fn", can change, the
// keys and lengths of such links, NodeCounter and DirtyWeb; the loop test's order is made anew
// from them. It shares the nodes and links and copies none of them. Making it may run out of
// memory too; then nothing has changed yet.
class WebState {
 public:
  // withOrder false: the loop test's order is not made anew (for a change that leaves it
  // alone).
  WebState(const Web& web, const EditStep& step, bool withOrder = true);

  // Puts the web back as it was. Rebuilding the tables needs memory again, about as much as
  // they held.
  void Restore(Web& web) const;

 private:
  struct NodeState {
    NodePtr Nd;
    std::string Key;
    EditStep::NodeValues Values;
    std::vector<LinkPtr> Links;
  };
  struct LinkState {
    LinkPtr Link;
    std::string Key;
    float Length = 0;
  };

  std::vector<NodePtr> nodes_;  // NodeTable's entries, in order
  std::vector<LinkPtr> links_;  // LinkTable's
  std::vector<NodeState> touchedNodes_;
  std::vector<LinkState> touchedLinks_;
  bool withOrder_ = true;
  int16_t counter_ = 0;
  bool dirty_ = false;
};

}  // namespace tarnel
