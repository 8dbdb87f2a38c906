#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FilesFixture.h"
#include "files/Csv.h"
#include "files/ProjectFile.h"
#include "model/Web.h"

namespace tarnel::test {
namespace {

// A web with the editor over it, into which text is imported as the file "plan.xml".
class ImportTest : public FilesTest {
 protected:
  ImportOutcome Import(std::string_view text, const Progress& progress = {}) {
    web.Clear();
    web.NodeCounter = 0;
    return ImportPlanBytes(text, "plan.xml", ed, progress);
  }

  // Each task's key and length, in NodeTable order.
  std::vector<std::pair<std::string, float>> Tasks() const {
    std::vector<std::pair<std::string, float>> out;
    web.NodeTable.ForEach([&](const NodePtr& n) { out.emplace_back(n->Key, n->Length); });
    return out;
  }

  // Every link as "from -> to", in LinkTable order.
  std::vector<std::string> Links() const {
    std::vector<std::string> out;
    web.LinkTable.ForEach(
        [&](const LinkPtr& l) { out.push_back(l->Nd1->Key + " -> " + l->Nd2->Key); });
    return out;
  }

  // Every task on a grid point, every link running left to right.
  void ExpectLaidOut() const {
    web.NodeTable.ForEach([&](const NodePtr& n) {
      EXPECT_EQ(std::fmod(n->X, 500.0f), 0) << n->Key;
      EXPECT_EQ(std::fmod(n->Y, 500.0f), 0) << n->Key;
      EXPECT_GT(n->X, 500) << n->Key;  // right of "St"'s home
    });
    web.LinkTable.ForEach([&](const LinkPtr& l) { EXPECT_LT(l->Nd1->X, l->Nd2->X) << l->Key; });
  }
};

const std::string kCsvHeader = "Key,Length,Predecessors\r\n";

TEST_F(ImportTest, HandMadeMsProjectFileImportsWithTheBoxThatCountsWhatWasLeftOut) {
  const ImportOutcome r =
      ImportPlan(std::string(TARNEL_TEST_DATA) + "/import/bakery.xml", ed);
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_EQ(r.LeftOut,
            "2 summary tasks, 1 start-to-start link, 1 lag, 1 link to a task not in the file, "
            "1 constraint and 1 resource were left out");
  const std::vector<std::pair<std::string, float>> tasks = {
      {"Entwürfe prüfen", 2},  {"Genehmigung einholen", 3}, {"Abriß der Theke", 1},
      {"Elektrik & Wasser", 2.5f}, {"Fliesen legen – Küche", 2},  {"Eröffnung 🎉", 0},
      {"Entwürfe prüfen (2)", 1}};
  EXPECT_EQ(Tasks(), tasks);
  // The summaries' links go to their first tasks and from their last ones; the link with a lag
  // stays without it, the start-to-start link goes.
  const std::vector<std::string> links = {
      "Entwürfe prüfen -> Genehmigung einholen", "Genehmigung einholen -> Abriß der Theke",
      "Abriß der Theke -> Elektrik & Wasser",   "Abriß der Theke -> Fliesen legen – Küche",
      "Elektrik & Wasser -> Eröffnung 🎉",      "Fliesen legen – Küche -> Eröffnung 🎉"};
  std::vector<std::string> got = Links();
  std::sort(got.begin(), got.end());
  std::vector<std::string> want = links;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_TRUE(web.DirtyWeb);
  ExpectLaidOut();
  // Columns by rank.
  EXPECT_EQ(N("Entwürfe prüfen")->X, N("Entwürfe prüfen (2)")->X);
  EXPECT_LT(N("Abriß der Theke")->X, N("Elektrik & Wasser")->X);
  EXPECT_EQ(N("Elektrik & Wasser")->X, N("Fliesen legen – Küche")->X);
}

TEST_F(ImportTest, FilesThatAreNoPlanOrBrokenAreRefusedWholeAndLeaveTheWebEmpty) {
  const std::string ms = "<Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks>";
  const std::string task = "<Task><UID>1</UID><Name>A</Name>";
  const std::map<std::string, std::string> cases = {
      {"", "the file is not MS Project XML, a GNOME Planner file or CSV with the columns Key and "
           "Length"},
      {"Name,Duration\r\nA,1\r\n",
       "the file is not MS Project XML, a GNOME Planner file or CSV with the columns Key and "
       "Length"},
      {"<Web Height=\"1\" Width=\"1\"/>",
       "the file is not MS Project XML, a GNOME Planner file or CSV with the columns Key and "
       "Length"},
      {"<Project><Tasks/></Project>",
       "the file is not MS Project XML, a GNOME Planner file or CSV with the columns Key and "
       "Length"},
      {"<project name=\"x\"/>",
       "the file is not MS Project XML, a GNOME Planner file or CSV with the columns Key and "
       "Length"},
      {ms + task + "</Tasks></Project>",
       "not well-formed XML at line 1 (an end tag that does not match its start tag)"},
      {"<!DOCTYPE Project [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">]>\n" +
           ms + task + "&b;</Task></Tasks></Project>",
       "document type declarations are not accepted (line 1)"},
      {ms + "\n" + task + "<Duration>&x;</Duration></Task></Tasks></Project>",
       "not well-formed XML at line 2 (an undefined entity)"},
      {ms + "\n" + task + "<Duration>3 days</Duration></Task></Tasks></Project>",
       "the Duration of a Task is not a length of time (line 2)"},
      {ms + task + "<Duration>PT" + std::string(300, '9') + "H</Duration></Task></Tasks></Project>",
       "the Duration of a Task is too long (line 1)"},
      {ms + task + "<PredecessorLink><Type>7</Type></PredecessorLink></Task></Tasks></Project>",
       "the Type of a PredecessorLink is not 0, 1, 2 or 3 (line 1)"},
      {"<project mrproject-version=\"2\"><tasks><task id=\"1\" work=\"8h\"/></tasks></project>",
       "the work of a task is not a number (line 1)"},
      {kCsvHeader + "A,1,\r\nB,x,A\r\n", "the Length at line 3 is not a number"},
      {kCsvHeader + "A,1,\r\n\"B,1\r\n", "the quoted field at line 3 has no closing quote"},
      {kCsvHeader + "A,1,\r\nB\xC3(,1\r\n", "the bytes at line 3 are not valid UTF-8"},
      {kCsvHeader + "A,1,\r\nB" + std::string(1, '\0') + ",1\r\n",
       "the file holds a NUL byte at line 3"},
      {ms + task + "</Task>\xFF</Tasks></Project>", "the bytes at line 1 are not valid UTF-8"},
  };
  for (const auto& [text, reason] : cases) {
    const ImportOutcome r = Import(text);
    EXPECT_FALSE(r.Ok) << text;
    EXPECT_EQ(r.Reason, "Cannot import plan.xml: " + reason) << text;
    EXPECT_EQ(web.NodeTable.Count(), 0u) << text;
    EXPECT_EQ(web.LinkTable.Count(), 0u) << text;
  }
}

TEST_F(ImportTest, CsvReadsAsSpreadsheetsWriteIt) {
  struct Case {
    std::string Text;
    std::vector<std::pair<std::string, float>> Tasks;
    std::vector<std::string> Links;
    std::string LeftOut;
  };
  const std::vector<Case> cases = {
      // A byte order mark, columns in any order and case, other columns passed over, a line
      // without its last fields, a blank line, no line end at the end.
      {"\xEF\xBB\xBFLENGTH,Early Start, key \r\n2,0,A\r\n\r\n3.5,,B",
       {{"A", 2}, {"B", 3.5f}},
       {},
       ""},
      // Semicolons between fields, commas in numbers; predecessors by "," or ";".
      {"Key;Length;Predecessors\nA;1,5;\nB;2;A\nC;1;\"A,B\"\nD;0;A;B\n",
       {{"A", 1.5f}, {"B", 2}, {"C", 1}, {"D", 0}},
       {"A -> B", "A -> C", "B -> C", "A -> D"},
       ""},
      // Quoted fields with separators, line ends and quotes; predecessors named later; the
      // quote that keeps a spreadsheet from running a cell comes off.
      {kCsvHeader + "\"a, \"\"b\"\"\r\nc\",1,'=x\r\n'=x,2,\r\n'+y,1,\"\"\"a, \"\"\"\"b\"\"\"\"\r\nc\"\"\"\r\n",
       {{"a, \"b\"\r\nc", 1}, {"=x", 2}, {"+y", 1}},
       {"=x -> a, \"b\"\r\nc", "a, \"b\"\r\nc -> +y"},
       ""},
      // Missing predecessors, a loop and a task its own predecessor are counted.
      {kCsvHeader + "A,1,C\r\nB,1,A;Z\r\nC,1,B;Y\r\nD,1,D\r\n",
       {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}},
       {"C -> A", "A -> B"},
       "2 links to tasks not in the file and 2 links that would make a loop were left out"},
  };
  for (const Case& c : cases) {
    const ImportOutcome r = Import(c.Text);
    ASSERT_TRUE(r.Ok) << c.Text << r.Reason;
    EXPECT_EQ(Tasks(), c.Tasks) << c.Text;
    EXPECT_EQ(Links(), c.Links) << c.Text;
    EXPECT_EQ(r.LeftOut, c.LeftOut) << c.Text;
    ExpectLaidOut();
  }
}

