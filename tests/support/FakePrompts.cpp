/*
 * Answers dialogs from scripts instead of a user. A dialog call records the request for the test
 * to inspect, then takes the front of its own queue of scripted answers, or falls back to a
 * default when that queue is empty. Long work is tracked in Works: StartLongWork adds an entry,
 * the object it returns writes reports into that entry and marks it ended when destroyed, and
 * Message reads the entries to catch a box shown over running work.
 */
#include "support/FakePrompts.h"

#include <gtest/gtest.h>

namespace tarnel::test {

Answer FakePrompts::Message(const std::string& text, const std::string& title, Icon icon,
                            Buttons buttons) {
  // A box over a progress dialog that is still up would be hidden by it, or hide it.
  for (const Work& w : Works) {
    if (!w.Ended) ADD_FAILURE() << "\"" << text << "\" shown during \"" << w.Label << "\"";
  }
  Messages.push_back({text, title, icon, buttons});
  // An OK box takes nothing from Answers. With one answer queued, an OK box followed by a question
  // leaves that answer for the question.
  if (buttons == Buttons::OK) return Answer::OK;
  if (Answers.empty()) return Answer::No;
  const Answer a = Answers.front();
  Answers.pop_front();
  return a;
}

std::optional<std::string> FakePrompts::ChooseFile(FileDialogMode mode,
                                                   const std::string& initialFolder,
                                                   const std::string& title) {
  FileRequests.push_back({mode, initialFolder, "", title});
  if (Files.empty()) return std::nullopt;
  // Copied before pop_front, which destroys the front element.
  auto f = Files.front();
  Files.pop_front();
  return f;
}

std::optional<ExportChoice> FakePrompts::ChooseExportFile(const std::string& initialFolder,
                                                          const std::string& fileName,
                                                          const std::string& title,
                                                          PictureFormat filter) {
  ExportRequests.push_back({initialFolder, fileName, title, filter});
  if (ExportFiles.empty()) return std::nullopt;
  auto f = ExportFiles.front();
  ExportFiles.pop_front();
  return f;
}

std::optional<std::string> FakePrompts::ChooseScheduleFile(const std::string& initialFolder,
                                                           const std::string& fileName,
                                                           const std::string& title) {
  ScheduleRequests.push_back({FileDialogMode::Save, initialFolder, fileName, title});
  if (ScheduleFiles.empty()) return std::nullopt;
  auto f = ScheduleFiles.front();
  ScheduleFiles.pop_front();
  return f;
}

std::optional<std::string> FakePrompts::ChooseImportFile(const std::string& initialFolder,
                                                         const std::string& title) {
  ImportRequests.push_back({FileDialogMode::Open, initialFolder, "", title});
  if (ImportFiles.empty()) return std::nullopt;
  auto f = ImportFiles.front();
  ImportFiles.pop_front();
  return f;
}

std::optional<ProjectChoice> FakePrompts::ChooseProjectFile(const std::string& initialFolder,
                                                            const std::string& fileName,
                                                            const std::string& title,
                                                            ProjectFormat filter) {
  ProjectRequests.push_back({initialFolder, fileName, title});
  // Pushed along with the request, so a filter shares the index of its request.
  ProjectFilters.push_back(filter);
  if (ProjectFiles.empty()) return std::nullopt;
  auto f = ProjectFiles.front();
  ProjectFiles.pop_front();
  return f;
}

NodeEntry FakePrompts::NodeDialog(const std::string& title, const std::string& key,
                                  const std::string& length) {
  NodeRequests.push_back({title, key, length});
  // Unscripted, the dialog hands back the key and length it was opened with.
  if (NodeEntries.empty()) return NodeEntry{key, length, true};
  NodeEntry e = NodeEntries.front();
  NodeEntries.pop_front();
  return e;
}

std::optional<std::string> FakePrompts::FindTask(const std::vector<std::string>& keys) {
  FindRequests.push_back(keys);
  if (FoundKeys.empty()) return std::nullopt;
  std::optional<std::string> key = FoundKeys.front();
  FoundKeys.pop_front();
  return key;
}

std::optional<MenuItem> FakePrompts::ActionMenu() {
  ++ActionMenuShown;
  if (MenuChoices.empty()) return std::nullopt;
  auto c = MenuChoices.front();
  MenuChoices.pop_front();
  return c;
}

namespace {
class FakeLongWork : public LongWork {
 public:
  // Holds an index into Works, which still finds the entry after later work has been added.
  FakeLongWork(FakePrompts& prompts, std::size_t at) : prompts_(prompts), at_(at) {}
  ~FakeLongWork() override { prompts_.Works[at_].Ended = true; }
  bool Report(double done) override {
    prompts_.Works[at_].Reports.push_back(done);
    if (prompts_.OnReport) prompts_.OnReport();
    // Reports are summed over all of Works, not just this one. With CancelAtReport 3 and two
    // reports from earlier work, the first report here makes 3 and returns false, as do later
    // ones; 0 never cancels.
    int reports = 0;
    for (const FakePrompts::Work& w : prompts_.Works) reports += static_cast<int>(w.Reports.size());
    return prompts_.CancelAtReport == 0 || reports < prompts_.CancelAtReport;
  }

 private:
  FakePrompts& prompts_;
  std::size_t at_;
};
}  // namespace

std::unique_ptr<LongWork> FakePrompts::StartLongWork(const std::string& label) {
  Works.push_back({label, {}, false});
  try {
    return std::make_unique<FakeLongWork>(*this, Works.size() - 1);
  } catch (...) {  // out of memory: no work began
    // Left unended, this entry would make every later Message add a test failure.
    Works.back().Ended = true;
    throw;
  }
}

std::vector<std::string> FakePrompts::Texts() const {
  std::vector<std::string> out;
  for (const Shown& m : Messages) out.push_back(m.Text);
  return out;
}

// Scripted answers stay queued. Call it only when no long work is alive, since a living one still
// writes to its entry in Works. Emptying Works also restarts the count that CancelAtReport is
// compared with.
void FakePrompts::Forget() {
  Messages.clear();
  FileRequests.clear();
  ExportRequests.clear();
  NodeRequests.clear();
  ActionMenuShown = 0;
  Works.clear();
  FindRequests.clear();
}

}  // namespace tarnel::test
