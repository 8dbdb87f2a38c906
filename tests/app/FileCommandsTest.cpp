#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

class FileCommandsTest : public AppTest {
 protected:
  // A web of one task saved to `name`, which becomes the current file.
  std::string SavedWeb(const std::string& name) {
    AddTask(1000, 1000, "A");
    const std::string path = dir.File(name);
    prompts.Files.push_back(path);
    w->Click(M::mnuFileSaveAs);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(doc().Modified());
    prompts.Forget();
    return path;
  }

  // Counts by text, so a message with another text, such as a write error, doesn't add to the
  // number. The comparison adds 0 or 1.
  int Questions() const {
    int n = 0;
    for (const auto& m : prompts.Messages) n += m.Text == "Save changes";
    return n;
  }

  // Keeps the order in which the dialogs came up, so a test can tell Save then Open from Open then
  // Save.
  std::vector<FileDialogMode> Dialogs() const {
    std::vector<FileDialogMode> out;
    for (const auto& r : prompts.FileRequests) out.push_back(r.Mode);
    return out;
  }
};

TEST_F(FileCommandsTest, SaveWithoutACurrentFileAsksForOneAndACancelWritesNothing) {
  AddTask(1000, 1000, "A");
  w->Click(M::mnuFileSave);
  ASSERT_EQ(prompts.FileRequests.size(), 1u);
  const auto& r = prompts.FileRequests[0];
  EXPECT_EQ(r.Mode, FileDialogMode::Save);
  EXPECT_EQ(r.Title, "Save File");
  EXPECT_EQ(r.InitialFolder, dir.Path.string());
  EXPECT_TRUE(doc().Modified());
  EXPECT_EQ(doc().FileName(), "");
  EXPECT_EQ(frame.Caption, "Tarnel");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path));
}

TEST_F(FileCommandsTest, SaveWithACurrentFileWritesAtOnce) {
  const std::string path = SavedWeb("plan.xml");
  EXPECT_EQ(frame.Caption, "Tarnel - plan.xml");
  EXPECT_EQ(doc().FileName(), path);
  AddTask(2000, 1000, "B");
  w->Click(M::mnuFileSave);
  EXPECT_TRUE(prompts.FileRequests.empty());
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_FALSE(doc().Modified());
  EXPECT_NE(ReadFileText(path).find("<Key>B</Key>"), std::string::npos);
  EXPECT_EQ(ReadFileText(path).find("<Key>St</Key>"), std::string::npos);
}

TEST_F(FileCommandsTest, SaveAsCancelledLeavesTheCurrentFileAlone) {
  const std::string path = SavedWeb("plan.xml");
  const std::string before = ReadFileText(path);
  AddTask(2000, 1000, "B");
  w->Click(M::mnuFileSaveAs);
  EXPECT_EQ(Dialogs(), (std::vector<FileDialogMode>{FileDialogMode::Save}));
  EXPECT_EQ(ReadFileText(path), before);
  EXPECT_TRUE(doc().Modified());
  EXPECT_EQ(doc().FileName(), path);
}

TEST_F(FileCommandsTest, AnEmptyNameShowsTheDialogAgain) {
  // An empty name is not a cancel: the first entry brings the dialog up a second time, and the
  // second entry ends it. The test doesn't write b.xml, as ChooseWebFile settles the name and the
  // caption without reading the file.
  prompts.Files = {std::string(), dir.File("b.xml")};
  EXPECT_TRUE(w->ChooseWebFile(FileDialogMode::Open));
  ASSERT_EQ(prompts.FileRequests.size(), 2u);
  EXPECT_EQ(prompts.FileRequests[1].Title, "Open File");
  EXPECT_EQ(prompts.FileRequests[1].Mode, FileDialogMode::Open);
  EXPECT_EQ(frame.Caption, "Tarnel - b.xml");
}

