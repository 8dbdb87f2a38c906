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
#include "model/Frame.h"
#include "model/Prompts.h"
#include "model/Web.h"
#include "model/WindowState.h"

namespace {

using namespace tarnel;

class SilentPrompts : public Prompts {
 public:
  int Shown = 0;
  Answer Message(const std::string&, const std::string&, Icon, Buttons buttons) override {
    ++Shown;
    return buttons == Buttons::OK ? Answer::OK : Answer::No;
  }
  std::optional<std::string> ChooseFile(FileDialogMode, const std::string&, const std::string&,
                                        const std::string&) override {
    return std::nullopt;
  }
  NodeEntry NodeDialog(const std::string&, const std::string& key,
                       const std::string& length) override {
    return NodeEntry{key, length, true};
  }
  std::optional<MenuItem> ActionMenu() override { return std::nullopt; }
};

class StillFrame : public Frame {
 public:
  float Width() const override { return 8265; }
  float Height() const override { return 7410; }
  void SetWidth(float) override {}
  void SetHeight(float) override {}
  void SetCaption(const std::string&) override {}
  bool Checked(MenuItem) const override { return false; }
  void SetChecked(MenuItem, bool) override {}
  bool Enabled(MenuItem) const override { return true; }
  void SetEnabled(MenuItem, bool) override {}
  void Close() override {}
};

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Web web;
  WindowState state;
  SilentPrompts prompts;
  StillFrame frame;
  Editor ed(web, state, prompts, frame);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ReadResult r = ReadWebBytes(bytes, "fuzz.xml", ed);

  Require(state.DirtyWeb);
  if (!r.Ok) {
    // Refused whole: one message and nothing taken.
    Require(prompts.Shown == 1 && web.NodeTable.Count() == 0 && web.LinkTable.Count() == 0 &&
            web.NodeCounter == 0);
    return 0;
  }
  Require(prompts.Shown <= 6);  // five skips and the count of the rest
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
  Editor ed2(again, state, prompts, frame);
  prompts.Shown = 0;
  const ReadResult r2 = ReadWebBytes(once, "fuzz.xml", ed2);
  Require(r2.Ok && prompts.Shown == 0);
  Require(WriteWebDocument(again, r2.Height, r2.Width) == once);
  ed.AddDummyNodes();  // the rebuild after reading copes with whatever came in
  return 0;
}