TEST_F(ImportTest, KeysAreMadeUniqueAndStorable) {
  const std::string control = "tab\there\x01";
  const ImportOutcome r = Import(kCsvHeader + "A,1,\r\nA,1,\r\nA (2),1,\r\n,1,\r\nSt,1,\r\n"
                                 "Fn,1,\r\nSt-Louis,1,\r\nNotre-Dame-St,1,\r\n" +
                                 control + ",1,\r\n" + std::string(40000, 'k') + ",1,\r\n");
  ASSERT_TRUE(r.Ok) << r.Reason;
  const std::vector<std::string> keys = {"A",
                                         "A (3)",  // "A (2)" is the name of another task
                                         "A (2)",
                                         "5",  // an empty name: the task's line
                                         "St (2)",
                                         "Fn (2)",
                                         "St\xE2\x80\x90Louis",
                                         "Notre-Dame\xE2\x80\x90St",
                                         "tab\there\xEF\xBF\xBD",
                                         std::string(kMaxKeyLength, 'k')};
  EXPECT_EQ(NodeKeys(), keys);
  for (const std::string& k : NodeKeys()) EXPECT_FALSE(KeyRefusal(k)) << k;
  EXPECT_EQ(web.NodeCounter, 5);  // raised by the numeric key, as a web file's reading does
}

