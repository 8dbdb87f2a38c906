#include "model/DenseWeb.h"

#include <cassert>

#include "model/Web.h"

namespace tarnel {

int32_t DenseWeb::Append(const Node* n) {
  n->DenseIndex = static_cast<int32_t>(Nodes.size());
  Nodes.push_back(n);
  return n->DenseIndex;
}

void DenseWeb::Make(const Web& web) {
  const std::size_t count = web.NodeTable.Count();
  const NodePtr st = web.StartNode();
  const NodePtr fn = web.FinishNode();
  Nodes.clear();
  Nodes.reserve(count);
  // The Order knows every node that the Editor made, "St" and "Fn" perhaps aside: then it gives
  // the order, with "St" first and "Fn" last (their links go only out and only in).
  const NodeOrder& order = web.Order;
  bool ordered = order.NodeCount() + 2 >= count && order.NodeCount() <= count;
  if (ordered) {
    if (st) Append(st.get());
    order.Sequence(sequence_);
    for (const int p : sequence_) {
      const Node* n = order.NodeAt(p);
      if (n != st.get() && n != fn.get()) Append(n);
    }
    if (fn) Append(fn.get());
    ordered = Nodes.size() == count;
  }
  if (!ordered) {
    Nodes.clear();
    web.NodeTable.ForEach([&](const NodePtr& n) { Append(n.get()); });
  }

  // The arcs in LinkTable order (which walks the links' own memory from one end to the other),
  // then a stable counting sort by From node: restricted to one From node, LinkTable's order is
  // that node's Links order.
  const std::size_t m = web.LinkTable.Count();
  fromByPlace_.resize(m);
  arcsByPlace_.resize(m);
  linksByPlace_.resize(m);
  std::size_t k = 0;
  bool forward = true;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    const Link& link = *l;
    assert(link.Nd1 && link.Nd2);
    const int32_t from = IndexOf(link.Nd1.get());
    const int32_t to = IndexOf(link.Nd2.get());
    forward = forward && from < to;
    fromByPlace_[k] = from;
    arcsByPlace_[k] = Arc{to, link.Length};
    linksByPlace_[k] = &link;
    ++k;
  });
  const std::size_t n = Nodes.size();
  FirstArc.assign(n + 1, 0);
  for (std::size_t j = 0; j < m; ++j) ++FirstArc[fromByPlace_[j] + 1];
  for (std::size_t i = 0; i < n; ++i) FirstArc[i + 1] += FirstArc[i];
  next_.assign(FirstArc.begin(), FirstArc.end() - 1);
  Arcs.resize(m);
  Links.resize(m);
  for (std::size_t j = 0; j < m; ++j) {
    const int32_t a = next_[fromByPlace_[j]]++;
    Arcs[a] = arcsByPlace_[j];
    Links[a] = linksByPlace_[j];
    Links[a]->DenseIndex = a;
  }
  // No link end outside NodeTable (or outside the Order), every link forward.
  Sorted = ordered && forward && n == count;
  Start = st && Holds(*st) ? st->DenseIndex : -1;
  Finish = fn && Holds(*fn) ? fn->DenseIndex : -1;
}

}  // namespace tarnel