TEST_F(FileCommandsTest, TheDialogStartsInTheDocumentsFolderWhenTheProgramsCantBeWritten) {
  for (const std::string& program : {dir.File("missing"), std::string()}) {
    FakePrompts p;
    Session other(frame, surface, p, locale, program, dir.File("docs"));
    other.ChooseWebFile(FileDialogMode::Save);
    ASSERT_EQ(p.FileRequests.size(), 1u);
    EXPECT_EQ(p.FileRequests[0].InitialFolder, dir.File("docs")) << program;
  }
}

TEST_F(FileCommandsTest, NewWithUnsavedChangesAsksFirst) {
  const std::string path = SavedWeb("plan.xml");
  AddTask(2000, 1000, "B");
  w->MouseDown(kLeftButton, 2000, 1000);
  prompts.Answers = {Answer::Yes};
  w->Click(M::mnuFileNew);  // Yes: saved to plan.xml; then the Save dialog, cancelled
  EXPECT_EQ(Questions(), 1);
  EXPECT_NE(ReadFileText(path).find("<Key>B</Key>"), std::string::npos);
  EXPECT_EQ(Dialogs(), (std::vector<FileDialogMode>{FileDialogMode::Save}));
  EXPECT_EQ(web().NodeTable.Count(), 0u);
  EXPECT_EQ(web().NodeCounter, 0);
  EXPECT_FALSE(selection().FromNode);
  EXPECT_TRUE(frame.Enabled(M::mnuEditAddNode));
  EXPECT_FALSE(frame.Enabled(M::mnuEditEditNode));
}

// A New whose naming dialog is cancelled gives an unnamed web: the old file is no longer
// current, so neither Save nor the save of Analyse Mode can write the empty web over it.
TEST_F(FileCommandsTest, NewCancelledGivesAnUnnamedWebThatNothingWritesOverTheOldFile) {
  const std::string path = SavedWeb("victim.xml");
  const std::string before = ReadFileText(path);
  w->Click(M::mnuFileNew);  // not modified: no question; the Save dialog cancelled
  EXPECT_EQ(frame.Caption, "Tarnel");
  EXPECT_EQ(doc().FileName(), "");
  prompts.Forget();
  w->Click(M::mnuFileSave);  // asks for a name: cancelled
  EXPECT_EQ(Dialogs(), (std::vector<FileDialogMode>{FileDialogMode::Save}));
  AddTask(2000, 1000, "B");
  w->Click(M::mnuModeAnalyse);  // saves the modified web: asks for a name, cancelled
  EXPECT_EQ(Dialogs(), (std::vector<FileDialogMode>{FileDialogMode::Save, FileDialogMode::Save}));
  EXPECT_EQ(ReadFileText(path), before);
}

TEST_F(FileCommandsTest, NewAnsweredNoDropsTheChangesAndSavesTheEmptyWeb) {
  AddTask(1000, 1000, "A");
  prompts.Answers = {Answer::No};
  const std::string path = dir.File("empty.xml");
  prompts.Files = {path};
  w->Click(M::mnuFileNew);
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(web().NodeTable.Count(), 0u);
  EXPECT_FALSE(doc().Modified());
  EXPECT_EQ(doc().FileName(), path);
  const std::string text = ReadFileText(path);
  EXPECT_NE(text.find("<Web"), std::string::npos);
  EXPECT_EQ(text.find("<Node>"), std::string::npos);
}

TEST_F(FileCommandsTest, OpenWithUnsavedChangesAnsweredYesSavesFirstThenClearsAndOpens) {
  AddTask(1000, 1000, "A");
  prompts.Answers = {Answer::Yes};
  w->Click(M::mnuFileOpen);  // the Save dialog cancelled, then the Open dialog cancelled
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(Dialogs(), (std::vector<FileDialogMode>{FileDialogMode::Save, FileDialogMode::Open}));
  EXPECT_EQ(web().NodeTable.Count(), 0u);
  EXPECT_TRUE(doc().Modified());  // nothing was saved or read
}

