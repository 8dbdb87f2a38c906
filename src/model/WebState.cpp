#include "model/WebState.h"

#include <unordered_set>

namespace tarnel {

WebState::WebState(const Web& web, const EditStep& step, bool withOrder)
    : nodes_(web.NodeTable.Items()),
      links_(web.LinkTable.Items()),
      withOrder_(withOrder),
      order_(withOrder ? web.Order : NodeOrder()),
      counter_(web.NodeCounter),
      dirty_(web.DirtyWeb) {
  std::unordered_set<const Node*> nodeSeen;
  std::unordered_set<const Link*> linkSeen;
  const auto node = [&](const NodePtr& n) {
    if (!n || !nodeSeen.insert(n.get()).second) return;
    touchedNodes_.push_back({n, n->Key, ValuesOf(*n), n->InLink, n->OrderPlace, n->Links.Items()});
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
  // "St" and "Fn" go first, with their links; a re-keyed node's links get new keys.
  const NodePtr start = web.StartNode();
  const NodePtr finish = web.FinishNode();
  node(start);
  node(finish);
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (l->Nd1 == start || l->Nd2 == finish || rekeyed.contains(l->Nd1.get()) ||
        rekeyed.contains(l->Nd2.get())) {
      link(l);
    }
  });
}

void WebState::Restore(Web& web) const {
  for (const NodeState& s : touchedNodes_) {
    Node& n = *s.Nd;
    n.Key = s.Key;
    n.X = s.Values.X;
    n.Y = s.Values.Y;
    n.Length = s.Values.Length;
    n.Initiator = s.Values.Initiator;
    n.Terminator = s.Values.Terminator;
    n.InLink = s.InLink;
    if (withOrder_) n.OrderPlace = s.OrderPlace;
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
  if (withOrder_) web.Order = order_;
  web.NodeCounter = counter_;
  web.DirtyWeb = dirty_;
}

}  // namespace tarnel
