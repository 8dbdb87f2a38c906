/*
 * Checks the export of a web to MS Project XML and Planner XML against the import that reads them
 * back, and the CSV import against networks whose lengths are known. Random webs are written,
 * imported into an empty web and compared by Shape, which holds keys, lengths, links and analysed
 * times but no positions. A small web pins the text of the written documents, and an export to
 * disk checks success and failure. Last, PSPLIB instances are turned into CSV, imported and
 * analysed, and the finish is compared with a table.
 */
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FilesFixture.h"
#include "analysis/Analysis.h"
#include "files/Csv.h"
#include "files/ProjectFile.h"
#include "model/Numbers.h"

namespace tarnel::test {
namespace {

// The analysed shape of a web: each task's key, length and times, and its links, by keys.
struct Shape {
  // In NodeTable order, so comparing two shapes also checks that the tasks kept their order; Links
  // is a set and ignores the order of links.
  std::vector<std::pair<std::string, float>> Tasks;
  std::set<std::pair<std::string, std::string>> Links;
  std::map<std::string, std::optional<TaskTimes>> Times;
  bool operator==(const Shape&) const = default;
};

// Times are read only after Rebuild and AnalyseWeb have run on the same web, so the web passed in
// is changed. Tasks with reserved keys, and links touching them, are left out of the shape. The
// check of the analysis is an EXPECT because ASSERT returns without a value, which a function
// returning a Shape cannot do.
Shape ShapeOf(WebWorld& w) {
  w.Rebuild();
  EXPECT_EQ(AnalyseWeb(w.web), AnalysisResult::Done);
  Shape s;
  w.web.NodeTable.ForEach([&](const NodePtr& n) {
    if (IsReservedKey(n->Key)) return;
    s.Tasks.emplace_back(n->Key, n->Length);
    s.Times[n->Key] = w.web.Times(*n);
  });
  w.web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (!IsReservedKey(l->Nd1->Key) && !IsReservedKey(l->Nd2->Key)) {
      s.Links.emplace(l->Nd1->Key, l->Nd2->Key);
    }
  });
  return s;
}

// A random loop-free web: keys with dashes, blanks, markup, line ends and characters beyond
// ASCII, whole lengths from 0 to 9 (a few of them halves), links between random pairs that
// the Editor takes.
void BuildRandomWeb(WebWorld& w, std::mt19937& rng) {
  const std::vector<std::string> parts = {"a", "B", "-", " ", "&", "<x>", "\"", "'", "ü", "東",
                                          "\t", "\n", "\r", "1", "=", ";", ","};
  const int count = 1 + static_cast<int>(rng() % 40);
  std::vector<NodePtr> nodes;
  for (int i = 0; i < count; ++i) {
    std::string key;
    const int length = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < length; ++k) key += parts[rng() % parts.size()];
    // No part contains "~", so two keys could only be equal if their numbers were.
    key += "~" + std::to_string(i);  // unique
    if (KeyRefusal(key)) continue;
    float len = static_cast<float>(rng() % 10);
    if (rng() % 8 == 0) len += 0.5f;
    ASSERT_EQ(w.ed.InsertNode(0, 0, key, len), std::nullopt) << key;
    nodes.push_back(w.N(key));
  }
  // From 0 to twice the number of tasks. If every key was refused, the modulus is 1 and links is
  // 0, so the loop below never takes a remainder by an empty size.
  const int links = static_cast<int>(rng() % (2 * nodes.size() + 1));
  for (int i = 0; i < links; ++i) {
    const NodePtr& a = nodes[rng() % nodes.size()];
    const NodePtr& b = nodes[rng() % nodes.size()];
    // The result is ignored: the expected links are later read from the web itself, so a refused
    // pair is simply absent from them.
    w.ed.AddLink(a, b, LinkLengthOf(a->Length));  // loops and clashes refused
  }
}

