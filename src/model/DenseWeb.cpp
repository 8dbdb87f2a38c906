#include "model/DenseWeb.h"

#include <cassert>
#include <cmath>

#include "model/Web.h"

namespace tarnel {

int32_t DenseWeb::Append(const Node* n) {
  n->DenseIndex = static_cast<int32_t>(Nodes.size());
  Nodes.push_back(n);
  return n->DenseIndex;
}

void DenseWeb::Make(const Web& web) {
  ++Made;
  const NodePtr st = web.StartNode();
  const NodePtr fn = web.FinishNode();
  Sorted = MakeInOrder(web, st.get(), fn.get());
  if (!Sorted) MakeFromTables(web);
  WholeLengths = true;
  for (const Arc& a : Arcs) {
    WholeLengths = WholeLengths && a.Length >= -32767 && a.Length <= 32767 &&
                   a.Length == std::trunc(a.Length);
  }
  Start = st && Holds(*st) ? st->DenseIndex : -1;
  Finish = fn && Holds(*fn) ? fn->DenseIndex : -1;
}

bool DenseWeb::MakeInOrder(const Web& web, const Node* st, const Node* fn) {
  // The Order knows every node that the Editor made, "St" and "Fn" perhaps aside: then it gives
  // the order, with "St" first and "Fn" last (their links go only out and only in). Each node's
  // Links tells how many arcs it has, so each link goes straight to its arc.
  const std::size_t count = web.NodeTable.Count();
  const NodeOrder& order = web.Order;
  if (order.NodeCount() + 2 < count || order.NodeCount() > count) return false;
  Nodes.clear();
  Nodes.reserve(count);
  FirstArc.clear();
  FirstArc.reserve(count + 1);
  FirstArc.push_back(0);
  // Each node's places in its Links: its links, where no gap is left (then their sum is
  // LinkTable's count); else each node's Links is counted.
  const auto append = [&](const Node* n) {
    Append(n);
    FirstArc.push_back(FirstArc.back() + static_cast<int32_t>(n->Links.Places()));
  };
  if (st) append(st);
  std::vector<int> sequence;
  order.Sequence(sequence);
  for (const int p : sequence) {
    const Node* n = order.NodeAt(p);
    if (n != st && n != fn) append(n);
  }
  if (fn) append(fn);
  const std::size_t m = web.LinkTable.Count();
  if (Nodes.size() != count) return false;
  if (static_cast<std::size_t>(FirstArc.back()) != m) {
    for (std::size_t i = 0; i < count; ++i) {
      FirstArc[i + 1] = FirstArc[i] + static_cast<int32_t>(Nodes[i]->Links.Count());
    }
    if (static_cast<std::size_t>(FirstArc.back()) != m) return false;
  }

  // The links in LinkTable order (which walks the links' own memory from one end to the other),
  // each to the next arc of its From node: restricted to one From node, LinkTable's order is
  // that node's Links order. Every link goes forward, between nodes of the Order.
  std::vector<int32_t> next(FirstArc.begin(), FirstArc.end() - 1);
  Arcs.resize(m);
  Links.resize(m);
  bool ok = true;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    const Link& link = *l;
    const Node* from = link.Nd1.get();
    const Node* to = link.Nd2.get();
    if (!ok || !from || !to || !Holds(*from) || !Holds(*to) ||
        from->DenseIndex >= to->DenseIndex) {
      ok = false;
      return;
    }
    int32_t& a = next[from->DenseIndex];
    if (a >= FirstArc[from->DenseIndex + 1]) {
      ok = false;  // more links from it than its Links holds
      return;
    }
    Arcs[a] = Arc{to->DenseIndex, link.Length};
    Links[a] = &link;
    link.DenseIndex = a;
    ++a;
  });
  // Every node's room filled: as many links from it in LinkTable as in its Links.
  for (std::size_t i = 0; i < count && ok; ++i) ok = next[i] == FirstArc[i + 1];
  return ok;
}

void DenseWeb::MakeFromTables(const Web& web) {
  const std::size_t count = web.NodeTable.Count();
  Nodes.clear();
  Nodes.reserve(count);
  web.NodeTable.ForEach([&](const NodePtr& n) { Append(n.get()); });

  // The arcs in LinkTable order, then a stable counting sort by From node: restricted to one
  // From node, LinkTable's order is that node's Links order.
  const std::size_t m = web.LinkTable.Count();
  std::vector<int32_t> fromByPlace(m);
  std::vector<Arc> arcsByPlace(m);
  std::vector<const Link*> linksByPlace(m);
  std::size_t k = 0;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    const Link& link = *l;
    assert(link.Nd1 && link.Nd2);
    fromByPlace[k] = IndexOf(link.Nd1.get());
    arcsByPlace[k] = Arc{IndexOf(link.Nd2.get()), link.Length};
    linksByPlace[k] = &link;
    ++k;
  });
  const std::size_t n = Nodes.size();
  FirstArc.assign(n + 1, 0);
  for (std::size_t j = 0; j < m; ++j) ++FirstArc[fromByPlace[j] + 1];
  for (std::size_t i = 0; i < n; ++i) FirstArc[i + 1] += FirstArc[i];
  std::vector<int32_t> next(FirstArc.begin(), FirstArc.end() - 1);
  Arcs.resize(m);
  Links.resize(m);
  for (std::size_t j = 0; j < m; ++j) {
    const int32_t a = next[fromByPlace[j]]++;
    Arcs[a] = arcsByPlace[j];
    Links[a] = linksByPlace[j];
    Links[a]->DenseIndex = a;
  }
}

}  // namespace tarnel