TEST_F(ImportTest, KeysWhoseLinkKeysWouldClashAreNumbered) {
  // From "A-B" to "C" and from "A" to "B-C" both make the link key "A-B-C"; a link from "B" to
  // "A" would take the reverse key of one from "A" to "B".
  const ImportOutcome r =
      Import(kCsvHeader + "A-B,1,\r\nC,1,A-B\r\nA,1,\r\nB-C,1,A\r\nB,1,\r\nX-A,1,B\r\nB-X,1,A\r\n");
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_EQ(r.LeftOut, "");
  EXPECT_EQ(web.LinkTable.Count(), 4u);
  for (const std::string& l : Links()) EXPECT_NE(l.find(" -> "), std::string::npos);
}

TEST_F(ImportTest, PlannerFilesImportWithTheirOutlineCalendarAndLinks) {
  const std::string text = R"(<?xml version="1.0"?>
<project name="p" mrproject-version="2" project-start="20240101T000000Z" calendar="1">
  <calendars>
    <day-types><day-type id="0" name="Working" description=""/></day-types>
    <calendar id="9" name="Other"><default-week/></calendar>
    <calendar id="2" name="Base">
      <default-week/>
      <overridden-day-types>
        <overridden-day-type id="0"><interval start="0800" end="1200"/><interval start="1300" end="1700"/></overridden-day-type>
      </overridden-day-types>
      <calendar id="1" name="Project"><default-week/></calendar>
    </calendar>
  </calendars>
  <tasks>
    <task id="1" name="Phase" work="0" start="20240101T000000Z" end="20240101T000000Z">
      <task id="2" name="Dig" note="" work="57600" start="20240101T000000Z" end="20240101T000000Z"/>
      <task id="3" name="Pour" note="" work="28800" duration="14400" start="20240101T000000Z" end="20240101T000000Z">
        <constraint type="must-start-on" time="20240105T000000Z"/>
        <predecessors><predecessor id="1" predecessor-id="2" type="FS" lag="3600"/></predecessors>
      </task>
    </task>
    <task id="4" name="Done" type="milestone" work="0" start="20240101T000000Z" end="20240101T000000Z">
      <predecessors>
        <predecessor id="2" predecessor-id="1"/>
        <predecessor id="3" predecessor-id="2" type="SS"/>
      </predecessors>
    </task>
  </tasks>
  <resources><resource id="1" name="R" type="1" units="0"/></resources>
</project>)";
  const ImportOutcome r = Import(text);
  ASSERT_TRUE(r.Ok) << r.Reason;
  // The project's calendar takes its working day of 8 hours from the calendar that holds it.
  const std::vector<std::pair<std::string, float>> tasks = {{"Dig", 2}, {"Pour", 0.5f}, {"Done", 0}};
  EXPECT_EQ(Tasks(), tasks);
  EXPECT_EQ(Links(), (std::vector<std::string>{"Dig -> Pour", "Pour -> Done"}));
  EXPECT_EQ(r.LeftOut,
            "1 summary task, 1 start-to-start link, 1 lag, 1 constraint and 1 resource were left "
            "out");
  ExpectLaidOut();
}

