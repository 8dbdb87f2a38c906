#include "model/DenseWeb.h"

#include <cassert>

#include "model/Web.h"

namespace tarnel {

int32_t DenseWeb::Append(Node* n) {
  n->DenseIndex = static_cast<int32_t>(Nodes.size());
  Nodes.push_back(n);
  return n->DenseIndex;
}

void DenseWeb::Make(const Web& web) {
  const std::size_t count = web.NodeTable.Count();
  const NodeOrder& order = web.Order;
  const NodePtr st = web.StartNode();
  const NodePtr fn = web.FinishNode();
  Nodes.clear();
  TableIndex.resize(count);
  // The Order knows every node that the Editor made: then it gives the order, "St" and "Fn"
  // aside, whose links it does not keep. Each place in it takes its index, then each of
  // NodeTable's nodes the index of its place.
  Sorted = order.NodeCount() == count;
  if (Sorted) {
    order.Sequence(sequence_);
    indexOfPlace_.assign(order.PlaceCount(), -1);
    const int stPlace = st ? order.PlaceOf(st.get()) : -1;
    const int fnPlace = fn ? order.PlaceOf(fn.get()) : -1;
    int32_t next = st ? 1 : 0;
    for (const int p : sequence_) {
      if (p != stPlace && p != fnPlace) indexOfPlace_[p] = next++;
    }
    if (stPlace >= 0) indexOfPlace_[stPlace] = 0;
    if (fnPlace >= 0) indexOfPlace_[fnPlace] = next;
    Nodes.assign(count, nullptr);
    std::size_t t = 0;
    web.NodeTable.ForEach([&](const NodePtr& n) {
      const int p = order.PlaceOf(n.get());
      const int32_t i = p >= 0 ? indexOfPlace_[p] : -1;
      if (i < 0 || static_cast<std::size_t>(i) >= count || Nodes[i]) {
        Sorted = false;
      } else {
        Nodes[i] = n.get();
        n->DenseIndex = i;
        TableIndex[t] = i;
      }
      ++t;
    });
  }
  if (!Sorted) {
    Nodes.clear();
    Nodes.reserve(count);
    std::size_t t = 0;
    web.NodeTable.ForEach([&](const NodePtr& n) { TableIndex[t++] = IndexOf(n.get()); });
  }
  Start = st ? st->DenseIndex : -1;
  Finish = fn ? fn->DenseIndex : -1;

  // The arcs in LinkTable order, then a stable counting sort by From node: restricted to one
  // From node, LinkTable's order is that node's Links order.
  const std::size_t m = web.LinkTable.Count();
  Links.resize(m);
  fromByPlace_.resize(m);
  arcsByPlace_.resize(m);
  std::size_t k = 0;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    Link& link = *l;
    assert(link.Nd1 && link.Nd2);
    fromByPlace_[k] = IndexOf(link.Nd1.get());
    arcsByPlace_[k] = Arc{IndexOf(link.Nd2.get()), link.Length};
    Links[k] = &link;
    link.DenseIndex = static_cast<int32_t>(k);
    ++k;
  });
  const std::size_t n = Nodes.size();
  Sorted = Sorted && n == count;  // no link end outside NodeTable
  FirstArc.assign(n + 1, 0);
  bool forward = true;
  for (std::size_t j = 0; j < m; ++j) {
    const int32_t from = fromByPlace_[j];
    ++FirstArc[from + 1];
    forward = forward && from < arcsByPlace_[j].To;
  }
  Sorted = Sorted && forward;
  for (std::size_t i = 0; i < n; ++i) FirstArc[i + 1] += FirstArc[i];
  next_.assign(FirstArc.begin(), FirstArc.end() - 1);
  Arcs.resize(m);
  PlaceOfArc.resize(m);
  for (std::size_t j = 0; j < m; ++j) {
    const int32_t a = next_[fromByPlace_[j]]++;
    Arcs[a] = arcsByPlace_[j];
    PlaceOfArc[a] = static_cast<int32_t>(j);
  }
}

}  // namespace tarnel
