// Reads arbitrary bytes twice, whole and in pieces side by side: the two readings must give
// the same outcome, the same messages in the same order and the same web.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/WebFile.h"
#include "files/WebReaderPieces.h"
#include "model/Editor.h"
#include "model/Web.h"
#include "model/WindowState.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"

namespace {

using namespace tarnel;

void Require(bool holds) {
  if (!holds) std::abort();
}

struct Reading {
  ReadResult Result;
  std::vector<std::string> Messages;
  std::string Document;            // the web written out: its tables, orders and numbers
  std::vector<std::string> Links;  // each node's links in order
  int NodeCounter = 0;
};

Reading Read(std::string_view bytes, const ReadPlan& plan) {
  Web web;
  WindowState state;
  test::FakePrompts prompts;
  test::FakeFrame frame;
  Editor ed(web, state, prompts, frame);
  Reading out;
  out.Result = ReadWebBytesPlanned(bytes, "fuzz.xml", ed, plan);
  for (const auto& shown : prompts.Messages) out.Messages.push_back(shown.Text);
  out.Document = WriteWebDocument(web, out.Result.Height, out.Result.Width);
  web.NodeTable.ForEach([&](const NodePtr& n) {
    std::string keys = n->Key + ":";
    n->Links.ForEach([&](const LinkPtr& l) { keys += " " + l->Key; });
    out.Links.push_back(keys);
  });
  out.NodeCounter = web.NodeCounter;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Reading whole = Read(bytes, ReadPlan{0, 0});
  const Reading pieces = Read(bytes, ReadPlan{2, 5});
  Require(whole.Result.Ok == pieces.Result.Ok);
  Require(whole.Result.Height == pieces.Result.Height && whole.Result.Width == pieces.Result.Width);
  Require(whole.Messages == pieces.Messages);
  Require(whole.Document == pieces.Document);
  Require(whole.Links == pieces.Links);
  Require(whole.NodeCounter == pieces.NodeCounter);
  return 0;
}
