// The window's behaviour when memory runs out: every allocation of a command fails in turn,
// once; the command shows why and leaves the program running.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "files/WebFile.h"
#include "support/FailingAllocations.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

class OutOfMemoryTest : public AppTest {
 protected:
  // A web of a few dozen tasks in two chains, saved.
  void SetUp() override {
    AppTest::SetUp();
    Editor& ed = doc().editor();
    NodePtr before[2];
    for (int i = 0; i < 40; ++i) {
      const std::string key = std::to_string(i);
      ASSERT_EQ(ed.InsertNode(500.0f * (1 + i % 10), 500.0f * (1 + i / 10), key, 1 + i % 3),
                std::nullopt);
      const NodePtr n = web().NodeTable.Item(key);
      if (NodePtr& b = before[i % 2]) {
        ASSERT_EQ(ed.AddLink(b, n, 1 + (i - 2) % 3), LinkResult::Added);
      }
      before[i % 2] = n;
    }
    // A hub with many links, for a large step.
    const NodePtr hub = web().NodeTable.Item("0");
    for (int i = 3; i < 40; i += 2) {
      ASSERT_EQ(ed.AddLink(hub, web().NodeTable.Item(std::to_string(i)), 1), LinkResult::Added);
    }
    w->RefreshDisplay();
    SaveHere("plan.xml");
    prompts.Forget();
  }
};

TEST_F(OutOfMemoryTest, ARefreshThatRunsOutOfMemoryShowsWhyAndClearsTheView) {
  w->Click(M::mnuModeAnalyse);
  ASSERT_TRUE(prompts.Messages.empty());
  long failures = 0;
  for (long n = 0;; ++n) {
    prompts.Forget();
    FailAllocationAfter(n);
    w->RefreshDisplay();
    const bool failed = StopFailingAllocations();
    if (!failed) break;
    ++failures;
    ASSERT_EQ(prompts.Texts(), std::vector<std::string>{"Cannot show the web: not enough memory"})
        << n;
    ASSERT_EQ(surface.SinceClear().size(), 0u) << n << ": the view is cleared";
    // The next refresh that has the memory draws the view again, without a box.
    prompts.Forget();
    w->RefreshDisplay();
    ASSERT_TRUE(prompts.Messages.empty()) << n;
    ASSERT_FALSE(surface.Now("DrawLine").empty()) << n;
  }
  EXPECT_GT(failures, 0);
}

TEST_F(OutOfMemoryTest, RefreshesThatFailOneAfterAnotherShowTheBoxOnce) {
  w->Click(M::mnuModeAnalyse);
  for (int k = 0; k < 3; ++k) {
    FailAllocationAfter(0);
    w->Resized();
    StopFailingAllocations();
  }
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Cannot show the web: not enough memory"});
}

constexpr const char* kNoMemory = "Cannot finish the command: not enough memory";

// One window as the program starts it, on a copy of the saved plan of SetUp, opened.
struct Window {
  ResizingFrame frame;
  TraceSurface surface;
  FakePrompts prompts;
  FakePictureOutput pictures;
  PlainNumberLocale locale;
  std::unique_ptr<Session> w;

  Window(const TempDir& dir, const std::string& plan) {
    const std::string work = dir.File("work.xml");
    std::filesystem::copy_file(plan, work, std::filesystem::copy_options::overwrite_existing);
    w = std::make_unique<Session>(frame, surface, prompts, locale, dir.Path.string(),
                                  dir.File("docs"), &pictures);
    frame.Window = w.get();
    w->Start();
    w->Load();
    w->Resized();
    prompts.Files = {work};
    w->Click(M::mnuFileOpen);
  }
  ~Window() { frame.Window = nullptr; }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Web& web() { return w->document().web(); }
  NodePtr N(const std::string& key) { return web().NodeTable.Item(key); }
  // The web as its file would hold it.
  std::string Bytes() { return WriteWebDocument(web(), 7410, 8265); }
  void Press(int button, const NodePtr& n) { w->MouseDown(button, n->X, n->Y); }
  // Whether a box said this (without taking memory: the drag asks between its events).
  bool Said(const char* text) const {
    return std::any_of(prompts.Messages.begin(), prompts.Messages.end(),
                       [&](const FakePrompts::Shown& m) { return m.Text == text; });
  }
};

// A command as the window runs it, with what it needs set up first (with all the memory it
// wants).
struct Command {
  const char* name;
  std::function<void(Window&)> setup;
  std::function<void(Window&)> run;
  // New and Open let the old web go, which no step records, before they can fail: from there on
  // the web is the empty one, or the new one.
  bool letsGo = false;
};

