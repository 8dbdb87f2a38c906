#include "model/EditStep.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/Editor.h"

namespace tarnel {

EditStep::NodeValues ValuesOf(const Node& n) {
  return {n.X, n.Y, n.Length, n.Initiator, n.Terminator};
}

namespace {

using NodePlaced = KeyedTable<Node>::Placed;
using LinkPlaced = KeyedTable<Link>::Placed;

void SetValues(Node& n, const EditStep::NodeValues& v) {
  n.X = v.X;
  n.Y = v.Y;
  n.Length = v.Length;
  n.Initiator = v.Initiator;
  n.Terminator = v.Terminator;
}

// Whether an entry of NodeTable is a task, and one of LinkTable or of a node's Links a task
// link: the places of a step count among those only, since "St", "Fn" and their links follow
// from the tasks and the rebuild puts them right.
struct TaskOf {
  const Node* st;
  const Node* fn;
  bool operator()(std::string_view, const NodePtr& n) const { return n.get() != st && n.get() != fn; }
};
bool IsTaskLink(std::string_view key, const LinkPtr&) {
  return !IsDummyLinkKey(key);
}

// "St" and "Fn" in a web without tasks: no links, and the next rebuild puts them at their home
// positions.
void AddBareDummyNodes(Web& web) {
  for (const char* key : {kStartKey, kFinishKey}) {
    auto nd = std::make_shared<Node>();
    nd->Key = key;
    nd->Initiator = nd->Terminator = false;
    web.NodeTable.Add(key, nd);
    web.Order.AddNode(nd.get(), key == kStartKey);
  }
}

// The tasks of a web that holds none keep "St" and "Fn" as they had them: the state before an
// undone step or after a redone one.
void KeepDummyNodesOfNoTasks(Web& web, bool dummies) {
  const NodePtr st = web.StartNode(), fn = web.FinishNode();
  const std::size_t tasks = web.NodeTable.Count() - (st ? 1 : 0) - (fn ? 1 : 0);
  if (tasks > 0 || dummies == (st && fn)) return;
  if (!dummies) {
    Editor ed(web);
    ed.DeleteNode(st);
    ed.DeleteNode(fn);
  } else if (!st && !fn) {
    AddBareDummyNodes(web);
  }
}

// Takes out a link of "St" or "Fn", when it is there.
void RemoveDummyLink(Web& web, const std::string& key) {
  const LinkPtr l = web.LinkTable.Item(key);
  if (!l) return;
  DropInLink(*l);
  web.LinkTable.Remove(key);
  l->Nd1->Links.Remove(key);  // the Order has none of them
}

void RemoveLink(Web& web, const LinkPtr& l) {
  assert(web.LinkTable.Item(l->Key) == l && l->Nd1->Links.Item(l->Key) == l);
  DropInLink(*l);
  web.LinkTable.Remove(l->Key);
  l->Nd1->Links.Remove(l->Key);
  web.Order.RemoveLink(l->Nd1.get(), l->Nd2.get());
}

// Takes out a node whose task links are gone, with its links from "St" and to "Fn".
void RemoveNode(Web& web, const NodePtr& n) {
  RemoveDummyLink(web, LinkKey(kStartKey, n->Key));
  RemoveDummyLink(web, LinkKey(n->Key, kFinishKey));
  assert(web.NodeTable.Item(n->Key) == n && n->Links.Count() == 0);
  web.NodeTable.Remove(n->Key);
  web.Order.RemoveNode(n.get());
}

void AddLink(Web& web, const LinkPtr& l) {
  [[maybe_unused]] const bool inTable = web.LinkTable.Add(l->Key, l);
  [[maybe_unused]] const bool inLinks = l->Nd1->Links.Add(l->Key, l);
  assert(inTable && inLinks);
  // The web comes back to a state it had, so the link closes no loop.
  web.Order.AddLink(l->Nd1.get(), l->Nd2.get());
}

// Puts nodes and links back at their places among the tasks and task links: in NodeTable, in
// LinkTable and in their From nodes' Links.
void PutBack(Web& web, const std::vector<EditStep::PlacedNode>& nodes,
             const std::vector<EditStep::PlacedLink>& links) {
  std::vector<NodePlaced> inNodeTable;
  for (const EditStep::PlacedNode& p : nodes) inNodeTable.push_back({p.Place, p.Nd});
  std::vector<LinkPlaced> inLinkTable;
  std::unordered_map<Node*, std::vector<LinkPlaced>> inLinks;
  for (const EditStep::PlacedLink& p : links) {
    inLinkTable.push_back({p.Place, p.Link});
    inLinks[p.Link->Nd1.get()].push_back({p.PlaceInLinks, p.Link});
  }
  const TaskOf task{web.StartNode().get(), web.FinishNode().get()};
  [[maybe_unused]] bool ok = web.NodeTable.AddAt(std::move(inNodeTable), task);
  assert(ok);
  ok = web.LinkTable.AddAt(std::move(inLinkTable), IsTaskLink);
  assert(ok);
  for (auto& [from, placed] : inLinks) {
    std::sort(placed.begin(), placed.end(),
              [](const LinkPlaced& a, const LinkPlaced& b) { return a.Place < b.Place; });
    ok = from->Links.AddAt(std::move(placed), IsTaskLink);
    assert(ok);
  }
  // The web comes back to a state it had, so the links close no loop.
  for (const EditStep::PlacedNode& p : nodes) web.Order.AddNode(p.Nd.get());
  for (const EditStep::PlacedLink& p : links)
    web.Order.AddLink(p.Link->Nd1.get(), p.Link->Nd2.get());
}

void Rekey(Web& web, const NodePtr& Nd, const std::string& Key) {
  web.Rekey(Nd, Key, web.LinksRekeyed(Nd, Key));
}

void UndoChange(Web& web, const EditStep::Change& c) {
  for (auto l = c.AddedLinks.rbegin(); l != c.AddedLinks.rend(); ++l) RemoveLink(web, *l);
  for (auto n = c.AddedNodes.rbegin(); n != c.AddedNodes.rend(); ++n) RemoveNode(web, *n);
  for (auto l = c.Lengths.rbegin(); l != c.Lengths.rend(); ++l) l->Link->Length = l->Before;
  for (auto k = c.Keys.rbegin(); k != c.Keys.rend(); ++k) Rekey(web, k->Nd, k->Before);
  for (auto n = c.Nodes.rbegin(); n != c.Nodes.rend(); ++n) SetValues(*n->Nd, n->Before);
  PutBack(web, c.RemovedNodes, c.RemovedLinks);
}

void RedoChange(Web& web, const EditStep::Change& c) {
  for (const EditStep::PlacedLink& l : c.RemovedLinks) RemoveLink(web, l.Link);
  for (const EditStep::PlacedNode& n : c.RemovedNodes) RemoveNode(web, n.Nd);
  for (const EditStep::KeyChange& k : c.Keys) Rekey(web, k.Nd, k.After);
  for (const EditStep::NodeChange& n : c.Nodes) SetValues(*n.Nd, n.After);
  for (const EditStep::LengthChange& l : c.Lengths) l.Link->Length = l.After;
  for (const NodePtr& n : c.AddedNodes) {
    [[maybe_unused]] const bool added = web.NodeTable.Add(n->Key, n);
    assert(added);
    web.Order.AddNode(n.get());
  }
  for (const LinkPtr& l : c.AddedLinks) AddLink(web, l);
}

}  // namespace

void Undo(Web& web, const EditStep& step) {
  for (auto c = step.Changes.rbegin(); c != step.Changes.rend(); ++c) UndoChange(web, *c);
  KeepDummyNodesOfNoTasks(web, step.DummiesBefore);
  web.NodeCounter = step.CounterBefore;
  web.DirtyWeb = true;
}

void Redo(Web& web, const EditStep& step) {
  for (const EditStep::Change& c : step.Changes) RedoChange(web, c);
  KeepDummyNodesOfNoTasks(web, step.DummiesAfter);
  web.NodeCounter = step.CounterAfter;
  web.DirtyWeb = true;
}

}  // namespace tarnel
