// The Schedule view, File > Export Schedule... and the critical path view's tool-tips, through
// the fakes.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/NodeTip.h"
#include "app/ScheduleRows.h"
#include "support/FailingAllocations.h"

namespace tarnel::test {
namespace {

using M = MenuItem;
using T = TaskTimes;

// "," as the decimal separator: what a German desktop shows.
class CommaLocale : public PlainNumberLocale {
 public:
  std::string FormatLength(float v) const override {
    std::string s = FormatNumber(v);
    for (char& c : s) {
      if (c == '.') c = ',';
    }
    return s;
  }
};

// A, B -> C -> E and B -> D -> E, worked out by hand:
//
//   task  length  ES  EF  LS  LF  TF  FF
//   A     3       0   3   0   3   0   0    critical
//   B     2       0   2   1   3   1   0
//   C     4       3   7   3   7   0   0    critical
//   D     1.5     2   4   5   7   3   3    (its links carry 2: 1.5 rounds half to even)
//   E     2       7   9   7   9   0   0    critical
//
// and N (length -1) -> U: no path from "St" to U is long enough to label it (a negative
// candidate never beats 0), so U has no times; N counts as linked straight to "Fn".
class ScheduleTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Editor& ed = doc().editor();
    const std::vector<std::pair<std::string, float>> tasks = {
        {"A", 3}, {"B", 2}, {"C", 4}, {"D", 1.5f}, {"E", 2}, {"N", -1}, {"U", 1}};
    float x = 1000;
    for (const auto& [key, length] : tasks) {
      ASSERT_EQ(ed.InsertNode(x, 2000, key, length), std::nullopt);
      x += 1000;
    }
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"A", "C"}, {"B", "C"}, {"B", "D"}, {"C", "E"}, {"D", "E"}, {"N", "U"}}) {
      const NodePtr a = web().NodeTable.Item(from);
      ASSERT_EQ(ed.AddLink(a, web().NodeTable.Item(to), LinkLengthOf(a->Length)),
                LinkResult::Added);
    }
    w->RefreshDisplay();
  }

  void ChooseSchedule() {
    w->Click(M::mnuModeAnalyse);
    w->Click(M::mnuAnalyseSchedule);
  }

  static ScheduleRow Row(const std::string& key, const std::string& length, std::optional<T> times,
                         bool critical = false) {
    return ScheduleRow{key, std::stof(length), length, times, critical};
  }
};

TEST_F(ScheduleTest, ScheduleIsATickedAnalysisViewThatShowsTheTableInsteadOfThePicture) {
  EXPECT_FALSE(frame.Enabled(M::mnuFileExportSchedule)) << "Edit Mode";
  w->Click(M::mnuModeAnalyse);
  EXPECT_TRUE(frame.Enabled(M::mnuFileExportSchedule));
  EXPECT_FALSE(frame.Schedule) << "the critical path view is a picture";

  frame.W += 600;  // the user widens the window, then chooses Schedule
  w->Click(M::mnuAnalyseSchedule);
  EXPECT_TRUE(frame.Checked(M::mnuAnalyseSchedule));
  EXPECT_FALSE(frame.Checked(M::mnuAnalyseCriticalTree));
  EXPECT_FALSE(frame.Checked(M::mnuAnalyseGantt));
  ASSERT_TRUE(frame.Schedule);
  EXPECT_EQ(frame.Schedule->size(), 7u);
  EXPECT_TRUE(surface.SinceClear().empty()) << "nothing drawn under the table";
  EXPECT_EQ(w->ShownView(), PictureView::Schedule);

  // Every refresh analyses again and tells the rows again.
  const int shown = frame.SchedulesShown;
  w->Resized();
  EXPECT_EQ(frame.SchedulesShown, shown + 1);

  // As the Gantt Chart records the size, Critical Path restores the one Schedule recorded.
  frame.W += 900;
  w->Click(M::mnuAnalyseCriticalTree);
  EXPECT_EQ(frame.W, 8025 + 240 + 600);
  EXPECT_FALSE(frame.Schedule);
  EXPECT_FALSE(frame.Checked(M::mnuAnalyseSchedule));
  w->Click(M::mnuAnalyseGantt);
  EXPECT_FALSE(frame.Schedule);
  EXPECT_TRUE(frame.Checked(M::mnuAnalyseGantt));

  // The view stays chosen through Edit Mode, which shows the picture.
  w->Click(M::mnuAnalyseSchedule);
  w->Click(M::mnuModeEdit);
  EXPECT_FALSE(frame.Schedule);
  EXPECT_FALSE(frame.Enabled(M::mnuFileExportSchedule));
  EXPECT_TRUE(frame.Checked(M::mnuAnalyseSchedule));
  w->Click(M::mnuModeAnalyse);
  EXPECT_TRUE(frame.Schedule);
}