TEST_F(ImportTest, ProgressHearsTheImportAndCanStopIt) {
  std::string text = kCsvHeader;
  for (int i = 0; i < 20000; ++i) {
    text += std::to_string(i) + ",1," + (i > 0 ? std::to_string(i - 1) : "") + "\r\n";
  }
  std::vector<double> heard;
  const ImportOutcome r = Import(text, [&](double done) {
    heard.push_back(done);
    return true;
  });
  ASSERT_TRUE(r.Ok);
  ASSERT_GT(heard.size(), 10u);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  EXPECT_EQ(heard.back(), 1);
  for (const double stop : {0.1, 0.5, 0.9}) {
    const ImportOutcome c = Import(text, [&](double done) { return done < stop; });
    EXPECT_TRUE(c.Cancelled && !c.Ok && c.Reason.empty()) << stop;
    EXPECT_EQ(web.NodeTable.Count(), 0u) << stop;
  }
}

TEST_F(ImportTest, HostileInputGetsOneAnswerAndNeverHangs) {
  // 100,000 links, each closing a loop along a chain of 1,000 tasks or naming a missing task.
  std::string links = kCsvHeader;
  for (int i = 0; i < 1000; ++i) {
    links += std::to_string(i) + ",1,";
    std::vector<std::string> from;
    if (i > 0) from.push_back(std::to_string(i - 1));
    for (int k = 0; k < 100; ++k) from.push_back(std::to_string((i + 1 + k * 7) % 1000 + 1000 * (k % 2)));
    links += PredecessorsCell(from) + "\r\n";
  }
  ImportOutcome r = Import(links);
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_NE(r.LeftOut.find("were left out"), std::string::npos);
  EXPECT_EQ(web.NodeTable.Count(), 1000u);

  // A cell of 10 MB, as a key and as predecessors.
  const std::string big(10 << 20, 'x');
  r = Import(kCsvHeader + big + ",1," + big + "\r\n");
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_EQ(Utf16Length(web.NodeTable.Items()[0]->Key), kMaxKeyLength);
  EXPECT_EQ(r.LeftOut, "1 link that would make a loop was left out");  // the task itself

  // Summary tasks of many tasks linked to each other: carried only as far as stays small.
  std::string ms = "<Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks>";
  int uid = 0;
  for (int s = 0; s < 2; ++s) {
    ms += "<Task><UID>" + std::to_string(++uid) + "</UID><OutlineLevel>1</OutlineLevel>";
    if (s == 1) ms += "<PredecessorLink><PredecessorUID>1</PredecessorUID></PredecessorLink>";
    ms += "</Task>";
    for (int t = 0; t < 2000; ++t) {
      ms += "<Task><UID>" + std::to_string(++uid) + "</UID><OutlineLevel>2</OutlineLevel></Task>";
    }
  }
  r = Import(ms + "</Tasks></Project>");
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_EQ(r.LeftOut, "2 summary tasks and 1 link to or from a summary task were left out");
  EXPECT_EQ(web.LinkTable.Count(), 0u);

  // A file larger than any plan, which holds no data on disk.
  char folder[] = "/tmp/tarnel-import-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/plan.csv";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>((std::size_t{512} << 20) + 1)), 0);
  ::close(fd);
  web.Clear();
  r = ImportPlan(path, ed);
  EXPECT_EQ(r.Reason, "Cannot import plan.csv: the file is larger than 512 MB");
  ::unlink(path.c_str());
  ::rmdir(folder);
}

}  // namespace
}  // namespace tarnel::test
