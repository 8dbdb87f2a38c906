/*
 * Walks a whole web and returns a text for the first broken rule it meets, or an empty string when
 * none is. Entries and link ends are checked first, because the later steps follow those pointers.
 * The pass over the links also gathers the successors, the incoming counts and the task neighbours
 * from which the loop and flag checks then work.
 */
#include "ModelFixture.h"

#include <map>
#include <set>
#include <utility>

#include "model/Numbers.h"

namespace tarnel::test {

namespace {
// Compares the pointer, so another node under the same key does not pass, nor does null.
bool InNodeTable(const Web& web, const NodePtr& n) {
  return n && web.NodeTable.Item(n->Key) == n;
}

bool IsTask(const Node* n) {
  return !IsReservedKey(n->Key);
}
}  // namespace

std::string WebInvariantViolation(const Web& web, const Selection& state) {
  const std::vector<NodePtr> nodes = web.NodeTable.Items();
  const std::vector<LinkPtr> links = web.LinkTable.Items();
  if (nodes.size() != web.NodeTable.Count()) return "NodeTable count differs from its items";
  if (links.size() != web.LinkTable.Count()) return "LinkTable count differs from its items";

  std::set<const Node*> nodeSet;
  for (const NodePtr& n : nodes) {
    if (!n) return "empty entry in NodeTable";
    if (!InNodeTable(web, n)) return "node " + n->Key + " not filed under its key";
    nodeSet.insert(n.get());
  }

  std::set<std::pair<const Node*, const Node*>> pairs;
  std::map<const Node*, std::vector<const Node*>> successors;
  std::map<const Node*, int> inDegree;
  // Nodes with a task at the other end of a link; with only a link from a reserved node, a task
  // must still be an Initiator.
  std::set<const Node*> hasTaskIn, hasTaskOut;
  for (const LinkPtr& l : links) {
    if (!l) return "empty entry in LinkTable";
    if (web.LinkTable.Item(l->Key) != l) return "link " + l->Key + " not filed under its key";
    if (!InNodeTable(web, l->Nd1) || !InNodeTable(web, l->Nd2))
      return "link " + l->Key + " has an end outside NodeTable";
    if (l->Key != LinkKey(l->Nd1->Key, l->Nd2->Key))
      return "link " + l->Key + " not keyed by its ends " + l->Nd1->Key + ", " + l->Nd2->Key;
    if (l->Nd1->Links.Item(l->Key) != l) return "link " + l->Key + " missing in its From node";
    // Has to come before the reverse check, where a self-link would find its own pair.
    if (l->Nd1 == l->Nd2) return "self-link " + l->Key;
    if (!pairs.insert({l->Nd1.get(), l->Nd2.get()}).second) return "two links " + l->Key;
    if (pairs.count({l->Nd2.get(), l->Nd1.get()})) return "reverse pair at " + l->Key;
    successors[l->Nd1.get()].push_back(l->Nd2.get());
    ++inDegree[l->Nd2.get()];
    if (IsTask(l->Nd1.get())) hasTaskIn.insert(l->Nd2.get());
    if (IsTask(l->Nd2.get())) hasTaskOut.insert(l->Nd1.get());
  }

  // The way back, from the nodes' tables to LinkTable; the equal count rules out a link filed
  // twice.
  std::size_t filed = 0;
  for (const NodePtr& n : nodes) {
    for (const LinkPtr& l : n->Links.Items()) {
      if (l->Nd1 != n) return "link " + l->Key + " filed in " + n->Key + ", not its From node";
      if (web.LinkTable.Item(l->Key) != l) return "link " + l->Key + " only in " + n->Key;
      ++filed;
    }
  }
  if (filed != links.size()) return "Links tables and LinkTable disagree";

  // Kahn's algorithm: every node is taken off exactly when there is no loop.
  std::vector<const Node*> ready;
  for (const Node* n : nodeSet)
    if (!inDegree.count(n)) ready.push_back(n);
  std::size_t taken = 0;
  while (!ready.empty()) {
    const Node* n = ready.back();
    ready.pop_back();
    ++taken;
    for (const Node* m : successors[n])
      if (--inDegree[m] == 0) ready.push_back(m);
  }
  // Nodes on a loop never reach zero: with A to B to C to A, none of the three is taken.
  if (taken != nodeSet.size()) return "the links make a loop";

  for (const NodePtr& n : nodes) {
    if (!IsTask(n.get())) {
      if (n->Initiator || n->Terminator) return n->Key + " has a flag set";
      continue;
    }
    if (n->Initiator != !hasTaskIn.count(n.get())) return "Initiator of " + n->Key + " is wrong";
    if (n->Terminator != !hasTaskOut.count(n.get())) return "Terminator of " + n->Key + " is wrong";
  }
  if (web.NodeTable.Exists(kStartKey) != web.NodeTable.Exists(kFinishKey))
    return "only one of St and Fn";

  // Both may be null, and FromNode may stand alone.
  if (state.FromNode && !InNodeTable(web, state.FromNode)) return "FromNode not in the web";
  if (state.ToNode && !InNodeTable(web, state.ToNode)) return "ToNode not in the web";
  if (state.ToNode && !state.FromNode) return "ToNode without FromNode";
  return "";
}

// Leaves DirtyWeb false, so that a later true comes from the steps after this call.
void ModelTest::Settle() {
  web.DirtyWeb = false;
  prompts.Forget();
}

}  // namespace tarnel::test
