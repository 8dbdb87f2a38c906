#include "model/DenseWeb.h"

#include <cassert>

namespace tarnel {

int32_t DenseWeb::IndexOf(Node* n) {
  const int32_t i = n->DenseIndex;
  if (i >= 0 && static_cast<std::size_t>(i) < Nodes.size() && Nodes[i] == n) return i;
  n->DenseIndex = static_cast<int32_t>(Nodes.size());
  Nodes.push_back(n);
  return n->DenseIndex;
}

void DenseWeb::Make(const Web& web) {
  Nodes.clear();
  const NodePtr st = web.StartNode();
  const NodePtr fn = web.FinishNode();
  // The Order knows every node that the Editor made: then it gives the order, "St" and "Fn"
  // aside, whose links it does not keep.
  const std::size_t count = web.NodeTable.Count();
  Sorted = web.Order.NodeCount() == count;
  Nodes.reserve(count);
  if (Sorted) {
    web.Order.Sequence(sequence_);
    if (st) IndexOf(st.get());
    for (const Node* n : sequence_) {
      if (n != st.get() && n != fn.get()) IndexOf(const_cast<Node*>(n));
    }
    if (fn) IndexOf(fn.get());
    Sorted = Nodes.size() == count;
  }
  if (!Sorted) {
    Nodes.clear();
    web.NodeTable.ForEach([&](const NodePtr& n) { IndexOf(n.get()); });
  }
  Start = st ? st->DenseIndex : -1;
  Finish = fn ? fn->DenseIndex : -1;

  // The arcs in LinkTable order, then a stable counting sort by From node: restricted to one
  // From node, LinkTable's order is that node's Links order.
  const std::size_t m = web.LinkTable.Count();
  linksByPlace_.resize(m);
  objectsByPlace_.resize(m);
  fromByPlace_.resize(m);
  arcsByPlace_.resize(m);
  std::size_t k = 0;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    Link& link = *l;
    assert(link.Nd1 && link.Nd2);
    const int32_t from = IndexOf(link.Nd1.get());
    const int32_t to = IndexOf(link.Nd2.get());
    Sorted = Sorted && to > from;
    fromByPlace_[k] = from;
    arcsByPlace_[k] = Arc{to, link.Length};
    linksByPlace_[k] = &l;
    objectsByPlace_[k] = &link;
    ++k;
  });
  const std::size_t n = Nodes.size();
  Sorted = Sorted && n == count;  // no link end outside NodeTable
  FirstArc.assign(n + 1, 0);
  for (std::size_t j = 0; j < m; ++j) ++FirstArc[fromByPlace_[j] + 1];
  for (std::size_t i = 0; i < n; ++i) FirstArc[i + 1] += FirstArc[i];
  next_.assign(FirstArc.begin(), FirstArc.end() - 1);
  Arcs.resize(m);
  Links.resize(m);
  LinkObjects.resize(m);
  From.resize(m);
  ArcOfPlace.resize(m);
  for (std::size_t j = 0; j < m; ++j) {
    const int32_t a = next_[fromByPlace_[j]]++;
    Arcs[a] = arcsByPlace_[j];
    Links[a] = linksByPlace_[j];
    LinkObjects[a] = objectsByPlace_[j];
    From[a] = fromByPlace_[j];
    ArcOfPlace[j] = a;
  }
}

}  // namespace tarnel
