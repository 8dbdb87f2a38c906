#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include "FilesFixture.h"
#include "files/StringWriter.h"
#include "files/WebWriter.h"
#include "model/Numbers.h"

namespace tarnel::test {
namespace {

std::string NodeXml(const std::string& key, const std::string& x, const std::string& y,
                    const std::string& length) {
  return "<Node><Key>" + key + "</Key><X>" + x + "</X><Y>" + y + "</Y><Length>" + length +
         "</Length></Node>";
}
std::string LinkXml(const std::string& from, const std::string& to) {
  return "<Link><Nd1>" + from + "</Nd1><Nd2>" + to + "</Nd2></Link>";
}

TEST_F(FilesTest, WritesExactlyTheDocument) {
  Task("A", 2.5f, 500, 1000);
  Task("st", 0.1f, -500, 0);  // only "St" itself is reserved
  Task("a<&>\"'", 1234567.8f, 1e9f, 0.25f);
  Join("A", "st");
  Join("st", "a<&>\"'");
  EXPECT_EQ(Write(7410, 8265.5f),
            "<Web Height=\"7410\" Width=\"8265.5\">" + NodeXml("A", "500", "1000", "2.5") +
                NodeXml("st", "-500", "0", "0.1") +
                NodeXml("a&lt;&amp;&gt;\"'", "1e+09", "0.25", "1234568") + LinkXml("A", "st") +
                LinkXml("st", "a&lt;&amp;&gt;\"'") + "</Web>");
}

TEST_F(FilesTest, LeavesOutStartFinishAndTheirLinks) {
  EXPECT_EQ(Write(), "<Web Height=\"7410\" Width=\"8265\"/>");
  ed.AddDummyNodes();
  ed.AddLink(web.StartNode(), web.FinishNode(), 0);
  ASSERT_EQ(LinkKeys(), std::vector<std::string>{"St-Fn"});
  EXPECT_EQ(Write(), "<Web Height=\"7410\" Width=\"8265\"/>");

  Task("A");
  Task("B");
  Join("A", "B");
  ed.AddDummyNodes();  // St-A and B-Fn
  ASSERT_EQ(web.LinkTable.Count(), 3u);
  EXPECT_EQ(Write(), "<Web Height=\"7410\" Width=\"8265\">" + NodeXml("A", "0", "0", "1") +
                         NodeXml("B", "0", "0", "1") + LinkXml("A", "B") + "</Web>");
}

// Equal documents, or where they part: a large document is not printed whole.
::testing::AssertionResult SameDocument(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  const auto at = static_cast<std::size_t>(
      std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  return ::testing::AssertionFailure()
         << "the documents part at byte " << at << " of " << got.size() << " and " << want.size()
         << ":\n  got  ..." << got.substr(from, 100) << "\n  want ..." << want.substr(from, 100);
}

// The web's whole tree built at once and saved by pugixml, numbers by FormatNumber.
std::string WholeTreeDocument(const Web& web, float height, float width) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Web");
  root.append_attribute("Height").set_value(FormatNumber(height).c_str());
  root.append_attribute("Width").set_value(FormatNumber(width).c_str());
  auto text = [](pugi::xml_node parent, const char* name, const std::string& t) {
    parent.append_child(name).text().set(t.data(), t.size());
  };
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (IsReservedKey(n->Key)) return;
    pugi::xml_node e = root.append_child("Node");
    text(e, "Key", n->Key);
    text(e, "X", FormatNumber(n->X));
    text(e, "Y", FormatNumber(n->Y));
    text(e, "Length", FormatNumber(n->Length));
  });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (l->Nd1->Key == kStartKey || l->Nd2->Key == kFinishKey) return;
    pugi::xml_node e = root.append_child("Link");
    text(e, "Nd1", l->Nd1->Key);
    text(e, "Nd2", l->Nd2->Key);
  });
  std::string out;
  StringWriter writer(out);
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out;
}