// Export and import give back the same tasks, with their lengths as the analysis counts them
// (whole days, none below 0), the same links and the same analysis, laid out anew.
TEST(ProjectFile, RandomWebsComeBackThroughBothXmlFormats) {
  // The fixed seed gives the same webs on every run. All rounds draw from this one generator, so
  // an added or removed draw changes every web after it.
  std::mt19937 rng(27);
  for (int round = 0; round < 150; ++round) {
    WebWorld original;
    BuildRandomWeb(original, rng);
    Shape want = ShapeOf(original);
    for (auto& [key, length] : want.Tasks) {
      // Only the lengths are replaced here. want.Times still belongs to the unrounded lengths, so
      // it is not compared below.
      length = static_cast<float>(std::max(0, LinkLengthOf(length)));
    }
    for (const ProjectFormat format : {ProjectFormat::MsProjectXml, ProjectFormat::PlannerXml}) {
      const std::string bytes = format == ProjectFormat::MsProjectXml
                                    ? WriteMsProjectDocument(original.web, "plan", {2024, 2, 28})
                                    : WritePlannerDocument(original.web, "plan", {2024, 2, 28});
      WebWorld back;
      const ImportOutcome r = ImportPlanBytes(bytes, "plan.xml", back.ed);
      ASSERT_TRUE(r.Ok) << r.Reason << bytes;
      EXPECT_EQ(r.LeftOut, "") << bytes;
      back.web.NodeTable.ForEach([&](const NodePtr& n) {
        for (const LinkPtr& l : n->Links.Items()) EXPECT_LT(n->X, l->Nd2->X);
      });
      Shape got = ShapeOf(back);
      EXPECT_EQ(got.Tasks, want.Tasks) << bytes;
      EXPECT_EQ(got.Links, want.Links) << bytes;
      // The analysis of the original counted the lengths before rounding them.
      WebWorld rounded;
      // Rebuilds the expected web from the rounded lengths and the links alone. All tasks sit at
      // 0, 0, since a Shape holds no positions.
      for (const auto& [key, length] : want.Tasks) rounded.ed.InsertNode(0, 0, key, length);
      for (const auto& [a, b] : want.Links) rounded.Join(a, b);
      EXPECT_EQ(got.Times, ShapeOf(rounded).Times) << bytes;
    }
  }
}

// The documents hold exactly what the peers need, in their order (see the note of each).
TEST(ProjectFile, DocumentsHoldWhatThePeersNeed) {
  WebWorld w;
  w.Task("A & B", 2);
  // A length of 0.4 is written as 0 days, which makes this task a milestone in both formats.
  w.Task("M", 0.4f);
  w.Join("A & B", "M");
  w.Rebuild();
  ASSERT_EQ(AnalyseWeb(w.web), AnalysisResult::Done);
  EXPECT_EQ(WriteMsProjectDocument(w.web, "plan", {2024, 12, 31}),
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Project xmlns="http://schemas.microsoft.com/project">
  <Title>plan</Title>
  <StartDate>2024-12-31T08:00:00</StartDate>
  <Tasks>
    <Task>
      <UID>1</UID>
      <ID>1</ID>
      <Name>A &amp; B</Name>
      <Type>1</Type>
      <OutlineNumber>1</OutlineNumber>
      <OutlineLevel>1</OutlineLevel>
      <Duration>PT16H0M0S</Duration>
      <Work>PT16H0M0S</Work>
      <Milestone>0</Milestone>
    </Task>
    <Task>
      <UID>2</UID>
      <ID>2</ID>
      <Name>M</Name>
      <Type>1</Type>
      <OutlineNumber>2</OutlineNumber>
      <OutlineLevel>1</OutlineLevel>
      <Duration>PT0H0M0S</Duration>
      <Work>PT0H0M0S</Work>
      <Milestone>1</Milestone>
      <PredecessorLink>
        <PredecessorUID>1</PredecessorUID>
        <Type>1</Type>
      </PredecessorLink>
    </Task>
  </Tasks>
</Project>
)");
  // The two formats count a day differently. Two days are 2 x 8 = 16 hours in the MS Project text
  // above, but 2 x 86400 = 172800 seconds here, matching the working interval from 0000 to 2400
  // checked below.
  const std::string planner = WritePlannerDocument(w.web, "plan", {2024, 12, 31});
  // Times from the analysis, a day after the last of the year the first of the next.
  EXPECT_NE(planner.find(R"(<task id="1" name="A &amp; B" note="" work="172800" duration="172800" start="20241231T000000Z" end="20250102T000000Z" work-start="20241231T000000Z" percent-complete="0" priority="0" type="normal" scheduling="fixed-duration" />)"),
            std::string::npos)
      << planner;
  // Starts when "A & B" ends, two days after 31 December. The tag stays open because the
  // predecessors follow inside it.
  EXPECT_NE(planner.find(R"(<task id="2" name="M" note="" work="0" duration="0" start="20250102T000000Z" end="20250102T000000Z" work-start="20250102T000000Z" percent-complete="0" priority="0" type="milestone" scheduling="fixed-duration">)"),
            std::string::npos)
      << planner;
  EXPECT_NE(planner.find(R"(<predecessor id="1" predecessor-id="1" type="FS" />)"), std::string::npos);
  EXPECT_NE(planner.find(R"(<interval start="0000" end="2400" />)"), std::string::npos);
}

