// Feeds arbitrary bytes to the web reader: whatever the file holds, reading must not crash,
// hang or leak, and must leave a web that keeps its own rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "files/WebFile.h"
#include "model/Editor.h"
#include "model/Grid.h"
#include "app/Frame.h"
#include "app/Prompts.h"
#include "model/Web.h"
#include "app/WindowState.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"

namespace {

using namespace tarnel;
using test::FakeFrame;
using test::FakePrompts;

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Web web;
  WindowState state;
  FakePrompts prompts;  // answers every box at once and logs it
  FakeFrame frame;
  Editor ed(web, state.DirtyWeb);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ReadOutcome r = ReadWebBytes(bytes, "fuzz.xml", ed);

  if (!r.Ok) {
    // Refused whole: nothing taken.
    Require(web.NodeTable.Count() == 0 && web.LinkTable.Count() == 0 && web.NodeCounter == 0);
    return 0;
  }
  // Every link joins two nodes of the web; no reserved key came in.
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    Require(web.NodeTable.Item(l->Nd1->Key) == l->Nd1 && web.NodeTable.Item(l->Nd2->Key) == l->Nd2);
    Require(l->Nd1->Links.Item(l->Key) == l);
    Require(!ed.Reaches(l->Nd2, l->Nd1));
  });
  web.NodeTable.ForEach([&](const NodePtr& n) { Require(!IsReservedKey(n->Key)); });

  // What was read writes and reads back to the same bytes.
  const std::string once = WriteWebDocument(web, r.Height, r.Width);
  Web again;
  Editor ed2(again, state.DirtyWeb);
  const ReadOutcome r2 = ReadWebBytes(once, "fuzz.xml", ed2);
  Require(r2.Ok && r2.Skipped.empty());
  Require(WriteWebDocument(again, r2.Height, r2.Width) == once);
  ed.AddDummyNodes(ComputeHomePositions(frame.Width(), frame.Height()));  // copes with whatever came in
  return 0;
}