TEST_F(ScheduleTest, RowsAreTheTasksInNodeTableOrderWithTheirTimes) {
  ChooseSchedule();
  ASSERT_TRUE(frame.Schedule);
  const std::vector<ScheduleRow> expected = {
      Row("A", "3", T{0, 3, 0, 3, 0, 0}, true),
      Row("B", "2", T{0, 2, 1, 3, 1, 0}),
      Row("C", "4", T{3, 7, 3, 7, 0, 0}, true),
      Row("D", "1.5", T{2, 4, 5, 7, 3, 3}),
      Row("E", "2", T{7, 9, 7, 9, 0, 0}, true),
      Row("N", "-1", T{0, -1, 10, 9, 10, 10}),
      Row("U", "1", std::nullopt),
  };
  EXPECT_EQ(*frame.Schedule, expected);

  // An empty web shows an empty table.
  prompts.Files.push_back(std::nullopt);  // New's Save As dialog
  w->Click(M::mnuFileNew);
  ASSERT_TRUE(frame.Schedule);
  EXPECT_TRUE(frame.Schedule->empty());
}

TEST_F(ScheduleTest, LengthsShowAsTheLocaleWritesThem) {
  const CommaLocale comma;
  ChooseSchedule();
  const std::vector<ScheduleRow> rows = ScheduleRows(web(), comma);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[3].LengthText, "1,5");
  EXPECT_EQ(rows[3].Length, 1.5f);
}

TEST_F(ScheduleTest, ExportScheduleWritesTheCsvWholeOrSaysWhy) {
  ChooseSchedule();
  const std::string path = dir.File("plan.csv");
  prompts.ScheduleFiles.push_back(path);
  w->Click(M::mnuFileExportSchedule);
  ASSERT_EQ(prompts.ScheduleRequests.size(), 1u);
  EXPECT_EQ(prompts.ScheduleRequests[0].Title, "Export Schedule");
  EXPECT_EQ(prompts.ScheduleRequests[0].InitialFolder, w->DialogFolder());
  EXPECT_EQ(ReadFileText(path),
            "Key,Length,Early Start,Early Finish,Late Start,Late Finish,Total Float,Free Float,"
            "Predecessors\r\n"
            "A,3,0,3,0,3,0,0,\r\n"
            "B,2,0,2,1,3,1,0,\r\n"
            "C,4,3,7,3,7,0,0,A;B\r\n"
            "D,1.5,2,4,5,7,3,3,B\r\n"
            "E,2,7,9,7,9,0,0,C;D\r\n"
            "N,-1,0,-1,10,9,10,10,\r\n"
            "U,1,,,,,,,N\r\n");
  EXPECT_TRUE(prompts.Messages.empty());
  EXPECT_FALSE(doc().Modified());

  // The next export starts in that folder; a cancelled dialog writes nothing.
  w->Click(M::mnuFileExportSchedule);
  EXPECT_EQ(prompts.ScheduleRequests.back().InitialFolder, dir.Path.string());

  // A file that can't be written is left as it was, and the box says why.
  std::filesystem::create_directory(dir.File("taken.csv"));
  prompts.ScheduleFiles.push_back(dir.File("taken.csv"));
  w->Click(M::mnuFileExportSchedule);
  ASSERT_EQ(prompts.Messages.size(), 1u);
  EXPECT_EQ(prompts.Messages[0].Text.rfind("Cannot export taken.csv: ", 0), 0u)
      << prompts.Messages[0].Text;
  EXPECT_EQ(prompts.Messages[0].icon, Icon::Critical);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.csv")));

  // Not in Edit Mode, where the times are not the web's.
  w->Click(M::mnuModeEdit);
  prompts.ScheduleFiles.push_back(path);
  w->Click(M::mnuFileExportSchedule);
  EXPECT_EQ(prompts.ScheduleRequests.size(), 3u);
}

