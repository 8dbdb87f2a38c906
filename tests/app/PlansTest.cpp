// File > Import..., File > Export Project..., Mode > Arrange Web and the schedule's CSV as a
// plan that comes back in.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppFixture.h"
#include "analysis/Analysis.h"
#include "app/Export.h"
#include "app/ScheduleRows.h"
#include "files/ProjectFile.h"
#include "model/Numbers.h"
#include "support/WebWorld.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

const std::string kBakery = std::string(TARNEL_TEST_DATA) + "/import/bakery.xml";

class PlansTest : public AppTest {
 protected:
  // A saved web of two linked tasks, then changed: modified.
  void ModifiedWeb() {
    AddTask(1000, 1000, "A");
    AddTask(2000, 1000, "B");
    SaveHere();
    AddTask(3000, 1000, "C");
    ASSERT_TRUE(doc().Modified());
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    w->document().web().NodeTable.ForEach([&](const NodePtr& n) {
      if (!IsReservedKey(n->Key)) keys.push_back(n->Key);
    });
    return keys;
  }
};

TEST_F(PlansTest, ImportAsksTheSaveQuestionFirstAndACancelledDialogChangesNothing) {
  ModifiedWeb();
  prompts.Answers.push_back(Answer::Cancel);
  w->Click(M::mnuFileImport);
  EXPECT_TRUE(prompts.ImportRequests.empty());
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A", "B", "C"}));

  prompts.Answers.push_back(Answer::No);
  prompts.ImportFiles.push_back(std::nullopt);
  w->Click(M::mnuFileImport);
  ASSERT_EQ(prompts.Messages.back().Text, "Save changes");
  ASSERT_EQ(prompts.ImportRequests.size(), 1u);
  EXPECT_EQ(prompts.ImportRequests[0].Title, "Import");
  EXPECT_EQ(prompts.ImportRequests[0].InitialFolder, w->DialogFolder());
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(doc().Modified());
}

TEST_F(PlansTest, ImportReplacesTheWebWithAnUnnamedOneLaidOutAndCountsWhatWasLeftOut) {
  ModifiedWeb();
  prompts.Answers.push_back(Answer::No);
  prompts.ImportFiles.push_back(kBakery);
  w->Click(M::mnuFileImport);
  EXPECT_EQ(Keys().size(), 7u);
  EXPECT_EQ(Keys()[0], "Entwürfe prüfen");
  // Unnamed, as imported, with a history of its own.
  EXPECT_EQ(doc().FileName(), "");
  EXPECT_EQ(frame.Caption, "Tarnel");
  EXPECT_FALSE(doc().Modified());
  EXPECT_FALSE(doc().history().CanUndo());
  // The web is drawn, then the one box says what was left out.
  ASSERT_FALSE(prompts.Messages.empty());
  EXPECT_EQ(prompts.Messages.back().Text,
            "2 summary tasks, 1 start-to-start link, 1 lag, 1 link to a task not in the file, "
            "1 constraint and 1 resource were left out");
  EXPECT_EQ(prompts.Messages.back().icon, Icon::None);
  EXPECT_GT(surface.Clears(), 0);
  ASSERT_TRUE(web().StartNode());
  web().LinkTable.ForEach([&](const LinkPtr& l) {
    if (!IsReservedKey(l->Nd1->Key) && !IsReservedKey(l->Nd2->Key)) {
      EXPECT_LT(l->Nd1->X, l->Nd2->X) << l->Key;
    }
  });
  // Laid out wider than the window, it comes in whole in view.
  const ViewTransform t = w->viewport().transform();
  EXPECT_LT(t.Scale, 1);
  web().NodeTable.ForEach([&](const NodePtr& n) {
    EXPECT_GE(t.ViewX(n->X), 0) << n->Key;
    EXPECT_LE(t.ViewX(n->X), frame.ClientWidth()) << n->Key;
    EXPECT_GE(t.ViewY(n->Y), 0) << n->Key;
    EXPECT_LE(t.ViewY(n->Y), frame.ClientHeight()) << n->Key;
  });
  // Nothing is left to scroll to.
  EXPECT_LE(frame.Bars.Horizontal.Length, frame.Bars.Horizontal.Page + 0.5);
  EXPECT_LE(frame.Bars.Vertical.Length, frame.Bars.Vertical.Page + 0.5);
  // A save asks where to put the web file.
  prompts.Files.push_back(std::nullopt);
  w->Click(M::mnuFileSave);
  EXPECT_EQ(prompts.FileRequests.back().Title, "Save File");

  // A plan that the window holds shows at 100 % from the origin, as an opened web does.
  const std::string small = dir.File("small.csv");
  WriteFileText(small, "Key,Length,Predecessors\nA,1,\nB,2,A\n");
  prompts.ImportFiles.push_back(small);
  w->Click(M::mnuFileImport);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(w->viewport().transform().Identity());
}

TEST_F(PlansTest, AFileThatIsNoPlanGetsOneBoxAndLeavesTheWebEmpty) {
  AddTask(1000, 1000, "A");
  SaveHere();
  const std::string path = dir.File("notes.txt");
  WriteFileText(path, "just some notes\n");
  prompts.ImportFiles.push_back(path);
  w->Click(M::mnuFileImport);
  ASSERT_EQ(prompts.Messages.size(), 1u);
  EXPECT_EQ(prompts.Messages[0].Text,
            "Cannot import notes.txt: the file is not MS Project XML, a GNOME Planner file or "
            "CSV with the columns Key and Length");
  EXPECT_EQ(prompts.Messages[0].icon, Icon::Critical);
  EXPECT_EQ(web().NodeTable.Count(), 0u);
  EXPECT_EQ(frame.Caption, "Tarnel");
  EXPECT_FALSE(doc().Modified());
}

