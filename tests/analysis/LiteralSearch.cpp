/*
 * Runs the longest-path labelling step by step on maps of its own and reports its fields through
 * found, so they can be compared with another analysis. Labels spread through the queue first;
 * only when it is empty are the tree links marked and the walk back made. Every map lookup creates
 * a cleared entry, so an untouched node reads as distance 0 without an in link.
 */
#include "LiteralSearch.h"

#include <deque>
#include <unordered_map>

#include "model/Numbers.h"

namespace tarnel::test {

std::optional<AnalysisResult> LiteralAnalyseWeb(Web& web, std::size_t maxEntries, Fields* found) {
  // Its own fields, by node and by link, all cleared.
  std::unordered_map<const Node*, int16_t> distance;
  std::unordered_map<const Node*, const Link*> inLink;
  std::unordered_map<const Link*, bool> inTree, critical;
  const auto keep = [&] {
    if (found == nullptr) return;
    *found = Fields{};
    web.NodeTable.ForEach([&](const NodePtr& n) {
      found->Distance.push_back(distance[n.get()]);
      found->InLink.push_back(inLink[n.get()]);
    });
    web.LinkTable.ForEach([&](const LinkPtr& l) {
      found->InTree.push_back(inTree[l.get()]);
      found->Critical.push_back(critical[l.get()]);
    });
  };
  // The web holds its nodes, so the queue may refer to them plainly; nothing changes a Links
  // table during the walk, so walking it is walking its snapshot.
  std::deque<Node*> NodeQueue{web.NodeTable.Item(kStartKey).get()};
  // The entry for "St" counts as the first append.
  std::size_t appended = 1;
  while (!NodeQueue.empty()) {
    Node* const N = NodeQueue.front();
    // Read when the entry is taken, so a node relabelled while it waited passes on its newer
    // distance.
    const int16_t d = distance[N];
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
      // Equality matters twice: a first candidate of 0 passes against the cleared 0, and of two
      // paths arriving at 5 the later one supplies the in link.
      if (*candidate >= distance[T]) {
        if (++appended > maxEntries) return;
        NodeQueue.push_back(T);
        distance[T] = *candidate;
        inLink[T] = L.get();
      }
    });
    if (tooLong) {
      keep();
      return AnalysisResult::TooLong;
    }
    if (appended > maxEntries) return std::nullopt;
  }
  const Node* St = web.NodeTable.Item(kStartKey).get();
  const Node* N = web.NodeTable.Item(kFinishKey).get();
  // The walk back follows in links without a null test, so "Fn" must have one first.
  if (!inLink[N]) {
    keep();
    return AnalysisResult::Unreachable;
  }
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (inLink[n.get()]) inTree[inLink[n.get()]] = true;
  });
  do {
    critical[inLink[N]] = true;
    N = inLink[N]->Nd1.get();
  } while (N != St);
  keep();
  return AnalysisResult::Done;
}

}  // namespace tarnel::test