TEST_F(FileCommandsTest, OpenCancelledWithoutACurrentFileRedrawsTheEmptyWindow) {
  AddTask(1000, 1000, "A");
  w->MouseDown(kLeftButton, 1000, 1000);
  const int before = surface.Clears();
  w->Click(M::mnuFileOpen);
  EXPECT_EQ(web().NodeTable.Count(), 0u);
  EXPECT_GT(surface.Clears(), before);
  EXPECT_TRUE(surface.Now("DrawCircle").empty());
  EXPECT_TRUE(doc().Modified());
  EXPECT_FALSE(selection().FromNode);
  EXPECT_TRUE(frame.Enabled(M::mnuEditAddNode));
}

TEST_F(FileCommandsTest, OpenCancelledWithACurrentFileReadsItAgain) {
  SavedWeb("plan.xml");
  AddTask(2000, 1000, "B");
  prompts.Answers = {Answer::No};
  w->Click(M::mnuFileOpen);
  EXPECT_EQ(Keys(web().NodeTable), (std::vector<std::string>{"A", "St", "Fn"}));
  EXPECT_FALSE(doc().Modified());
  EXPECT_EQ(frame.Caption, "Tarnel - plan.xml");
  EXPECT_NE(surface.NodeFillAt(1000, 1000), -1);  // redrawn
}

TEST_F(FileCommandsTest, ReadingShowsProgressAndACancelLeavesTheWebEmptyWithoutABox) {
  const std::string path = SavedWeb("plan.xml");
  const std::string other = dir.File("other.xml");
  WriteFileText(other,
                "<Web Height=\"7000\" Width=\"8000\"><Node><Key>Q</Key><X>500</X>"
                "<Y>500</Y><Length>1</Length></Node></Web>");
  // A resize while the file is read waits for the end of the command.
  int clears = -1;
  prompts.OnReport = [&] {
    frame.SetWidth(frame.Width() + 500);
    clears = surface.Clears();
  };
  const int before = surface.Clears();
  prompts.Files = {other};
  w->Click(M::mnuFileOpen);
  prompts.OnReport = nullptr;
  ASSERT_FALSE(prompts.Works.empty());
  EXPECT_EQ(prompts.Works.back().Label, "Reading other.xml");
  EXPECT_FALSE(prompts.Works.back().Reports.empty());
  EXPECT_EQ(clears, before) << "nothing drawn while the file is read";
  EXPECT_EQ(Keys(web().NodeTable), (std::vector<std::string>{"Q", "St", "Fn"}));

  // Cancelled: the web empty as for a file that cannot be read, but no box.
  prompts.Forget();
  prompts.CancelAtReport = 1;
  prompts.Files = {path};
  w->Click(M::mnuFileOpen);
  prompts.CancelAtReport = 0;
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_EQ(web().NodeTable.Count(), 0u);
  // Nor did the file that was current before stay current: the empty web is unnamed.
  EXPECT_EQ(doc().FileName(), "");
  EXPECT_EQ(frame.Caption, "Tarnel");
}

// After the reading, the keys are measured as the first picture measures them, as part of the
// work: its progress goes on, and a Cancel there leaves the web as a Cancel while it read.
TEST_F(FileCommandsTest, AnOpenReportsUntilItsFirstPictureCanBeDrawnAndCanBeCancelledThere) {
  std::string xml = "<Web Height=\"7000\" Width=\"8000\">";
  constexpr std::size_t kTasks = 300;
  for (std::size_t i = 0; i < kTasks; ++i) {
    xml += "<Node><Key>T" + std::to_string(i) + "</Key><X>" + std::to_string(500 * (1 + i % 20)) +
           "</X><Y>" + std::to_string(500 * (1 + i / 20)) + "</Y><Length>1</Length></Node>";
  }
  const std::string path = dir.File("many.xml");
  WriteFileText(path, xml + "</Web>");
  int withWeb = 0;
  prompts.OnReport = [&] { withWeb += web().NodeTable.Count() >= kTasks; };
  prompts.Files = {path};
  w->Click(M::mnuFileOpen);
  prompts.OnReport = nullptr;
  EXPECT_EQ(web().NodeTable.Count(), kTasks + 2);
  EXPECT_GE(withWeb, 4) << "reports after the reading";
  ASSERT_EQ(prompts.Works.size(), 1u);
  const std::vector<double>& reports = prompts.Works[0].Reports;
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(reports.back(), 1);

  // Cancelled at the last report: after the reading.
  const auto last = static_cast<int>(reports.size());
  prompts.Forget();
  prompts.CancelAtReport = last;
  prompts.Files = {path};
  w->Click(M::mnuFileOpen);
  prompts.CancelAtReport = 0;
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_EQ(web().NodeTable.Count(), 0u);
  EXPECT_TRUE(surface.Now("DrawCircle").empty());
  EXPECT_EQ(doc().FileName(), "");
  EXPECT_EQ(frame.Caption, "Tarnel");
  EXPECT_FALSE(doc().Modified());
}

