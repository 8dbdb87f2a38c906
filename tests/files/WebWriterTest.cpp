#include <string>

#include <gtest/gtest.h>

#include "FilesFixture.h"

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