// As Export Picture: a name whose extension is not ".csv" takes it, and where that names a file
// the question comes before it is replaced.
TEST_F(ScheduleTest, ExportScheduleAddsCsvToANameWithADotAndAsksBeforeReplacing) {
  ChooseSchedule();
  const auto exportAs = [&](const std::string& name) {
    prompts.ScheduleFiles.push_back(dir.File(name));
    w->Click(M::mnuFileExportSchedule);
  };
  struct Case {
    const char* typed;
    const char* written;
  };
  for (const Case& k : {Case{"plan.v2", "plan.v2.csv"}, Case{"plan", "plan.csv"},
                        Case{"draft.", "draft.csv"}, Case{"upper.CSV", "upper.CSV"}}) {
    SCOPED_TRACE(k.typed);
    exportAs(k.typed);
    EXPECT_EQ(ReadFileText(dir.File(k.written)).rfind("Key,Length,", 0), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("plan.v2")));
  EXPECT_TRUE(prompts.Messages.empty());

  // No: the dialog opens again, in the same folder with the name as typed; cancelled there.
  WriteFileText(dir.File("site.v1.csv"), "old");
  prompts.Answers.push_back(Answer::No);
  exportAs("site.v1");
  ASSERT_EQ(prompts.Messages.size(), 1u);
  EXPECT_EQ(prompts.Messages[0].Text, "site.v1.csv already exists.\nDo you want to replace it?");
  EXPECT_EQ(prompts.Messages[0].Title, "Export Schedule");
  EXPECT_EQ(prompts.Messages[0].icon, Icon::Question);
  EXPECT_EQ(prompts.Messages[0].buttons, Buttons::YesNo);
  ASSERT_GE(prompts.ScheduleRequests.size(), 2u);
  EXPECT_EQ(prompts.ScheduleRequests.back().InitialFolder, dir.Path.string());
  EXPECT_EQ(prompts.ScheduleRequests.back().FileName, "site.v1");
  EXPECT_EQ(ReadFileText(dir.File("site.v1.csv")), "old");
  // Yes: replaced.
  prompts.Answers.push_back(Answer::Yes);
  exportAs("site.v1");
  EXPECT_EQ(ReadFileText(dir.File("site.v1.csv")).rfind("Key,Length,", 0), 0u);
}

// A = 20000 -> C = 5 and B = -20000: the critical path is drawn, but B's late start would be
// 40005, so no task has times; the Schedule says why, once.
using UntimedScheduleTest = AppTest;
TEST_F(UntimedScheduleTest, TheScheduleSaysOnceWhyNoTaskHasTimes) {
  const NodePtr a = AddTask(1000, 1000, "A", "20000");
  AddTask(2000, 1000, "B", "-20000");
  const NodePtr c = AddTask(3000, 1000, "C", "5");
  LinkTasks(a, c);
  prompts.Files.push_back(dir.File("plan.xml"));  // Analyse Mode saves the web
  w->Click(M::mnuModeAnalyse);
  EXPECT_TRUE(prompts.Messages.empty()) << "the critical path view has what it needs";
  EXPECT_EQ(w->ShownView(), PictureView::CriticalTree);

  const std::string why = "The schedule has no times: the late start of task B would be over 32767";
  w->Click(M::mnuAnalyseSchedule);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{why});
  EXPECT_EQ(prompts.Messages[0].icon, Icon::Critical);
  EXPECT_EQ(prompts.Messages[0].Title, "");
  ASSERT_TRUE(frame.Schedule);
  ASSERT_EQ(frame.Schedule->size(), 3u);
  for (const ScheduleRow& row : *frame.Schedule) EXPECT_FALSE(row.Times) << row.Key;
  w->Resized();
  w->MouseDown(kLeftButton, 500, 500);
  EXPECT_EQ(prompts.Messages.size(), 1u) << "once";

  // Another view that draws, then the Schedule again: said again.
  w->Click(M::mnuAnalyseGantt);
  w->Click(M::mnuAnalyseSchedule);
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{why, why}));
}

