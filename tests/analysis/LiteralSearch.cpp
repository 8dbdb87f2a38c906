#include "LiteralSearch.h"

#include <deque>

#include "model/Numbers.h"

namespace tarnel::test {

std::optional<AnalysisResult> LiteralAnalyseWeb(Web& web, std::size_t maxEntries) {
  for (const NodePtr& n : web.NodeTable.Items()) {
    n->InLink = nullptr;
    n->Distance = 0;
  }
  for (const LinkPtr& l : web.LinkTable.Items()) {
    l->InTree = false;
    l->Critical = false;
  }
  std::deque<NodePtr> NodeQueue{web.NodeTable.Item(kStartKey)};
  std::size_t appended = 1;
  while (!NodeQueue.empty()) {
    const NodePtr N = NodeQueue.front();
    const int16_t d = N->Distance;
    NodeQueue.pop_front();
    for (const LinkPtr& L : N->Links.Items()) {
      const NodePtr T = L->Nd2;
      const float sum = static_cast<float>(d) + L->Length;
      const std::optional<int16_t> candidate = ToInt16(sum);
      if (!candidate) return AnalysisResult::TooLong;
      if (*candidate >= T->Distance) {
        if (++appended > maxEntries) return std::nullopt;
        NodeQueue.push_back(T);
        T->Distance = *candidate;
        T->InLink = L;
      }
    }
  }
  const NodePtr St = web.NodeTable.Item(kStartKey);
  NodePtr N = web.NodeTable.Item(kFinishKey);
  if (!N->InLink) return AnalysisResult::Unreachable;
  for (const NodePtr& n : web.NodeTable.Items()) {
    if (n->InLink) n->InLink->InTree = true;
  }
  do {
    N->InLink->Critical = true;
    N = N->InLink->Nd1;
  } while (N != St);
  return AnalysisResult::Done;
}

}  // namespace tarnel::test
