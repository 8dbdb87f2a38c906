#include <filesystem>
#include <string>
#include <vector>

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

// The web of tests/data/files/web_golden.xml, which the writer of an earlier release wrote:
// keys with markup, quotes, blanks and line ends, a key of blanks, the empty key, keys that are
// not ASCII or hold "-", and numbers on both sides of every form the number rule writes.
TEST_F(FilesTest, WritesTheBytesOfTheEarlierWriter) {
  const struct {
    const char* key;
    float length, x, y;
  } nodes[] = {
      {"A&B", 2.5f, 500, 1000},
      {"<tag>", 0.1f, -500, 250.25f},
      {"say \"hi\" 'there'", -3, 123.5f, -0.75f},
      {"  padded  ", 1e-7f, -0.0f, 0},
      {"   ", 123456789.0f, 1e9f, -32500.5f},
      {"\xC3\x9C"
       "berstunden \xE2\x80\x93 \xE6\x97\xA5\xE7\xA8\x8B",
       0, 66120, 59280},
      {"a-b", 7, 0.001f, 16777217.0f},
      {"c-", 3.5f, 1234567.8f, -1e-5f},
      {"-d", 1234567.8f, 2, 3},
      {"12", 0.5f, 3e38f, -3e38f},
      {"", 1, 7, 8},
      {"St2", -0.0f, 1.5f, 2.25f},
      {"st", 99.99f, 8265, 7410},
      {"]]>\t<![CDATA[x]]>", 1e-30f, 1e7f, -1e7f},
      {"line\nbreak", 9999999, -9999999, 10000000},
  };
  const std::pair<const char*, const char*> links[] = {
      {"A&B", "<tag>"},
      {"<tag>", "say \"hi\" 'there'"},
      {"A&B", "   "},
      {"   ", "  padded  "},
      {"a-b", "c-"},
      {"c-", "-d"},
      {"", "A&B"},
      {"12", ""},
      {"St2", "st"},
      {"\xC3\x9C"
       "berstunden \xE2\x80\x93 \xE6\x97\xA5\xE7\xA8\x8B",
       "12"},
      {"]]>\t<![CDATA[x]]>", "line\nbreak"},
      {"-d", "St2"},
  };
  for (const auto& n : nodes) Task(n.key, n.length, n.x, n.y);
  for (std::size_t i = 0; i < std::size(links); ++i) {
    Join(links[i].first, links[i].second);
    if (i == 5) Rebuild();  // "St" and "Fn" and their links between the tasks and links
  }
  const std::string golden = Slurp(std::string(TARNEL_TEST_DATA) + "/files/web_golden.xml");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Write(7409.75f, 12345.67f), golden);

  // And the golden file reads back to the same web.
  const ReadOutcome r = Read(golden);
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_TRUE(r.Skipped.empty());
  EXPECT_EQ(Write(r.Height, r.Width), golden);
}

TEST_F(FilesTest, LeavesOutStartFinishAndTheirLinks) {
  EXPECT_EQ(Write(), "<Web Height=\"7410\" Width=\"8265\"/>");
  Rebuild();
  ed.AddLink(web.StartNode(), web.FinishNode(), 0);
  ASSERT_EQ(LinkKeys(), std::vector<std::string>{"St-Fn"});
  EXPECT_EQ(Write(), "<Web Height=\"7410\" Width=\"8265\"/>");

  Task("A");
  Task("B");
  Join("A", "B");
  Rebuild();  // St-A and B-Fn
  ASSERT_EQ(web.LinkTable.Count(), 3u);
  EXPECT_EQ(Write(), "<Web Height=\"7410\" Width=\"8265\">" + NodeXml("A", "0", "0", "1") +
                         NodeXml("B", "0", "0", "1") + LinkXml("A", "B") + "</Web>");
}

// pugixml writes a carriage return, a tab and blanks in a text as they stand; an XML parser
// turns a carriage return into a line feed, so it is written as a reference.
TEST_F(FilesTest, LineEndsTabsAndBlanksInKeysReadBackAsTheyWere) {
  const std::string keys[] = {"a\rb", "\r\n", " lead", "trail\t", "\t", "x\r\ny\n\rz"};
  for (const std::string& k : keys) Task(k);
  const std::string bytes = Write();
  EXPECT_NE(bytes.find("<Key>a&#13;b</Key><X>"), std::string::npos);
  EXPECT_NE(bytes.find("<Key>&#13;\n</Key><X>"), std::string::npos);
  EXPECT_NE(bytes.find("<Key>\t</Key><X>"), std::string::npos);
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  const ReadOutcome r = Read(bytes);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(NodeKeys(), std::vector<std::string>(std::begin(keys), std::end(keys)));
}

// A key that no file can hold (the editor refuses such keys; a web may still come by one) is
// not written, and the old file stays as it was.
TEST_F(FolderTest, AWebWithAKeyAFileCannotHoldIsNotSaved) {
  const std::string plan = folder / "plan.xml";
  Put(plan, "old");
  Task("A");
  const struct {
    std::string key;
    std::string reason;
  } cases[] = {
      {"B\x01", "the Key ' B\x01 ' holds a character that a web file cannot store (U+0001)"},
      {"caf\xE9", "the Key ' caf\xE9 ' holds a character that a web file cannot store (byte 0xE9)"},
      {"\xEF\xBF\xBF",
       "the Key ' \xEF\xBF\xBF ' holds a character that a web file cannot store (U+FFFF)"},
      {"St-x", "the Key ' St-x ' is reserved"},
      {std::string(kMaxKeyLength + 1, 'k'),
       "the Key ' " + std::string(20, 'k') + "... ' is longer than 32767 characters"},
  };
  for (const auto& c : cases) {
    auto bad = std::make_shared<Node>();
    bad->Key = c.key;
    ASSERT_TRUE(web.NodeTable.Add(c.key, bad));
    const SaveResult r = WriteWeb(web, 7410, 8265, plan);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "Cannot save plan.xml: " + c.reason);
    EXPECT_EQ(Slurp(plan), "old");
    web.NodeTable.Remove(c.key);
  }
  Rebuild();  // "St" and "Fn" are not written, so they are no fault
  EXPECT_TRUE(WriteWeb(web, 7410, 8265, plan).Ok);
  EXPECT_EQ(Slurp(plan), Write());
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"plan.xml"});
}

TEST_F(FilesTest, WritingChangesNothing) {
  Task("A");
  web.DirtyWeb = false;
  Write();
  EXPECT_FALSE(web.DirtyWeb);
}

}  // namespace
}  // namespace tarnel::test