// RFC 4180: fields with a comma, a double quote, a line break or a blank at either end are
// quoted, with their quotes doubled; lengths with "." whatever the locale.
TEST(ScheduleTextTest, CsvQuotesWhereAKeyNeedsItAndWritesPlainNumbers) {
  struct Case {
    std::string key;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"line\nfeed", "\"line\nfeed\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {"tab\tinside", "tab\tinside"},
      {"\ttab", "'\ttab"},  // a spreadsheet would run these: a "'" keeps them text
      {"=1+2", "'=1+2"},
      {"+x", "'+x"},
      {"-x", "'-x"},
      {"@sum", "'@sum"},
      {"\rx", "\"'\rx\""},
      {"'kept", "''kept"},
      {"it's", "it's"},
      {"Zürich", "Zürich"},
      {"in the middle", "in the middle"},
  };
  const char* header =
      "Key,Length,Early Start,Early Finish,Late Start,Late Finish,Total Float,Free Float,"
      "Predecessors\r\n";
  const Web none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const ScheduleRow row{c.key, 2.5f, "2,5", T{1, 3, 2, 4, 1, 0}, false};
    EXPECT_EQ(ScheduleCsv({row}, none), header + c.field + ",2.5,1,3,2,4,1,0,\r\n");
  }
  EXPECT_EQ(ScheduleCsv({}, none), header);
}

TEST(ScheduleTextTest, ClipboardTextIsTabSeparatedAsShown) {
  const std::vector<ScheduleRow> rows = {
      {"a,b", 2.5f, "2,5", T{1, 3, 2, 4, 1, 0}, true},
      {"tab\there", 1, "1", std::nullopt, false},
  };
  EXPECT_EQ(ScheduleTabText(rows),
            "Key\tLength\tEarly Start\tEarly Finish\tLate Start\tLate Finish\tTotal Float\t"
            "Free Float\n"
            "a,b\t2,5\t1\t3\t2\t4\t1\t0\n"
            "\"tab\there\"\t1\t\t\t\t\t\t\n");
}

// P and Q tie for the longest path into R; the tree takes the last, Q, so P is critical on
// another longest path. S runs beside them with float to spare.
class ToolTipTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Editor& ed = doc().editor();
    ASSERT_EQ(ed.InsertNode(2000, 1000, "P", 3), std::nullopt);
    ASSERT_EQ(ed.InsertNode(2000, 3000, "Q", 3), std::nullopt);
    ASSERT_EQ(ed.InsertNode(4000, 2000, "R", 1), std::nullopt);
    ASSERT_EQ(ed.InsertNode(4000, 4000, "S", 1), std::nullopt);
    ASSERT_EQ(ed.InsertNode(2000, 5000, "N", -1), std::nullopt);
    ASSERT_EQ(ed.InsertNode(4000, 5000, "U", 1), std::nullopt);
    const auto join = [&](const char* a, const char* b) {
      const NodePtr from = web().NodeTable.Item(a);
      ASSERT_EQ(ed.AddLink(from, web().NodeTable.Item(b), LinkLengthOf(from->Length)),
                LinkResult::Added);
    };
    join("P", "R");
    join("Q", "R");
    join("N", "U");
    w->RefreshDisplay();
    w->Click(M::mnuModeAnalyse);
  }
};

TEST_F(ToolTipTest, ANodeOfTheCriticalPathViewTellsItsTimesAndWhetherItIsCritical) {
  EXPECT_EQ(w->ToolTipAt(2000, 3000),
            "Q\nEarly Start: 0\nEarly Finish: 3\nLate Start: 0\nLate Finish: 3\nTotal Float: 0\n"
            "Free Float: 0\nOn the critical path");
  EXPECT_EQ(w->ToolTipAt(2100, 1100),  // inside P's circle
            "P\nEarly Start: 0\nEarly Finish: 3\nLate Start: 0\nLate Finish: 3\nTotal Float: 0\n"
            "Free Float: 0\nCritical: on another longest path");
  EXPECT_EQ(w->ToolTipAt(4000, 4000),
            "S\nEarly Start: 0\nEarly Finish: 1\nLate Start: 3\nLate Finish: 4\nTotal Float: 3\n"
            "Free Float: 3\nNot critical");
  EXPECT_EQ(w->ToolTipAt(4000, 5000), "U\nNot reached from St");
  const NodePtr start = web().StartNode();
  EXPECT_EQ(w->ToolTipAt(start->X, start->Y),
            "St\nEarly Start: 0\nEarly Finish: 0\nLate Start: 0\nLate Finish: 0\nTotal Float: 0\n"
            "Free Float: 0\nOn the critical path");
  EXPECT_EQ(w->ToolTipAt(3000, 2000), "") << "between the nodes";
  EXPECT_EQ(w->ToolTipAt(2000, 1161), "") << "just outside P's circle";

  // Only the critical path view has them.
  w->Click(M::mnuAnalyseGantt);
  EXPECT_EQ(w->ToolTipAt(2000, 3000), "");
  w->Click(M::mnuAnalyseSchedule);
  EXPECT_EQ(w->ToolTipAt(2000, 3000), "");
  w->Click(M::mnuModeEdit);
  EXPECT_EQ(w->ToolTipAt(2000, 3000), "");
}