// A web of several thousand entries, St and Fn among the task nodes and their links among the
// task links, keys of every length that need escaping or are not ASCII, and numbers on both
// sides of the whole-number forms: the document is the whole tree's, on any number of threads
// and in parts of any size.
TEST_F(FilesTest, LargeWebWritesAsItsWholeTreeSaves) {
  const float numbers[] = {
      0.0f,    -0.0f,    1,     -1,         2.5f,     -0.75f,
      9999999, -9999999, 1e7f,  -1e7f,      16777216, 1e-7f,
      0.1f,    -32500,   32500, 1234567.8f, 3e38f,    std::numeric_limits<float>::denorm_min()};
  const char* const marks[] = {"<&>", "\"'", "\xC3\xA9", "\xE6\x97\xA5\xE7\xA8\x8B", ""};
  const int kTasks = 6000;
  std::vector<NodePtr> tasks;
  for (int i = 0; i < kTasks; ++i) {
    const float v = numbers[i % std::size(numbers)];
    tasks.push_back(Task(std::string(static_cast<std::size_t>(i % 20), 'k') + std::to_string(i) +
                             marks[i % std::size(marks)],
                         v, numbers[(i / 3) % std::size(numbers)], -v));
    if (i == kTasks / 2) ed.AddDummyNodes();  // St and Fn between the tasks
  }
  for (int i = 0; i + 1 < kTasks; i += 2) Join(tasks[i], tasks[i + 1]);
  ed.AddDummyNodes();  // St and Fn links between the task links
  for (int i = 1; i + 1 < kTasks; i += 2) Join(tasks[i], tasks[i + 1]);
  ASSERT_GT(web.LinkTable.Count(), 1u * kTasks);

  const std::string whole = WholeTreeDocument(web, 7410.5f, 8265);
  EXPECT_TRUE(SameDocument(Write(7410.5f, 8265), whole));
  const std::pair<std::size_t, std::size_t> splits[] = {{1, 1024}, {2, 1024}, {3, 1},
                                                        {8, 7},    {8, 256},  {13, 1000}};
  for (const auto& [threads, partSize] : splits) {
    EXPECT_TRUE(
        SameDocument(WriteWebDocumentSideBySide(web, 7410.5f, 8265, threads, partSize), whole))
        << threads << " threads, parts of " << partSize;
  }
}

// Small webs in parts of a few entries, some holding only what is not stored, on more threads
// than there are parts.
TEST_F(FilesTest, SmallWebsWriteTheSameInAnyNumberOfParts) {
  struct Case {
    const char* name;
    std::function<void()> build;
  };
  const Case cases[] = {
      {"empty", [] {}},
      {"St and Fn only",
       [this] {
         ed.AddDummyNodes();
         ed.AddLink(web.StartNode(), web.FinishNode(), 0);
       }},
      {"one task", [this] { Task("A&", -2.5f, 500, -1000); }},
      {"tasks without links",
       [this] {
         Task("A");
         ed.AddDummyNodes();
         Task("B", 0.5f);
       }},
      {"only St and Fn links",
       [this] {
         Task("A");
         Task("B");
         ed.AddDummyNodes();
       }},
      {"a chain",
       [this] {
         for (const char* k : {"A", "B", "C", "D", "E"}) Task(k, 1.5f);
         Join("A", "B");
         ed.AddDummyNodes();
         Join("B", "C");
         Join("C", "D");
         Join("D", "E");
       }},
  };
  for (const Case& c : cases) {
    web.Clear();
    c.build();
    const std::string whole = WholeTreeDocument(web, 7410, 8265);
    for (std::size_t threads : {1, 2, 3, 5}) {
      for (std::size_t partSize : {1, 2, 3, 1024}) {
        EXPECT_EQ(WriteWebDocumentSideBySide(web, 7410, 8265, threads, partSize), whole)
            << c.name << ", " << threads << " threads, parts of " << partSize;
      }
    }
  }
}

TEST_F(FilesTest, WritingChangesNothing) {
  Task("A");
  web.WebModified = false;
  state.DirtyWeb = false;
  Write();
  EXPECT_FALSE(web.WebModified);
  EXPECT_FALSE(state.DirtyWeb);
}

}  // namespace
}  // namespace tarnel::test