TEST_F(FolderTest, ExportGoesThroughTheAtomicSaveAndSaysWhyItFails) {
  Task("A", 1);
  const std::string path = (folder / "plan.planner").string();
  EXPECT_TRUE(ExportProject(web, ProjectFormat::PlannerXml, {2024, 1, 1}, path).Ok);
  EXPECT_NE(Slurp(path).find("<project name=\"plan\""), std::string::npos);
  // The folder "no" was never made, so the system's own error text is expected, after the bare
  // file name without its folder.
  const SaveResult bad =
      ExportProject(web, ProjectFormat::MsProjectXml, {2024, 1, 1}, (folder / "no/plan.xml").string());
  EXPECT_FALSE(bad.Ok);
  EXPECT_EQ(bad.Message, "Cannot export plan.xml: No such file or directory");
}

// One single-mode PSPLIB instance as CSV: each job a task named by its number, its duration
// the length, its predecessors from the successor lists.
std::string PsplibAsCsv(const std::string& path, int& jobs) {
  std::ifstream in(path);
  std::string line;
  std::map<int, std::vector<std::string>> predecessors;
  std::map<int, int> duration;
  jobs = 0;
  while (std::getline(in, line)) {
    if (line.rfind("jobs (incl. supersource/sink )", 0) == 0) {
      // Must be met before both sections below, as it bounds the rows they read. If the file
      // cannot be opened, jobs stays 0 and the caller's comparison of the counts fails.
      jobs = std::stoi(line.substr(line.find(':') + 1));
    } else if (line.rfind("PRECEDENCE RELATIONS:", 0) == 0) {
      std::getline(in, line);
      for (int i = 0; i < jobs && std::getline(in, line); ++i) {
        std::istringstream row(line);
        int job = 0, modes = 0, count = 0, succ = 0;
        row >> job >> modes >> count;
        for (int s = 0; s < count && row >> succ; ++s) {
          // Turns the successor lists round: the row "1 1 2 2 3" has two successors, so job 1
          // becomes a predecessor of jobs 2 and 3.
          predecessors[succ].push_back(std::to_string(job));
        }
      }
    } else if (line.rfind("REQUESTS/DURATIONS:", 0) == 0) {
      // Passes over the two lines between the section's title and its first row.
      std::getline(in, line);
      std::getline(in, line);
      for (int i = 0; i < jobs && std::getline(in, line); ++i) {
        std::istringstream row(line);
        int job = 0, mode = 0;
        // duration[job] relies on job being read first, which C++17 guarantees for chained >>. The
        // rest of the row is left unread.
        row >> job >> mode >> duration[job];
      }
    }
  }
  std::string csv = "Key,Length,Predecessors\r\n";
  for (int job = 1; job <= jobs; ++job) {
    // A job without predecessors gets an empty list from the map, hence an empty cell. The quotes
    // keep several predecessors within one field.
    csv += std::to_string(job) + "," + std::to_string(duration[job]) + ",\"" +
           PredecessorsCell(predecessors[job]) + "\"\r\n";
  }
  return csv;
}

TEST(ProjectFile, PsplibNetworksAsCsvImportAndAnalyseToTheirPublishedLengths) {
  std::ifstream times(std::string(TARNEL_PSPLIB) + "/mpm_times.tsv");
  std::string line;
  std::getline(times, line);
  int checked = 0;
  while (std::getline(times, line)) {
    std::istringstream row(line);
    std::string file;
    int jobs = 0, mpm = 0;
    // Lines that do not parse are passed over; the count at the end shows if any were lost that
    // way.
    if (!(row >> file >> jobs >> mpm)) continue;
    int read = 0;
    const std::string csv = PsplibAsCsv(std::string(TARNEL_PSPLIB) + "/" + file, read);
    ASSERT_EQ(read, jobs) << file;
    WebWorld w;
    const ImportOutcome r = ImportPlanBytes(csv, file, w.ed);
    ASSERT_TRUE(r.Ok) << file << r.Reason;
    ASSERT_EQ(r.LeftOut, "") << file;
    ASSERT_EQ(w.web.NodeTable.Count(), static_cast<std::size_t>(jobs)) << file;
    w.Rebuild();
    ASSERT_EQ(AnalyseWeb(w.web), AnalysisResult::Done) << file;
    // The distance of the finish node is the length of the longest path through the network, which
    // the table gives as mpm.
    EXPECT_EQ(w.web.Distance(*w.web.FinishNode()), mpm) << file;
    ++checked;
  }
  // Without this the test would pass on a missing or shortened table, since the loop would then
  // check little or nothing.
  EXPECT_EQ(checked, 480 + 480 + 600);
}

}  // namespace
}  // namespace tarnel::test
