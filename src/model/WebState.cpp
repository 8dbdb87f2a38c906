#include "model/WebState.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnel {

WebState::WebState(const Web& web, const EditStep& step, bool withOrder)
    : nodes_(web.NodeTable.Items()),
      links_(web.LinkTable.Items()),
      withOrder_(withOrder),
      counter_(web.NodeCounter),
      dirty_(web.DirtyWeb) {
  std::unordered_set<const Node*> nodeSeen;
  std::unordered_set<const Link*> linkSeen;
  const auto node = [&](const NodePtr& n) {
    if (!n || !nodeSeen.insert(n.get()).second) return;
    touchedNodes_.push_back({n, n->Key, ValuesOf(*n), n->Links.Items()});
  };
  const auto link = [&](const LinkPtr& l) {
    if (!l || !linkSeen.insert(l.get()).second) return;
    touchedLinks_.push_back({l, l->Key, l->Length});
    node(l->Nd1);
    node(l->Nd2);
  };
  std::unordered_set<const Node*> rekeyed;
  for (const EditStep::Change& c : step.Changes) {
    for (const EditStep::PlacedNode& p : c.RemovedNodes) node(p.Nd);
    for (const NodePtr& n : c.AddedNodes) node(n);
    for (const EditStep::KeyChange& k : c.Keys) {
      node(k.Nd);
      rekeyed.insert(k.Nd.get());
    }
    for (const EditStep::NodeChange& n : c.Nodes) node(n.Nd);
    for (const EditStep::PlacedLink& p : c.RemovedLinks) link(p.Link);
    for (const LinkPtr& l : c.AddedLinks) link(l);
    for (const EditStep::LengthChange& l : c.Lengths) link(l.Link);
  }
  // "St" and "Fn" lose the links of the tasks that go, or come back without tasks; a re-keyed
  // node's links get new keys.
  node(web.StartNode());
  node(web.FinishNode());
  if (rekeyed.empty()) return;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (rekeyed.contains(l->Nd1.get()) || rekeyed.contains(l->Nd2.get())) link(l);
  });
}

namespace {

// The tasks in an order in which every task link goes forward (the web has no loop), by
// Kahn's walk from the tasks that no task link enters.
std::vector<Node*> ForwardOrder(const Web& web) {
  std::unordered_map<const Node*, int> into;
  std::unordered_map<const Node*, std::vector<Node*>> out;
  std::vector<Node*> order;
  web.NodeTable.ForEach([&](const NodePtr& n) { into.emplace(n.get(), 0); });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (IsReservedKey(l->Nd1->Key) || IsReservedKey(l->Nd2->Key)) return;
    ++into[l->Nd2.get()];
    out[l->Nd1.get()].push_back(l->Nd2.get());
  });
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (into[n.get()] == 0) order.push_back(n.get());
  });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto next = out.find(order[i]);
    if (next == out.end()) continue;
    for (Node* m : next->second) {
      if (--into[m] == 0) order.push_back(m);
    }
  }
  return order;
}

}  // namespace

void WebState::Restore(Web& web) const {
  for (const NodeState& s : touchedNodes_) {
    Node& n = *s.Nd;
    n.Key = s.Key;
    n.X = s.Values.X;
    n.Y = s.Values.Y;
    n.Length = s.Values.Length;
    n.Initiator = s.Values.Initiator;
    n.Terminator = s.Values.Terminator;
  }
  for (const LinkState& s : touchedLinks_) {
    s.Link->Key = s.Key;
    s.Link->Length = s.Length;
  }
  // The tables again, in their order, under the keys the nodes and links hold now.
  web.NodeTable.RemoveAll();
  for (const NodePtr& n : nodes_) web.NodeTable.Add(n->Key, n);
  web.LinkTable.RemoveAll();
  for (const LinkPtr& l : links_) web.LinkTable.Add(l->Key, l);
  for (const NodeState& s : touchedNodes_) {
    s.Nd->Links.RemoveAll();
    for (const LinkPtr& l : s.Links) s.Nd->Links.Add(l->Key, l);
  }
  if (withOrder_) {
    // The loop test's order anew, from the tables as they were.
    web.Order.Clear();
    web.NodeTable.ForEach(
        [&](const NodePtr& n) { web.Order.AddNode(n.get(), n->Key == kStartKey); });
    web.Order.Arrange(ForwardOrder(web));
    web.LinkTable.ForEach([&](const LinkPtr& l) {
      if (!IsReservedKey(l->Nd1->Key) && !IsReservedKey(l->Nd2->Key)) {
        web.Order.AddLink(l->Nd1.get(), l->Nd2.get());
      }
    });
  }
  web.NodeCounter = counter_;
  web.DirtyWeb = dirty_;
}

}  // namespace tarnel
