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
  // The nodes in NodeTable order, each with the index of its place in the web's Order.
  const std::size_t count = web.NodeTable.Count();
  const NodeOrder& order = web.Order;
  Nodes.clear();
  Nodes.reserve(count);
  indexOfPlace_.assign(order.PlaceCount(), -1);
  Sorted = order.NodeCount() == count;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    const auto i = static_cast<int32_t>(Nodes.size());
    n->DenseIndex = i;
    Nodes.push_back(n.get());
    const int p = order.PlaceOf(n.get());
    if (p >= 0) {
      indexOfPlace_[p] = i;
    } else {
      Sorted = false;
    }
  });
  TableNodes = count;
  const NodePtr st = web.StartNode();
  const NodePtr fn = web.FinishNode();
  Start = st ? st->DenseIndex : -1;
  Finish = fn ? fn->DenseIndex : -1;

  // The Order knows every node that the Editor made: then it gives the order, "St" and "Fn"
  // aside, whose links it does not keep.
  Order.clear();
  if (Sorted) {
    order.Sequence(sequence_);
    Order.reserve(count);
    if (Start >= 0) Order.push_back(Start);
    for (const int p : sequence_) {
      const int32_t i = indexOfPlace_[p];
      if (i != Start && i != Finish) Order.push_back(i);
    }
    if (Finish >= 0) Order.push_back(Finish);
    Sorted = Order.size() == count;
  }
  if (Sorted) {
    rank_.resize(count);
    for (std::size_t k = 0; k < count; ++k) rank_[Order[k]] = static_cast<int32_t>(k);
  }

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
    ++k;
  });
  const std::size_t n = Nodes.size();
  Sorted = Sorted && n == count;  // no link end outside NodeTable
  FirstArc.assign(n + 1, 0);
  bool forward = true;
  for (std::size_t j = 0; j < m; ++j) {
    const int32_t from = fromByPlace_[j];
    ++FirstArc[from + 1];
    if (Sorted) forward = forward && rank_[from] < rank_[arcsByPlace_[j].To];
  }
  Sorted = Sorted && forward;
  if (!Sorted) Order.clear();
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
