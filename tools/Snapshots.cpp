// Writes PNG pictures of the edit view, the critical path view and the Gantt chart for a few
// sample webs into the folder given on the command line, drawn by the Qt surface offscreen.
// For eyes: nothing compares them.
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "app/Frame.h"
#include "app/Prompts.h"
#include "app/Refresh.h"
#include "app/Selection.h"
#include "model/Editor.h"
#include "model/Web.h"
#include "ui/QtSurface.h"

namespace tarnel {
namespace {

// The main window at its start-up size: 8265 x 7410 twips outside, 8025 x 6510 inside.
constexpr float kOuterWidth = 8265;
constexpr float kOuterHeight = 7410;
// At 96 dpi a pixel is 1440 / 96 = 15 twips, so 8025 x 6510 twips are 535 x 434 pixels.
constexpr int kClientWidth = 535;  // pixels at 96 dpi
constexpr int kClientHeight = 434;

// A frame without a window. Its sizes are constant and its setters do nothing, so a refresh that
// asks for another size still gets this one and the pictures of a sample keep the same dimensions.
class SnapshotFrame final : public Frame {
 public:
  float Width() const override { return kOuterWidth; }
  float Height() const override { return kOuterHeight; }
  void SetWidth(float) override {}
  void SetHeight(float) override {}
  float ClientWidth() const override { return kClientWidth * 15.0f; }
  float ClientHeight() const override { return kClientHeight * 15.0f; }
  void SetCaption(const std::string&) override {}
  void SetItemCaption(MenuItem, const std::string&) override {}
  void SetChecked(MenuItem, bool) override {}
  void SetEnabled(MenuItem, bool) override {}
  // Nothing to show: Snap reads the image straight from the surface.
  void ShowPicture() override {}
  void SetScrollBars(const ScrollBars&) override {}
  void ShowSchedule(std::vector<ScheduleRow>, const ScheduleOrder&) override {}
  void Close() override {}
};

// Says every message on the console and answers OK.
class SnapshotPrompts final : public Prompts {
 public:
  Answer Message(const std::string& text, const std::string&, Icon, Buttons) override {
    // Messages go to stderr, which keeps stdout a plain list of the files written.
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return Answer::OK;
  }
  // This and the other choosers return nothing at once, so a run never waits for a user.
  std::optional<std::string> ChooseFile(FileDialogMode, const std::string&,
                                        const std::string&) override {
    return std::nullopt;
  }
  std::optional<ExportChoice> ChooseExportFile(const std::string&, const std::string&,
                                               const std::string&, PictureFormat) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseScheduleFile(const std::string&, const std::string&,
                                                const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseImportFile(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<ProjectChoice> ChooseProjectFile(const std::string&, const std::string&,
                                                 const std::string&, ProjectFormat) override {
    return std::nullopt;
  }
  NodeEntry NodeDialog(const std::string&, const std::string&, const std::string&) override {
    return NodeEntry{"", "", true};
  }
  std::optional<MenuItem> ActionMenu() override { return std::nullopt; }
  std::optional<std::string> FindTask(const std::vector<std::string>&) override {
    return std::nullopt;
  }
  std::unique_ptr<LongWork> StartLongWork(const std::string&) override {
    struct Quiet : LongWork {
      bool Report(double) override { return true; }
    };
    return std::make_unique<Quiet>();
  }
};

struct Sample {
  const char* name;
  std::function<void(Editor&)> build;
};

// Adds one task and prints the refusal if the editor turns it down, then carries on. Note that the
// editor takes the position before the key and length.
void Task(Editor& ed, const std::string& key, float length, float x, float y) {
  if (const std::optional<Refusal> r = ed.InsertNode(x, y, key, length)) {
    std::fprintf(stderr, "message: %s\n", r->Text.c_str());
  }
}
// Links two tasks that must already be in the web, since both pointers are dereferenced here. The
// link gets the length of the task it leaves, as a whole number.
void Join(Editor& ed, const std::string& a, const std::string& b) {
  const NodePtr from = ed.web().NodeTable.Item(a);
  const NodePtr to = ed.web().NodeTable.Item(b);
  // In the default rounding mode lrint takes halves to the even number, so a length of 2.5 would
  // give 2.
  const LinkResult r = ed.AddLink(from, to, static_cast<int32_t>(std::lrint(from->Length)));
  if (const std::optional<Refusal> m = LinkRefusal(r, *from, *to)) {
    std::fprintf(stderr, "message: %s\n", m->Text.c_str());
  }
}

void Chain(Editor& ed) {
  const char* keys[] = {"A", "B", "C", "D", "E"};
  const float lengths[] = {2, 3, 1, 4, 2.5f};
  // The tasks stand in one row at X = 1500, 2750, 4000, 5250 and 6500.
  for (int i = 0; i < 5; ++i) Task(ed, keys[i], lengths[i], 1500.0f + 1250 * i, 2000);
  for (int i = 0; i + 1 < 5; ++i) Join(ed, keys[i], keys[i + 1]);
}

// Two parallel pairs of equal length between a first and a last task: the longest paths tie.
void ParallelTie(Editor& ed) {
  // By P1 and P2 the lengths add up to 1 + 2 + 3 + 1 = 7, and by Q1 and Q2 to 1 + 3 + 2 + 1 = 7.
  // Changing one length breaks the tie.
  Task(ed, "Start work", 1, 1500, 3500);
  Task(ed, "P1", 2, 3500, 2000);
  Task(ed, "P2", 3, 5000, 2000);
  Task(ed, "Q1", 3, 3500, 5000);
  Task(ed, "Q2", 2, 5000, 5000);
  Task(ed, "R", 4, 4000, 3500);
  Task(ed, "Last", 1, 6500, 3500);
  Join(ed, "Start work", "P1");
  Join(ed, "P1", "P2");
  Join(ed, "P2", "Last");
  Join(ed, "Start work", "Q1");
  Join(ed, "Q1", "Q2");
  Join(ed, "Q2", "Last");
  // R has no link on to "Last", so its branch ends at 1 + 4 = 5 and stays out of the tie.
  Join(ed, "Start work", "R");
}

// 30 tasks on a 6 x 5 lattice of grid points, each linked to one or two tasks further right.
void Thirty(Editor& ed) {
  // The seed is fixed and the standard defines this generator's output, so each run builds the
  // same web. Adding or moving a draw changes everything drawn after it.
  std::mt19937 draw(30);
  for (int i = 0; i < 30; ++i) {
    const int column = i / 5;
    const int row = i % 5;
    // Odd columns sit 500 twips lower. For i = 7, column 1 and row 2 put task "8" at (2500, 3500).
    Task(ed, std::to_string(i + 1), static_cast<float>(1 + draw() % 5), 1500.0f + 1000 * column,
         1000.0f + 1000 * row + (column % 2) * 500);
  }
  // Stops at 25 because the last five tasks have no column to their right.
  for (int i = 0; i < 25; ++i) {
    // Index of the first task in the next column: i = 7 gives 10, so the targets are the keys "11"
    // to "15".
    const int next = (i / 5 + 1) * 5;
    Join(ed, std::to_string(i + 1), std::to_string(next + static_cast<int>(draw() % 5) + 1));
    if (draw() % 3 == 0) {
      const std::string to = std::to_string(next + static_cast<int>(draw() % 5) + 1);
      const NodePtr a = ed.web().NodeTable.Item(std::to_string(i + 1));
      // This draw may name the same target as the first link. The result is dropped here, whereas
      // Join would print a refusal.
      ed.AddLink(a, ed.web().NodeTable.Item(to), static_cast<int32_t>(std::lrint(a->Length)));
    }
  }
}

// Builds one sample and draws it three times from the same web and selection, changing only the
// mode and view. A picture that cannot be written makes the result false, but the remaining ones
// are still tried.
bool Snap(const Sample& sample, const QDir& folder) {
  Web web;
  Selection state;
  SnapshotPrompts prompts;
  SnapshotFrame frame;
  Editor ed(web);
  QtSurface surface;
  // The size must be set before drawing. Ratio 1 and 96 dpi match the 15 twips per pixel that the
  // frame reports.
  surface.SetSize(QSize(kClientWidth, kClientHeight), 1, 96, 96);
  sample.build(ed);

  struct View {
    const char* suffix;
    bool edit;
    bool gantt;
  };
  bool ok = true;
  for (const View& v :
       {View{"edit", true, false}, View{"critical", false, false}, View{"gantt", false, true}}) {
    bool failureShown = false;
    RefreshDisplay(surface, frame, prompts, ed, v.edit ? Mode::Edit : Mode::Analyse,
                   v.gantt ? AnalysisView::Gantt : AnalysisView::CriticalPath, state, failureShown);
    // Gives names such as "chain-edit.png"; save() picks the format from the suffix.
    const QString path = folder.filePath(QString("%1-%2.png").arg(sample.name, v.suffix));
    if (!surface.Image().save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      ok = false;
    } else {
      std::printf("%s\n", qPrintable(path));
    }
  }
  return ok;
}

}  // namespace
}  // namespace tarnel

int main(int argc, char** argv) {
  // Must come before the application object, which reads the variable when it is constructed. A
  // platform chosen by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Checked after the application is made, because Qt removes the options it knows, such as
  // -platform, from argc and argv.
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnel_snapshots FOLDER\n");
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  // Makes the folder itself along with missing parents, and succeeds if it already exists.
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  const tarnel::Sample samples[] = {
      {"chain", tarnel::Chain}, {"parallel-tie", tarnel::ParallelTie}, {"thirty", tarnel::Thirty}};
  bool ok = true;
  // Snap stands left of && so that it runs for each sample; the other way round, one failure would
  // skip the rest.
  for (const tarnel::Sample& s : samples) ok = tarnel::Snap(s, folder) && ok;
  return ok ? 0 : 1;
}
