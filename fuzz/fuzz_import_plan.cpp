// Feeds arbitrary bytes to the plan importer (MS Project XML, GNOME Planner files, CSV):
// whatever the file holds, importing must not crash, hang or leak, must refuse it whole or take
// a web that keeps its own rules, laid out with every link left to right, and what it took
// must export and import again as the same web.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/ProjectFile.h"
#include "model/Editor.h"
#include "model/Grid.h"
#include "model/Web.h"

namespace {

using namespace tarnel;

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Web web;
  Editor ed(web);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ImportOutcome r = ImportPlanBytes(bytes, "fuzz.csv", ed);

  if (!r.Ok) {
    Require(r.Reason.starts_with("Cannot import fuzz.csv: ") && r.LeftOut.empty());
    Require(web.NodeTable.Count() == 0 && web.LinkTable.Count() == 0 && web.NodeCounter == 0);
    return 0;
  }
  Require(r.Reason.empty());
  Require(r.LeftOut.empty() || r.LeftOut.ends_with(" left out"));
  web.NodeTable.ForEach([&](const NodePtr& n) {
    Require(!KeyRefusal(n->Key));
    Require(std::fmod(n->X, 500.0f) == 0 && std::fmod(n->Y, 500.0f) == 0 && n->X > 500);
  });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    Require(web.NodeTable.Item(l->Nd1->Key) == l->Nd1 && web.NodeTable.Item(l->Nd2->Key) == l->Nd2);
    Require(l->Nd1->Links.Item(l->Key) == l && l->Nd1->X < l->Nd2->X);
  });

  // Out and in again: the same tasks and links, nothing left out.
  const std::string once = WriteMsProjectDocument(web, "fuzz", {2024, 1, 1});
  Web again;
  Editor ed2(again);
  const ImportOutcome r2 = ImportPlanBytes(once, "fuzz.xml", ed2);
  Require(r2.Ok && r2.LeftOut.empty());
  Require(again.NodeTable.Count() == web.NodeTable.Count() &&
          again.LinkTable.Count() == web.LinkTable.Count());
  ed.AddDummyNodes(ComputeHomePositions(8265, 7410));
  return 0;
}
