// Feeds arbitrary bytes to the web reader: whatever the file holds, reading must not crash,
// hang or leak, and must leave a web that keeps its own rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/WebFile.h"
#include "model/Editor.h"
#include "model/Grid.h"
#include "model/Web.h"

namespace {

using namespace tarnel;

void Require(bool holds) {
  if (!holds) std::abort();
}

// True when the links of the web close no loop, found without the web's Order: the nodes
// taken one by one once nothing links into them any more take every node.
bool LoopFree(const Web& web) {
  std::unordered_map<const Node*, int> into;
  std::vector<const Node*> ready;
  web.NodeTable.ForEach([&](const NodePtr& n) { into[n.get()] = 0; });
  web.LinkTable.ForEach([&](const LinkPtr& l) { ++into[l->Nd2.get()]; });
  for (const auto& [n, count] : into) {
    if (count == 0) ready.push_back(n);
  }
  std::size_t taken = 0;
  while (!ready.empty()) {
    const Node* n = ready.back();
    ready.pop_back();
    ++taken;
    n->Links.ForEach([&](const LinkPtr& l) {
      if (--into[l->Nd2.get()] == 0) ready.push_back(l->Nd2.get());
    });
  }
  return taken == into.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Web web;
  Editor ed(web);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ReadOutcome r = ReadWebBytes(bytes, "fuzz.xml", ed);

  if (!r.Ok) {
    // Refused whole: a reason, and nothing taken.
    Require(r.Reason.starts_with("Cannot read fuzz.xml: ") && r.Skipped.empty());
    Require(web.NodeTable.Count() == 0 && web.LinkTable.Count() == 0 && web.NodeCounter == 0);
    return 0;
  }
  Require(r.Reason.empty());
  // Every skipped node before every skipped link, each with a message.
  bool linkSeen = false;
  for (const SkippedEntry& s : r.Skipped) {
    linkSeen = linkSeen || s.What == SkippedEntry::Kind::Link;
    Require(!(linkSeen && s.What == SkippedEntry::Kind::Node) && !s.Message.Text.empty());
  }
  // Every link joins two nodes of the web and the links close no loop; no key a task may not
  // have.
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    Require(web.NodeTable.Item(l->Nd1->Key) == l->Nd1 && web.NodeTable.Item(l->Nd2->Key) == l->Nd2);
    Require(l->Nd1->Links.Item(l->Key) == l && l->Key == LinkKey(l->Nd1->Key, l->Nd2->Key));
  });
  Require(LoopFree(web));
  web.NodeTable.ForEach([&](const NodePtr& n) { Require(!KeyRefusal(n->Key)); });

  // What was read writes and reads back to the same bytes, with nothing skipped.
  const std::string once = WriteWebDocument(web, r.Height, r.Width);
  Web again;
  Editor ed2(again);
  const ReadOutcome r2 = ReadWebBytes(once, "fuzz.xml", ed2);
  Require(r2.Ok && r2.Skipped.empty() && again.NodeCounter == web.NodeCounter);
  Require(WriteWebDocument(again, r2.Height, r2.Width) == once);
  // The rebuild of "St" and "Fn" after reading copes with whatever came in.
  ed.AddDummyNodes(ComputeHomePositions(8265, 7410));
  return 0;
}
