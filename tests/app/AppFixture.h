#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Session.h"
#include "display/Surface.h"
#include "support/FakeFrame.h"
#include "support/FakePictureOutput.h"
#include "support/FakePrompts.h"
#include "support/PlainNumberLocale.h"
#include "support/RecordingSurface.h"

namespace tarnel::test {

// The recording surface with the questions these tests ask of it. Every whole picture (a
// refresh, or an edit view drawn directly) starts with a Clear.
class TraceSurface : public RecordingSurface {
 public:
  int Clears() const { return Count("Clear"); }

  // The calls of one operation since the last Clear.
  std::vector<SurfaceCall> Now(std::string_view op) const {
    std::vector<SurfaceCall> out;
    for (const SurfaceCall& c : SinceClear()) {
      if (c.Op == op) out.push_back(c);
    }
    return out;
  }

  // The fill of the node circle (radius 160) drawn last at this point in the current
  // picture; -1 when none. Label discs, filled with the background, don't count.
  int64_t NodeFillAt(float x, float y) const {
    int64_t fill = -1;
    for (const SurfaceCall& c : Now("DrawCircle")) {
      if (c.Args[0] == x && c.Args[1] == y && c.Args[2] == 160 && c.FillColor != c.BackColor) {
        fill = c.FillColor;
      }
    }
    return fill;
  }
};

// A folder of its own under the system's temporary folder, removed afterwards.
struct TempDir {
  std::filesystem::path Path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarnel-app-XXXXXX").string();
    Path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return (Path / name).string(); }
};

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A frame whose size changes raise the window's resize event, as the real window's do.
class ResizingFrame : public FakeFrame {
 public:
  Session* Window = nullptr;

  void SetWidth(float twips) override {
    const bool changed = twips != W;
    FakeFrame::SetWidth(twips);
    if (changed && Window) Window->Resized();
  }
  void SetHeight(float twips) override {
    const bool changed = twips != H;
    FakeFrame::SetHeight(twips);
    if (changed && Window) Window->Resized();
  }
};

// The main window started as the program starts it, with scripted prompts.
class AppTest : public ::testing::Test {
 protected:
  ResizingFrame frame;
  TraceSurface surface;
  FakePrompts prompts;
  FakePictureOutput pictures;
  PlainNumberLocale locale;
  TempDir dir;
  std::unique_ptr<Session> w;

  void TearDown() override { frame.Window = nullptr; }

  void SetUp() override {
    w = std::make_unique<Session>(frame, surface, prompts, locale, dir.Path.string(),
                                  dir.File("docs"), &pictures);
    frame.Window = w.get();
    w->Start();
    w->Load();
    w->Resized();
  }

  Document& doc() { return w->document(); }
  Web& web() { return w->document().web(); }
  Selection& selection() { return w->selection(); }

  // Saves the web as it is now under a name of its own, through Save As: from here on it is
  // not modified. Forgets what the prompts were asked.
  void SaveHere(const std::string& name = "saved.xml") {
    prompts.Files.push_back(dir.File(name));
    w->SaveWeb(SaveMode::As);
    ASSERT_FALSE(doc().Modified());
    prompts.Forget();
  }

  // A right press at (x, y) whose menu is answered with `item`.
  void RightPressChoosing(float x, float y, MenuItem item) {
    prompts.MenuChoices.push_back(item);
    w->MouseDown(kRightButton, x, y);
  }

  // Adds a task through the right press, "Add Node" and the node dialog.
  NodePtr AddTask(float x, float y, const std::string& key, const std::string& length = "1") {
    prompts.NodeEntries.push_back({key, length, false});
    RightPressChoosing(x, y, MenuItem::mnuEditAddNode);
    return web().NodeTable.Item(key);
  }

  // Links a to b: left press on a, right press on b, "Add Link".
  void LinkTasks(const NodePtr& a, const NodePtr& b) {
    w->MouseDown(kLeftButton, a->X, a->Y);
    RightPressChoosing(b->X, b->Y, MenuItem::mnuEditAddLink);
  }

  std::vector<std::string> Keys(const KeyedTable<Node>& t) const {
    std::vector<std::string> out;
    for (const NodePtr& n : t.Items()) out.push_back(n->Key);
    return out;
  }
  std::vector<std::string> Keys(const KeyedTable<Link>& t) const {
    std::vector<std::string> out;
    for (const LinkPtr& l : t.Items()) out.push_back(l->Key);
    return out;
  }
};

}  // namespace tarnel::test
