#include <cmath>
#include <limits>
#include <string>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include "FilesFixture.h"
#include "files/StringWriter.h"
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

// A web of some thousand entries, St and Fn links among the task links, keys of every length
// and numbers on both sides of the whole-number forms: the document is the whole tree's.
TEST_F(FilesTest, LargeWebWritesAsItsWholeTreeSaves) {
  const float numbers[] = {0.0f,
                           -0.0f,
                           1,
                           -1,
                           2.5f,
                           9999999,
                           -9999999,
                           1e7f,
                           -1e7f,
                           16777216,
                           1e-7f,
                           0.1f,
                           -32500,
                           32500,
                           1234567.8f,
                           3e38f,
                           std::numeric_limits<float>::denorm_min()};
  const int kTasks = 1500;
  for (int i = 0; i < kTasks; ++i) {
    const float v = numbers[i % std::size(numbers)];
    Task(std::string(static_cast<std::size_t>(i % 20), 'k') + std::to_string(i) + "<&>", v,
         numbers[(i / 3) % std::size(numbers)], -v);
  }
  const std::vector<NodePtr> tasks = web.NodeTable.Items();
  for (int i = 0; i + 1 < kTasks; i += 2) Join(tasks[i], tasks[i + 1]);
  ed.AddDummyNodes();  // St and Fn links between the task links
  for (int i = 1; i + 1 < kTasks; i += 2) Join(tasks[i], tasks[i + 1]);
  ASSERT_GT(web.LinkTable.Count(), 1u * kTasks);
  EXPECT_EQ(Write(7410.5f, 8265), WholeTreeDocument(web, 7410.5f, 8265));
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