// A web left empty by an Open that was refused or cancelled is unnamed and unmodified, so that
// nothing writes it over the file that was current before: neither Analyse Mode (which saves a
// modified web) nor Save, which asks for a name.
TEST_F(FileCommandsTest, ARefusedOrCancelledOpenLeavesAnUnnamedUnmodifiedWeb) {
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "refused");
    const std::string path = SavedWeb("plan.xml");
    const std::string before = ReadFileText(path);
    AddTask(2000, 1000, "B");
    const std::string bad = dir.File("bad.xml");
    WriteFileText(bad, "this is not a web");
    prompts.Answers = {Answer::No};
    prompts.Files = {cancelled ? path : bad};
    prompts.CancelAtReport = cancelled ? 1 : 0;
    w->Click(M::mnuFileOpen);
    prompts.CancelAtReport = 0;
    EXPECT_EQ(prompts.Texts().size(), cancelled ? 1u : 2u);  // the question, the reader's box
    EXPECT_EQ(web().NodeTable.Count(), 0u);
    EXPECT_TRUE(surface.Now("DrawCircle").empty());
    EXPECT_EQ(doc().FileName(), "");
    EXPECT_EQ(frame.Caption, "Tarnel");
    EXPECT_FALSE(doc().Modified());
    prompts.Forget();
    w->Click(M::mnuModeAnalyse);
    w->Click(M::mnuModeEdit);
    EXPECT_TRUE(prompts.FileRequests.empty());
    EXPECT_EQ(ReadFileText(path), before);
    w->Click(M::mnuFileSave);
    EXPECT_EQ(Dialogs(), (std::vector<FileDialogMode>{FileDialogMode::Save}));
    EXPECT_EQ(ReadFileText(path), before);
    prompts.Forget();
  }

  // With no file current before, there still is none.
  FakePrompts p;
  FakeFrame f;
  Session fresh(f, surface, p, locale, dir.Path.string(), "");
  p.Files = {dir.File("missing.xml")};
  fresh.Click(M::mnuFileOpen);
  EXPECT_EQ(fresh.document().FileName(), "");
  EXPECT_EQ(f.Caption, "Tarnel");
}

