/*
 * Labels nodes with their longest distance from "St" by a plain queue walk, giving the tests a
 * slow but direct answer to hold the analysis against. Links are marked after a finished walk that
 * has labelled "Fn"; the other outcomes return before any marking.
 */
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
  // The web holds its nodes, so the queue may refer to them plainly; nothing changes a Links
  // table during the walk, so walking it is walking its snapshot.
  std::deque<Node*> NodeQueue{web.NodeTable.Item(kStartKey).get()};
  std::size_t appended = 1;
  while (!NodeQueue.empty()) {
    Node* const N = NodeQueue.front();
    const int16_t d = N->Distance;
    NodeQueue.pop_front();
    bool tooLong = false;
    N->Links.ForEach([&](const LinkPtr& L) {
      if (tooLong || appended > maxEntries) return;
      Node* const T = L->Nd2.get();
      const float sum = static_cast<float>(d) + L->Length;
      const std::optional<int16_t> candidate = ToInt16(sum);
      if (!candidate) {
        tooLong = true;
        return;
      }
      // Equal candidates win too, so of several equally long ways the last one walked keeps
      // InLink. Distances start at 0, hence a first candidate of -1 labels nothing and its target
      // stays without InLink, while a candidate of 0 does label it.
      if (*candidate >= T->Distance) {
        if (++appended > maxEntries) return;
        NodeQueue.push_back(T);
        T->Distance = *candidate;
        T->InLink = L;
      }
    });
    if (tooLong) return AnalysisResult::TooLong;
    if (appended > maxEntries) return std::nullopt;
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