TEST_F(ScheduleTest, ExportPictureAndPrintGiveTheWholeTable) {
  ChooseSchedule();
  prompts.ExportFiles.push_back(ExportChoice{dir.File("plan.png"), PictureFormat::Png});
  w->Click(M::mnuFileExport);
  w->Click(M::mnuFilePrint);
  ASSERT_EQ(pictures.Pictures.size(), 2u);
  for (const FakePictureOutput::Drawn& d : pictures.Pictures) {
    EXPECT_EQ(d.View, PictureView::Schedule);
    EXPECT_EQ(d.Area.Chart.Rows, 7);
    std::vector<std::string> keys;
    for (const SurfaceCall& c : d.Calls) {
      if (c.Op == "PrintText" && c.Args[0] == 60) keys.push_back(c.Text);  // the key column
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Key", "A", "B", "C", "D", "E", "N", "U"}));
  }
  EXPECT_TRUE(prompts.Messages.empty());
}

// The order of the table's rows is the session's: the table is told it with the rows, and
// Print, Export Picture and Export Schedule give the rows in it.
TEST_F(ScheduleTest, TheTablesOrderIsTheOrderOfWhatIsPrintedAndExported) {
  ChooseSchedule();
  const ScheduleOrder byFloat{ScheduleColumn::TotalFloat, true};
  w->SortSchedule(byFloat);
  EXPECT_EQ(frame.Order, byFloat);
  const std::vector<std::string> shown = {"N", "D", "B", "A", "C", "E", "U"};  // U has no times
  std::vector<std::string> keys;
  for (const ScheduleRow& r : InScheduleOrder(*frame.Schedule, frame.Order)) keys.push_back(r.Key);
  EXPECT_EQ(keys, shown);

  prompts.ExportFiles.push_back(ExportChoice{dir.File("plan.png"), PictureFormat::Png});
  w->Click(M::mnuFileExport);
  w->Click(M::mnuFilePrint);
  ASSERT_EQ(pictures.Pictures.size(), 2u);
  for (const FakePictureOutput::Drawn& d : pictures.Pictures) {
    std::vector<std::string> drawn;
    for (const SurfaceCall& c : d.Calls) {
      if (c.Op == "PrintText" && c.Args[0] == 60 && c.Text != "Key") drawn.push_back(c.Text);
    }
    EXPECT_EQ(drawn, shown);
  }
  const std::string path = dir.File("plan.csv");
  prompts.ScheduleFiles.push_back(path);
  w->Click(M::mnuFileExportSchedule);
  std::vector<std::string> written;
  std::string text = ReadFileText(path);
  for (std::size_t at = text.find("\r\n"); at != std::string::npos && at + 2 < text.size();
       at = text.find("\r\n", at + 2)) {
    written.push_back(text.substr(at + 2, text.find(',', at) - at - 2));
  }
  EXPECT_EQ(written, shown);

  // The order stays through a refresh and another view, until the next click.
  w->Click(M::mnuAnalyseGantt);
  ChooseSchedule();
  EXPECT_EQ(frame.Order, byFloat);
  w->SortSchedule({});
  EXPECT_EQ(frame.Order, ScheduleOrder{});
}

TEST_F(ScheduleTest, ARefreshThatRunsOutOfMemoryShowsTheClearedPictureAndSaysWhy) {
  ChooseSchedule();
  long failures = 0;
  for (long n = 0;; ++n) {
    prompts.Forget();
    FailAllocationAfter(n);
    w->RefreshDisplay();
    if (!StopFailingAllocations()) break;
    ++failures;
    ASSERT_EQ(prompts.Texts(), std::vector<std::string>{"Cannot show the web: not enough memory"})
        << n;
    ASSERT_FALSE(frame.Schedule) << n;
    EXPECT_EQ(w->ShownView(), PictureView::Cleared);
    w->RefreshDisplay();
    ASSERT_TRUE(frame.Schedule) << n;
    ASSERT_EQ(frame.Schedule->size(), 7u) << n;
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace tarnel::test