// Every allocation of each command fails in turn, once: the program runs on, and the web is as
// the command leaves it or, when the box says that the command ran out of memory, exactly as
// before it (its saved bytes).
TEST_F(OutOfMemoryTest, EveryCommandThatRunsOutOfMemoryLeavesTheWebAsItWas) {
  const std::string plan = dir.File("plan.xml");
  const std::string other = dir.File("other.xml");
  WriteFileText(other,
                "<Web Height=\"7410\" Width=\"8265\"><Node><Key>Q</Key><X>500</X><Y>500</Y>"
                "<Length>1</Length></Node></Web>");
  // The setups script every answer: while allocations fail, the test itself takes none.
  const auto none = [](Window&) {};
  const auto click = [](MenuItem item) { return [item](Window& v) { v.w->Click(item); }; };
  const auto deleteHub = [](Window& v) {
    v.Press(kLeftButton, v.N("0"));
    v.prompts.MenuChoices.push_back(M::mnuEditDeleteNode);
    v.Press(kRightButton, v.N("0"));
  };
  // A right press on a node, whose menu the setup has answered.
  const auto rightPress = [](const char* key) {
    return [key](Window& v) { v.Press(kRightButton, v.N(key)); };
  };
  const auto choosing = [](const char* selected, MenuItem item) {
    return [selected, item](Window& v) {
      v.Press(kLeftButton, v.N(selected));
      v.prompts.MenuChoices.push_back(item);
    };
  };
  const std::vector<Command> commands = {
      {"AddNode",
       [](Window& v) {
         v.prompts.NodeEntries.push_back({"new", "2", false});
         v.prompts.MenuChoices.push_back(M::mnuEditAddNode);
       },
       [](Window& v) { v.w->MouseDown(kRightButton, 7000, 4000); }},
      {"EditNode",
       [&](Window& v) {
         choosing("0", M::mnuEditEditNode)(v);
         v.prompts.NodeEntries.push_back({"zero", "7", false});
       },
       rightPress("0")},
      {"DeleteNode", choosing("0", M::mnuEditDeleteNode), rightPress("0")},
      {"AddLink", choosing("1", M::mnuEditAddLink), rightPress("2")},
      {"DeleteLink", choosing("0", M::mnuEditDeleteLink), rightPress("3")},
      {"Drag", [](Window& v) { v.Press(kLeftButton, v.N("5")); },
       [](Window& v) {
         // Each event is an entry point of its own: the drag ends at the first that fails.
         v.w->MouseMove(kLeftButton, 6000, 6000);
         if (v.Said(kNoMemory)) return;
         v.w->MouseMove(kLeftButton, 7000, 6000);
         if (v.Said(kNoMemory)) return;
         v.w->MouseUp(kLeftButton, 7000, 6000);
       }},
      {"UndoOfALargeStep", deleteHub, click(M::mnuEditUndo)},
      {"RedoOfALargeStep",
       [&](Window& v) {
         deleteHub(v);
         v.w->Click(M::mnuEditUndo);
       },
       click(M::mnuEditRedo)},
      {"ClearSelection", choosing("0", M::mnuEditClearSelection), rightPress("0")},
      {"AnalyseMode", deleteHub, click(M::mnuModeAnalyse)},
      {"GanttAndSchedule", click(M::mnuModeAnalyse),
       [](Window& v) {
         v.w->Click(M::mnuAnalyseGantt);
         v.w->Click(M::mnuAnalyseSchedule);
         v.w->SortSchedule({ScheduleColumn::Key, true});
         v.w->Click(M::mnuAnalyseCriticalTree);
         v.w->Click(M::mnuModeEdit);
       }},
      {"ExportPicture",
       [&](Window& v) {
         v.prompts.ExportFiles.push_back(ExportChoice{dir.File("plan.png"), PictureFormat::Png});
       },
       click(M::mnuFileExport)},
      {"Print", none, click(M::mnuFilePrint)},
      {"ExportSchedule",
       [&](Window& v) {
         v.w->Click(M::mnuModeAnalyse);
         v.prompts.ScheduleFiles.push_back(dir.File("plan.csv"));
       },
       click(M::mnuFileExportSchedule)},
      {"Save", deleteHub, click(M::mnuFileSave)},
      {"Open", [&](Window& v) { v.prompts.Files.push_back(other); }, click(M::mnuFileOpen), true},
      {"New", [&](Window& v) { v.prompts.Files.push_back(dir.File("new.xml")); },
       click(M::mnuFileNew), true},
      {"Resize", none,
       [](Window& v) {
         v.frame.W += 600;
         v.w->Resized();
       }},
      {"ExitAnsweredNo",
       [&](Window& v) {
         deleteHub(v);
         v.prompts.Answers.push_back(Answer::No);
       },
       click(M::mnuExit)},
      {"CloseRequestAnsweredYes",
       [&](Window& v) {
         deleteHub(v);
         v.prompts.Answers.push_back(Answer::Yes);
       },
       [](Window& v) { v.w->CloseRequest(); }},
  };
  std::string empty;
  {
    Web nothing;
    empty = WriteWebDocument(nothing, 7410, 8265);
  }
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    std::string after;
    {
      Window v(dir, plan);
      c.setup(v);
      c.run(v);
      after = v.Bytes();
    }
    long failures = 0;
    for (long n = 0;; ++n) {
      Window v(dir, plan);
      c.setup(v);
      const std::string before = v.Bytes();
      v.prompts.Forget();
      FailAllocationAfter(n);
      try {
        c.run(v);
      } catch (const std::bad_alloc&) {
        StopFailingAllocations();
        FAIL() << n << ": the failure escaped the window";
      }
      if (!StopFailingAllocations()) break;
      ++failures;
      const std::string now = v.Bytes();
      const bool said = v.Said(kNoMemory);
      const bool gone = c.letsGo && (now == empty || now == after);
      if (said) {
        ASSERT_TRUE(now == before || gone) << n << ": taken back";
      } else {
        ASSERT_TRUE(now == before || now == after || gone) << n;
      }
      if (v.w->closedDown()) continue;
      // The program runs on: the next refresh that has the memory draws without a box.
      v.prompts.Forget();
      v.w->RefreshDisplay();
      ASSERT_TRUE(v.prompts.Messages.empty()) << n;
    }
    EXPECT_GT(failures, 0);
  }
}

}  // namespace
}  // namespace tarnel::test