TEST_F(PlansTest, ArrangeWebIsOneStepThatUndoTakesBack) {
  const NodePtr a = AddTask(5000, 3000, "A");
  const NodePtr b = AddTask(1000, 1000, "B");
  LinkTasks(a, b);
  ASSERT_TRUE(web().LinkTable.Item("A-B"));
  w->Click(M::mnuViewArrangeWeb);
  EXPECT_LT(a->X, b->X);
  EXPECT_EQ(frame.ItemCaptions[static_cast<int>(M::mnuEditUndo)], "Undo Arrange Web");
  EXPECT_TRUE(doc().Modified());
  w->Click(M::mnuEditUndo);
  EXPECT_EQ(a->X, 5000);
  EXPECT_EQ(b->X, 1000);
  EXPECT_EQ(b->Y, 1000);
  EXPECT_TRUE(frame.Enabled(M::mnuViewArrangeWeb));
  // Only in Edit Mode.
  w->Click(M::mnuModeAnalyse);
  EXPECT_FALSE(frame.Enabled(M::mnuViewArrangeWeb));
}

TEST_F(PlansTest, ExportProjectWritesTheFilterChosenWithItsExtensionOrSaysWhy) {
  AddTask(1000, 1000, "A", "2");
  prompts.ProjectFiles.push_back(ProjectChoice{dir.File("plan"), ProjectFormat::PlannerXml});
  w->Click(M::mnuFileExportProject);
  ASSERT_EQ(prompts.ProjectRequests.size(), 1u);
  EXPECT_EQ(prompts.ProjectRequests[0].Title, "Export Project");
  EXPECT_EQ(prompts.ProjectFilters[0], ProjectFormat::MsProjectXml);
  const std::string planner = ReadFileText(dir.File("plan.planner"));
  EXPECT_NE(planner.find("<project name=\"plan\""), std::string::npos);
  EXPECT_NE(planner.find("name=\"A\" note=\"\" work=\"172800\""), std::string::npos);

  // The filter chosen last comes first; the file's own extension stays.
  prompts.ProjectFiles.push_back(ProjectChoice{dir.File("plan.XML"), ProjectFormat::MsProjectXml});
  w->Click(M::mnuFileExportProject);
  EXPECT_EQ(prompts.ProjectFilters[1], ProjectFormat::PlannerXml);
  EXPECT_NE(ReadFileText(dir.File("plan.XML")).find("<Name>A</Name>"), std::string::npos);

  prompts.ProjectFiles.push_back(
      ProjectChoice{dir.File("missing/plan.xml"), ProjectFormat::MsProjectXml});
  w->Click(M::mnuFileExportProject);
  EXPECT_EQ(prompts.Messages.back().Text, "Cannot export plan.xml: No such file or directory");
  EXPECT_EQ(ProjectPath("a.v2", ProjectFormat::PlannerXml), "a.v2.planner");
  EXPECT_EQ(ProjectPath("a.", ProjectFormat::MsProjectXml), "a.xml");
}

// The schedule exported as CSV imports as the same web: tasks, lengths, links, analysis.
TEST(SchedulePlanTest, RandomWebsComeBackThroughTheSchedulesCsv) {
  std::mt19937 rng(270);
  const std::vector<std::string> parts = {"a", "-", " ", "\"", ",", ";", "=", "+", "@", "'",
                                          "\t", "\r\n", "ü", "St", "x"};
  const PlainNumberLocale locale;
  for (int round = 0; round < 150; ++round) {
    WebWorld original;
    std::vector<NodePtr> nodes;
    const int count = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < count; ++i) {
      std::string key;
      for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) key += parts[rng() % parts.size()];
      if (rng() % 2) key += "~" + std::to_string(i);
      if (KeyRefusal(key) || original.N(key)) continue;
      const float length = static_cast<float>(rng() % 10) + (rng() % 4 == 0 ? 0.25f : 0.0f);
      nodes.push_back(original.Task(key, length));
    }
    for (int i = static_cast<int>(rng() % (2 * nodes.size() + 1)); i > 0; --i) {
      const NodePtr& a = nodes[rng() % nodes.size()];
      original.ed.AddLink(a, nodes[rng() % nodes.size()], LinkLengthOf(a->Length));
    }
    original.Rebuild();
    ASSERT_EQ(AnalyseWeb(original.web), AnalysisResult::Done);
    const std::string csv = ScheduleCsv(ScheduleRows(original.web, locale), original.web);

    WebWorld back;
    const ImportOutcome r = ImportPlanBytes(csv, "plan.csv", back.ed);
    ASSERT_TRUE(r.Ok) << r.Reason << csv;
    EXPECT_EQ(r.LeftOut, "") << csv;
    back.Rebuild();
    ASSERT_EQ(AnalyseWeb(back.web), AnalysisResult::Done);
    const auto shape = [](const Web& web) {
      std::vector<std::tuple<std::string, float, std::optional<TaskTimes>>> tasks;
      std::set<std::pair<std::string, std::string>> links;
      web.NodeTable.ForEach([&](const NodePtr& n) {
        if (!IsReservedKey(n->Key)) tasks.emplace_back(n->Key, n->Length, web.Times(*n));
      });
      web.LinkTable.ForEach([&](const LinkPtr& l) {
        if (!IsReservedKey(l->Nd1->Key) && !IsReservedKey(l->Nd2->Key)) {
          links.emplace(l->Nd1->Key, l->Nd2->Key);
        }
      });
      return std::make_pair(tasks, links);
    };
    EXPECT_EQ(shape(back.web), shape(original.web)) << csv;
  }
}

}  // namespace
}  // namespace tarnel::test