// The entries a file had to leave out are told one box each, five at most; one more box
// counts the rest.
TEST_F(FileCommandsTest, SkippedEntriesShowFiveBoxesThenOneThatCountsTheRest) {
  // Here duplicates is the number of entries refused, and last is the text of the final box. With
  // 5 there is no counting box; 6 and 8 check its singular and plural wording.
  struct Case {
    int duplicates;
    std::string last;
  } const cases[] = {
      {5, "The Node ' A ' already exists"},
      {6, "1 more entry of the file was skipped"},
      {8, "3 more entries of the file were skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duplicates);
    std::string text = "<Web Height=\"7410\" Width=\"8265\">";
    // Writes one entry more than duplicates, because the first A is accepted. For 8 that makes
    // nine entries: one kept, eight refused, five boxes of their own and a sixth that counts the
    // other 3. Hence the limit of 6 on the messages expected below.
    for (int i = 0; i <= c.duplicates; ++i) {
      text += "<Node><Key>A</Key><X>500</X><Y>500</Y><Length>1</Length></Node>";
    }
    const std::string path = dir.File("dup.xml");
    WriteFileText(path, text + "</Web>");
    prompts.Forget();
    prompts.Files = {path};
    w->Click(M::mnuFileOpen);
    ASSERT_EQ(prompts.Messages.size(), static_cast<std::size_t>(std::min(c.duplicates, 6)));
    for (const auto& m : prompts.Messages) EXPECT_EQ(m.icon, Icon::Critical);
    EXPECT_EQ(prompts.Messages.front().Text, "The Node ' A ' already exists");
    EXPECT_EQ(prompts.Messages.back().Text, c.last);
    EXPECT_EQ(Keys(web().NodeTable), (std::vector<std::string>{"A", "St", "Fn"}));
  }
}

TEST_F(FileCommandsTest, AFailedSaveShowsWhyAndKeepsTheChanges) {
  AddTask(1000, 1000, "A");
  prompts.Files = {dir.File("no-such-folder/plan.xml")};
  w->Click(M::mnuFileSave);
  ASSERT_EQ(prompts.Messages.size(), 1u);
  EXPECT_EQ(prompts.Messages[0].icon, Icon::Critical);
  EXPECT_EQ(prompts.Messages[0].Title, "");
  EXPECT_FALSE(prompts.Messages[0].Text.empty());
  EXPECT_TRUE(doc().Modified());
}

// The ways the Save changes question is asked, and what stays when it is not answered Yes or
// No, or when the save that Yes asked for fails.
enum class Asker { Exit, CloseRequest, Open, New };
struct AskerCase {
  const char* name;
  Asker asker;
};
void PrintTo(const AskerCase& c, std::ostream* os) {
  *os << c.name;
}

class SaveChangesTest : public FileCommandsTest, public ::testing::WithParamInterface<AskerCase> {
 protected:
  // Asks; true when the window let itself be closed (the close request only).
  bool Ask() {
    switch (GetParam().asker) {
      case Asker::Exit:
        w->Click(M::mnuExit);
        return false;
      case Asker::CloseRequest:
        return w->CloseRequest();
      case Asker::Open:
        w->Click(M::mnuFileOpen);
        return false;
      case Asker::New:
        w->Click(M::mnuFileNew);
        return false;
    }
    return false;
  }
  // The window, the web and its file as before the question.
  void ExpectAllKept(const std::string& path, const std::string& bytes) {
    EXPECT_EQ(frame.CloseCount, 0);
    EXPECT_FALSE(w->closedDown());
    EXPECT_EQ(Keys(web().NodeTable), (std::vector<std::string>{"A", "B", "St", "Fn"}));
    EXPECT_TRUE(doc().Modified());
    EXPECT_EQ(doc().FileName(), path);
    EXPECT_EQ(ReadFileText(path), bytes);
    for (const auto& r : prompts.FileRequests) EXPECT_NE(r.Mode, FileDialogMode::Open);
  }
};

TEST_P(SaveChangesTest, CancelKeepsTheWindowAndTheWebWithNothingWritten) {
  const std::string path = SavedWeb("plan.xml");
  const std::string bytes = ReadFileText(path);
  AddTask(2000, 1000, "B");
  prompts.Answers = {Answer::Cancel};
  EXPECT_FALSE(Ask());
  ASSERT_EQ(Questions(), 1);
  EXPECT_EQ(prompts.Messages[0].buttons, Buttons::YesNoCancel);
  EXPECT_TRUE(prompts.FileRequests.empty());
  ExpectAllKept(path, bytes);
  // Asked again, answered No, it goes on.
  prompts.Forget();
  Ask();
  EXPECT_EQ(Questions(), 1);
  EXPECT_NE(Keys(web().NodeTable), (std::vector<std::string>{"A", "B", "St", "Fn"}));
}

// Under a limit on the size of files, or in a folder that has gone: the save shows why, and
// the web stays open so that it can be saved elsewhere.
TEST_P(SaveChangesTest, AFailedSaveAfterYesKeepsTheWindowAndTheWeb) {
  const std::string folder = dir.File("gone");
  std::filesystem::create_directory(folder);
  AddTask(1000, 1000, "A");
  const std::string path = folder + "/plan.xml";
  prompts.Files = {path};
  w->Click(M::mnuFileSaveAs);
  AddTask(2000, 1000, "B");
  std::filesystem::remove_all(folder);
  prompts.Forget();
  prompts.Answers = {Answer::Yes};
  EXPECT_FALSE(Ask());
  EXPECT_EQ(prompts.Texts().size(), 2u);  // the question, then why the save failed
  EXPECT_EQ(prompts.Messages.back().icon, Icon::Critical);
  EXPECT_EQ(frame.CloseCount, 0);
  EXPECT_FALSE(w->closedDown());
  EXPECT_EQ(Keys(web().NodeTable), (std::vector<std::string>{"A", "B", "St", "Fn"}));
  EXPECT_TRUE(doc().Modified());
  EXPECT_EQ(doc().FileName(), path);
  for (const auto& r : prompts.FileRequests) EXPECT_NE(r.Mode, FileDialogMode::Open);
}

INSTANTIATE_TEST_SUITE_P(Askers, SaveChangesTest,
                         ::testing::Values(AskerCase{"Exit", Asker::Exit},
                                           AskerCase{"CloseRequest", Asker::CloseRequest},
                                           AskerCase{"Open", Asker::Open},
                                           AskerCase{"New", Asker::New}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommandsTest, CloseRequestAnsweredYesSavesToTheCurrentFile) {
  const std::string path = SavedWeb("plan.xml");
  AddTask(2000, 1000, "B");
  prompts.Answers = {Answer::Yes};
  // Closing the window takes the same question and save as the other commands. With plan.xml
  // current, the Yes writes there without a dialog.
  w->CloseRequest();
  EXPECT_TRUE(prompts.FileRequests.empty());
  EXPECT_NE(ReadFileText(path).find("<Key>B</Key>"), std::string::npos);
  EXPECT_EQ(frame.CloseCount, 1);
}

TEST_F(FileCommandsTest, AnalyseModeSavesAModifiedWebWithoutAsking) {
  const std::string path = SavedWeb("plan.xml");
  AddTask(2000, 1000, "B");
  w->Click(M::mnuModeAnalyse);
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_TRUE(prompts.FileRequests.empty());
  EXPECT_FALSE(doc().Modified());
  EXPECT_NE(ReadFileText(path).find("<Key>B</Key>"), std::string::npos);
}

TEST_F(FileCommandsTest, AnalyseModeWithNoCurrentFileSwitchesAfterACancelledDialog) {
  AddTask(1000, 1000, "A");
  w->Click(M::mnuModeAnalyse);
  EXPECT_EQ(Dialogs(), (std::vector<FileDialogMode>{FileDialogMode::Save}));
  EXPECT_TRUE(frame.Checked(M::mnuModeAnalyse));
  EXPECT_TRUE(doc().Modified());
}

TEST_F(FileCommandsTest, OpenInAnalyseModeTakesTheFilesSizeButEditModeRestoresTheRecordedOne) {
  const std::string path = dir.File("big.xml");
  WriteFileText(path,
                "<Web Height=\"9000\" Width=\"12000\">"
                "<Node><Key>A</Key><X>1000</X><Y>1000</Y><Length>3</Length></Node></Web>");
  frame.W = 8500;
  frame.H = 7000;
  w->Click(M::mnuModeAnalyse);
  const int before = surface.Clears();
  prompts.Files = {path};
  w->Click(M::mnuFileOpen);
  EXPECT_EQ(frame.H, 9000);
  EXPECT_EQ(frame.W, 12000);
  EXPECT_EQ(surface.Clears(), before + 1);  // no redraw while the size was applied
  const int after = surface.Clears();
  w->Resized();  // the window system's resizes draw again
  EXPECT_EQ(surface.Clears(), after + 1);
  EXPECT_EQ(web().Distance(*web().NodeTable.Item("Fn")), 3);  // the new web was analysed
  w->Click(M::mnuModeEdit);
  EXPECT_EQ(frame.H, 7000);
  EXPECT_EQ(frame.W, 8500);
}

}  // namespace
}  // namespace tarnel::test
