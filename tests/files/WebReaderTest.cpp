/*
 * Checks how a web of nodes and links is read from XML: which bytes are accepted, which entries
 * are skipped with a message, which files are refused whole, and what web is left behind. Small
 * helpers paste values into element text, and the fixture reads that text into its own web and
 * hands back an outcome of flag, reason and skipped entries. The tests then compare keys, numbers,
 * messages or the bytes written back. Where the rules for links are intricate, a second web built
 * through the editor from the same entries serves as the reference. Some tests go through real
 * files for sizes, pipes and devices, and one stops a reading at chosen progress calls.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FilesFixture.h"
#include "model/Numbers.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;

// The arguments are pasted in unescaped, so a caller can pass references, CDATA or broken markup
// as a value. The length comes second in the argument list but is written last, after X and Y,
// which is where the reader looks for it.
std::string NodeXml(const std::string& key, const std::string& length = "1",
                    const std::string& x = "0", const std::string& y = "0") {
  return "<Node><Key>" + key + "</Key><X>" + x + "</X><Y>" + y + "</Y><Length>" + length +
         "</Length></Node>";
}
// The keys go in as raw markup here too: a node written with the key "k&amp;3" must be named
// "k&amp;3" in its link.
std::string LinkXml(const std::string& from, const std::string& to) {
  return "<Link><Nd1>" + from + "</Nd1><Nd2>" + to + "</Nd2></Link>";
}
std::string WebXml(const std::string& inner) {
  return "<Web Height=\"7410\" Width=\"8265\">" + inner + "</Web>";
}

using KeyPairs = std::vector<std::pair<std::string, std::string>>;

// The links added one at a time, as a file's links would be taken one by one: a link that
// names a missing key gets the reader's message, the others go through AddLink with the length
// lengthOf(From node) gives. Returns the messages in order.
template <typename LengthOf>
Strings AddLinksOneByOne(Editor& ed, const Web& web, const KeyPairs& links, LengthOf lengthOf) {
  // The texts alone are collected, without titles, which is the form SkipTexts gives for a
  // reading, so the two lists compare directly.
  Strings messages;
  for (const auto& [a, b] : links) {
    // Both ends are looked up before AddLink is tried, because a link with a missing end has no
    // node to hand over. A missing key gives a null pointer.
    const NodePtr t1 = web.NodeTable.Item(a);
    const NodePtr t2 = web.NodeTable.Item(b);
    if (!t1 || !t2) {
      // The wording and the odd blanks must match the reader's own message exactly, for example
      // "The Link ' B-Fn ' names a node that is not in the file".
      messages.push_back("The Link ' " + a + "-" + b + " ' names a node that is not in the file");
    } else if (const LinkResult r = ed.AddLink(t1, t2, lengthOf(*t1)); r != LinkResult::Added) {
      // LinkRefusal is dereferenced only for a result other than Added, where there is a message
      // to fetch.
      messages.push_back(LinkRefusal(r, *t1, *t2)->Text);
    }
  }
  return messages;
}

// ---- round trips ----

TEST_F(FilesTest, RoundTripGivesTheSameBytesAndTheSameWeb) {
  const std::string markup = "a<&>\"'\tb\r\nc\rd\n";  // markup, a tab and every line end
  // The arguments are key, length, X and Y, as the checks below show: length 2.5, X 500, Y 1000.
  Task("1", 2.5f, 500, 1000);
  Task(" ", 0.1f, -500, 32500);  // a key of one blank
  Task(markup, 1e-7f, 0, 0);
  Task("St2", 1234567, 1.5f, -0.25f);
  Task("", 3.5f, 7, 8);      // the empty key
  Task(" \r\n\t", 1, 9, 9);  // a key of blanks and line ends
  Task("\xF0\x9D\x84\x9E \xE6\x97\xA5 caf\xC3\xA9", 1, 9, 10);
  Join("1", " ");
  Join(" ", markup);
  Join("1", "St2");
  Join("", "1");
  Rebuild();  // "St", "Fn" and their links are left out of the file
  // The height has a fraction, so the round trip also covers an attribute that is not a whole
  // number.
  const std::string bytes = Write(7410.5f, 8265);

  const ReadOutcome r = Read(bytes);
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_EQ(r.Reason, "");
  EXPECT_EQ(r.Height, 7410.5f);
  EXPECT_EQ(r.Width, 8265);
  EXPECT_TRUE(r.Skipped.empty());
  // The keys must come back in the order they were added, with blanks, tabs and each kind of line
  // end unchanged. A bare carriage return written as it stands would be turned into a line feed by
  // XML's line end rule.
  EXPECT_EQ(NodeKeys(), (Strings{"1", " ", markup, "St2", "", " \r\n\t",
                                 "\xF0\x9D\x84\x9E \xE6\x97\xA5 caf\xC3\xA9"}));
  // A link's key is the From key, a dash and the To key, so the blank key gives "1- " and the
  // empty key gives "-1".
  EXPECT_EQ(LinkKeys(), (Strings{"1- ", " -" + markup, "1-St2", "-1"}));
  const NodePtr one = N("1");
  // A node's Links hold the links that start at it: "-1" ends at this node and is absent here.
  EXPECT_EQ(KeysOf(one->Links), (Strings{"1- ", "1-St2"}));
  EXPECT_EQ(one->X, 500);
  EXPECT_EQ(one->Y, 1000);
  EXPECT_EQ(one->Length, 2.5f);
  // The comparison is exact, so the written text of 0.1f and 1e-7f must carry enough digits to
  // give the same float back.
  EXPECT_EQ(N(" ")->Length, 0.1f);
  EXPECT_EQ(N(markup)->Length, 1e-7f);
  // Writing the web that was read must repeat the first bytes, which also catches differences in
  // values not compared one by one above.
  EXPECT_EQ(Write(7410.5f, 8265), bytes);
}

TEST_F(FilesTest, DeclarationIndentationAndCommentsReadTheSame) {
  const std::string plain = WebXml(NodeXml("A", "2") + NodeXml("B") + LinkXml("A", "B"));
  // Has a byte order mark, a declaration, comments, a processing instruction, mixed line ends,
  // blanks around the number 2 and a CDATA key. None of these may change the web.
  const std::string dressed =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<!-- a web -->\r\n"
      "<Web Height=\"7410\"\n     Width=\"8265\">\r\n"
      "  <Node>\r\n    <Key>A</Key>\r\n    <X>0</X>\n\t<Y>0</Y> <?pi x?> <Length> 2 </Length>\n"
      "  </Node>\n"
      "  <Node><Key><![CDATA[B]]></Key><X>0</X><Y>0</Y><Length>1</Length></Node>\n"
      "  <Link>\n    <Nd1>A</Nd1>\n    <Nd2>B</Nd2>\n  </Link>\n"
      "</Web>\n";
  ASSERT_TRUE(Read(plain).Ok);
  // Taken now because the next Read replaces the web.
  const std::string once = Write();
  const ReadOutcome r = Read(dressed);
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_TRUE(r.Skipped.empty());
  EXPECT_EQ(Write(), once);
  // The writer gives one line without declaration or indentation, the same bytes the helpers
  // build, so the plain file is its own expected output.
  EXPECT_EQ(once, plain);
}

// ---- the reading rules ----

TEST_F(FilesTest, NodeCounterIsRaisedByNumericKeys) {
  // The counter ends at the largest numeric key, rounded half to even and kept between 0 and
  // 32767. The keys 3, 10, x7 and 2.6 give 10, since x7 is no number and 2.6 rounds to 3; 2.5
  // alone gives 2, and -4 leaves the counter at 0.
  const struct {
    Strings keys;
    int16_t counter;
  } cases[] = {
      {{}, 0},
      {{"3", "10", "x7", "2.6"}, 10},
      {{"2.6"}, 3},
      {{"2.5"}, 2},
      {{"-4"}, 0},
      {{" 007 ", "12a", "A1"}, 7},
      {{"1.5e1"}, 15},
      {{"32767.4"}, 32767},
      {{"40000", "5"}, 32767},  // above the 16-bit range: stops at 32767
      {{"32767.5"}, 32767},
      {{"1e400"}, 32767},
      {{"+9", "-0", "0008"}, 9},
      {{"999999999"}, 32767},
      {{"5", "9", "9"}, 9},  // the second "9" is skipped
  };
  for (const auto& c : cases) {
    std::string inner;
    for (const std::string& k : c.keys) inner += NodeXml(k);
    ASSERT_TRUE(Read(WebXml(inner)).Ok);
    // Each case must start from a counter of 0: the third expects 3 straight after one that
    // reached 10.
    EXPECT_EQ(web.NodeCounter, c.counter) << ::testing::PrintToString(c.keys);
  }
}

TEST_F(FilesTest, LinkLengthsAreTheFromNodesLengthRoundedHalfToEven) {
  // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Lengths beyond a 32-bit
  // integer stop at its ends; 2147483647 has no exact float, so that literal is really 2147483648.
  const struct {
    const char* length;
    float expected;
  } cases[] = {{"2.5", 2},
               {"3.5", 4},
               {"2.6", 3},
               {"-2.5", -2},
               {"0.1", 0},
               {"1e12", 2147483647.0f},
               {"-1e12", -2147483648.0f}};
  for (const auto& c : cases) {
    // B and C have the length 1, which is not among the expected values, so a length taken from
    // the To node would show up.
    ASSERT_TRUE(Read(WebXml(NodeXml("A", c.length) + NodeXml("B") + NodeXml("C") +
                            LinkXml("A", "B") + LinkXml("A", "C")))
                    .Ok);
    // Without this check a file that gave no links would pass, because the loop below would have
    // nothing to compare.
    ASSERT_EQ(LinkKeys(), (Strings{"A-B", "A-C"}));
    for (const LinkPtr& l : web.LinkTable.Items()) EXPECT_EQ(l->Length, c.expected) << c.length;
  }
}

// Numbers read exactly as ParseNumber reads them: the sign of a zero, digits beyond a float's
// precision, leading zeros and signs, blanks, references, and texts that are not numbers.
TEST_F(FilesTest, NumbersReadAsTheNumberRuleParsesThem) {
  // Each text stands as the X of a node. ParseNumber itself says what to expect, so the test pins
  // down that reader and rule agree, not which of these texts are numbers.
  for (const char* text :
       {"0",          "-0",       "+0",        "+12", "-007", "999999999", "-999999999",
        "1000000000", "16777217", "123456789", " 5",  "5 ",   "1.5",       "-2e3",
        "-",          "+",        "",          "1-2", "12a",  "\xD9\xA3",  "\t7\n"}) {
    const std::optional<float> expected = ParseNumber(text);
    const ReadOutcome r = Read(WebXml(NodeXml("A", "1", text)));
    // A text that ParseNumber turns down must make the whole file fail, not just skip the node.
    ASSERT_EQ(r.Ok, expected.has_value()) << '"' << text << '"';
    if (!expected) continue;
    const float x = N("A")->X;
    EXPECT_EQ(x, *expected) << text;
    // 0 and -0 compare equal as floats, so the sign bit is compared separately.
    EXPECT_EQ(std::signbit(x), std::signbit(*expected)) << text;
  }
  // References count as the characters they stand for: the height is spelled 7, 4, 1, 0, the width
  // 8, 2, 6, 5, and the length 2.5. The X is a CDATA "1" followed by a plain "5", which is read as
  // 15.
  ASSERT_TRUE(Read("<Web Height=\"7&#52;1&#x30;\" Width='&#56;2&#54;5'>" +
                   NodeXml("A", "&#50;.5", "<![CDATA[1]]>5") + "</Web>")
                  .Ok);
  EXPECT_EQ(N("A")->Length, 2.5f);
  EXPECT_EQ(N("A")->X, 15);
}

TEST_F(FilesTest, ReadsByPosition) {
  // Width before Height: the first attribute is the height all the same.
  ReadOutcome r = Read("<Web Width=\"100\" Height=\"200\"/>");
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Height, 100);
  EXPECT_EQ(r.Width, 200);

  // Children by position, whatever their names; a fifth child and text between are ignored.
  r =
      Read(WebXml("<Node><X>K</X>text<Key>5</Key><Y>6</Y><A>7</A><Length>9</Length></Node>"
                  "<Node><a>L</a><b>0</b><c>0</c><d>1</d></Node>"
                  "<Link><Nd2>K</Nd2><Nd1>L</Nd1></Link>"));
  ASSERT_TRUE(r.Ok);
  // In the first node the element called X comes first and so gives the key K; then 5 is X, 6 is Y
  // and 7 is the length. The fifth child, 9, is dropped although it is called Length.
  EXPECT_EQ(NodeKeys(), (Strings{"K", "L"}));
  const NodePtr k = N("K");
  EXPECT_EQ(k->X, 5);
  EXPECT_EQ(k->Y, 6);
  EXPECT_EQ(k->Length, 7);
  // The Nd2 element stands first, so K is the From node.
  EXPECT_EQ(LinkKeys(), Strings{"K-L"});
}

TEST_F(FilesTest, TextsMadeOfSeveralPiecesReadInDocumentOrder) {
  // Plain text, CDATA and the texts of nested elements join in the order they stand; the
  // references of plain text are expanded, CDATA's text is taken as it stands.
  const ReadOutcome r =
      Read(WebXml("<Node><Key>a<![CDATA[b]]>c<i>d<i>e</i></i>f</Key><X>1<i/>2</X><Y><i>3</i></Y>"
                  "<Length><![CDATA[4]]>5</Length></Node>"
                  "<Node><Key>g&amp;&lt;&gt;&quot;&apos;&#x41;&#66;</Key><X>0</X><Y>0</Y>"
                  "<Length>1</Length></Node>"
                  "<Node><Key><![CDATA[&amp;]]>&amp;</Key><X>0</X><Y>0</Y><Length>1</Length></Node>"
                  "<Link><Nd1>a<i>bcdef</i></Nd1><Nd2><i>g&amp;</i>&lt;&gt;\"'AB</Nd2></Link>"));
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_TRUE(r.Skipped.empty());
  // The last key shows the difference between the two kinds of text: "&amp;" inside CDATA stays
  // five characters, while the one after it becomes a single "&".
  EXPECT_EQ(NodeKeys(), (Strings{"abcdef", "g&<>\"'AB", "&amp;&"}));
  const NodePtr n = N("abcdef");
  // The empty element between 1 and 2 adds no text and does not part the digits, so X is 12. In
  // the same way a CDATA 4 and a plain 5 make the length 45.
  EXPECT_EQ(n->X, 12);
  EXPECT_EQ(n->Y, 3);
  EXPECT_EQ(n->Length, 45);
  // The link spells both keys in other pieces than the nodes do. Keys are therefore matched on the
  // joined and expanded text.
  EXPECT_EQ(LinkKeys(), Strings{"abcdef-g&<>\"'AB"});
}

TEST_F(FilesTest, OtherRootChildrenAreIgnoredWhereverTheyStand) {
  const ReadOutcome r =
      Read(WebXml("<Other/>" + LinkXml("A", "B") + NodeXml("A") + "<Group>" + NodeXml("C") +
                  LinkXml("B", "C") + "</Group>" + NodeXml("B") + "<node><Key>D</Key></node>"));
  ASSERT_TRUE(r.Ok);
  // C is missing because it stands inside Group and not directly under the root, and D because
  // names are matched by case, so "node" is not a Node.
  EXPECT_EQ(NodeKeys(), (Strings{"A", "B"}));
  EXPECT_EQ(LinkKeys(), Strings{"A-B"});  // links are made after every node
  // Ignored elements leave no message. Had the link from B to C inside Group been taken, it would
  // appear here as naming a missing node.
  EXPECT_TRUE(r.Skipped.empty());
}

// ---- skipped entries ----

TEST_F(FilesTest, BadEntriesAreSkippedWithTheirMessages) {
  // Holds a repeated key, two reserved keys, and links whose ends were reserved keys, with good
  // entries in between. "Fn-x" shows that a key can be reserved by how it starts and not only as a
  // whole.
  ReadOutcome r = Read(WebXml(NodeXml("A", "1", "500") + LinkXml("St", "A") + NodeXml("A", "2") +
                              NodeXml("St") + NodeXml("Fn-x") + NodeXml("B") + NodeXml("C") +
                              LinkXml("A", "B") + LinkXml("B", "Fn")));
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(NodeKeys(), (Strings{"A", "B", "C"}));
  EXPECT_EQ(N("A")->X, 500);  // the first of a key stays
  EXPECT_EQ(LinkKeys(), Strings{"A-B"});
  // Every node's message before any link's, each kind in file order.
  ASSERT_EQ(r.Skipped.size(), 5u);
  const struct {
    SkippedEntry::Kind kind;
    const char* keys;
    const char* text;
  } skipped[] = {
      {SkippedEntry::Kind::Node, "A", "The Node ' A ' already exists"},
      {SkippedEntry::Kind::Node, "St", "The Key ' St ' is reserved"},
      {SkippedEntry::Kind::Node, "Fn-x", "The Key ' Fn-x ' is reserved"},
      {SkippedEntry::Kind::Link, "St-A", "The Link ' St-A ' names a node that is not in the file"},
      {SkippedEntry::Kind::Link, "B-Fn", "The Link ' B-Fn ' names a node that is not in the file"},
  };
  for (std::size_t i = 0; i < std::size(skipped); ++i) {
    EXPECT_EQ(r.Skipped[i].What, skipped[i].kind) << i;
    EXPECT_EQ(r.Skipped[i].Keys, skipped[i].keys) << i;
    // These refusals have an empty title, unlike the ones that come from AddLink further down.
    EXPECT_EQ(r.Skipped[i].Message, (Refusal{skipped[i].text, ""})) << i;
  }

  // The links AddLink refuses, with its messages and titles; reading goes on after each.
  r = Read(WebXml(NodeXml("A") + NodeXml("B") + NodeXml("C") + LinkXml("A", "B") +
                  LinkXml("B", "A") + LinkXml("A", "B") + LinkXml("B", "C") + LinkXml("C", "A") +
                  LinkXml("C", "C") + LinkXml("A", "C")));
  ASSERT_TRUE(r.Ok);
  // A-B and B-C are taken first, so C-A would close the ring A, B, C, and C-C is a ring by itself.
  // A-C at the end is accepted: it is a second way from A to C and leads back to nothing.
  EXPECT_EQ(LinkKeys(), (Strings{"A-B", "B-C", "A-C"}));
  // The message for the refused link B-A names the link already there, A - B, while its Keys field
  // still holds "B-A" as the file had it.
  EXPECT_EQ(SkipTexts(r),
            (Strings{"The Reverse Link ' A - B ' already exists", "The Link ' A-B ' already exists",
                     "The Link ' C-A ' would make a loop", "The Link ' C-C ' would make a loop"}));
  EXPECT_EQ(r.Skipped[0].Message.Title, "Ignoring Duplicate Link");
  EXPECT_EQ(r.Skipped[1].Message.Title, "Ignoring Duplicate Link");
  EXPECT_EQ(r.Skipped[2].Message.Title, "Ignoring Looping Link");
  EXPECT_EQ(r.Skipped[0].Keys, "B-A");
  // The flags follow the accepted links alone. No kept link ends at A and none starts at C; the
  // refused C-A would have broken both.
  EXPECT_FALSE(N("A")->Terminator);
  EXPECT_FALSE(N("C")->Initiator);
  EXPECT_TRUE(N("A")->Initiator);
  EXPECT_TRUE(N("C")->Terminator);

  // No cap: every entry left out is there to count.
  std::string inner = NodeXml("A");
  // None of the keys x0 to x2999 exists, so every one of these links is left out.
  for (int i = 0; i < 3000; ++i) inner += LinkXml("A", "x" + std::to_string(i));
  r = Read(WebXml(inner));
  ASSERT_TRUE(r.Ok);
  ASSERT_EQ(r.Skipped.size(), 3000u);
  EXPECT_EQ(r.Skipped.back().Message.Text,
            "The Link ' A-x2999 ' names a node that is not in the file");
}

// A key may have 32767 UTF-16 units; a longer one is skipped with the node dialog's message,
// and so is a link to it, which shows it cut short.
TEST_F(FilesTest, KeysLongerThanTheDialogTakesAreSkipped) {
  // One unit short of the limit, so that adding "k" gives exactly 32767 units, which is still
  // accepted.
  const std::string longest(kMaxKeyLength - 1, 'k');
  const std::string clef = "\xF0\x9D\x84\x9E";  // two UTF-16 units
  // 32766 units and a character of two make 32768, one too many. Counted in code points the key
  // would have just 32767 and pass, so this case fixes the unit of counting.
  const std::string tooLong = std::string(kMaxKeyLength - 1, 'k') + clef;
  const ReadOutcome r = Read(WebXml(NodeXml(longest + "k") + NodeXml(tooLong) + NodeXml("B") +
                                    LinkXml(longest + "k", "B") + LinkXml("B", tooLong)));
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(NodeKeys(), (Strings{longest + "k", "B"}));
  // The limit is on node keys: this link's key is longer than 32767 units and the link is kept.
  EXPECT_EQ(LinkKeys(), Strings{longest + "k-B"});
  // A message shows the first 20 characters of a long key and three dots. In a link message each
  // key is cut on its own, so the short "B" stays whole.
  const std::string shown = std::string(20, 'k') + "...";
  EXPECT_EQ(SkipTexts(r),
            (Strings{"The Key ' " + shown + " ' is longer than 32767 characters",
                     "The Link ' B-" + shown + " ' names a node that is not in the file"}));
  // Only the message is shortened; Keys holds the full text.
  EXPECT_EQ(r.Skipped[0].Keys, tooLong);
  EXPECT_EQ(r.Skipped[1].Keys, "B-" + tooLong);
}

// ---- refused files ----

TEST_F(FilesTest, BrokenFilesAreRefusedWholeAndLeaveTheWebEmpty) {
  // Valid entries placed before the fault in many cases, so that a refusal has to drop entries
  // that were fine in themselves.
  const std::string good = NodeXml("A") + NodeXml("B") + LinkXml("A", "B");
  const std::string head = "<Web Height=\"1\" Width=\"2\">\n";
  const struct {
    // A std::string and not a plain literal, because some texts hold a NUL byte, at which a C
    // string would end.
    std::string text;
    std::string reason;
  } cases[] = {
      // Not XML, or not all of it.
      {"", "the file is empty"},
      {" \r\n\t", "the file is empty"},
      {"\xEF\xBB\xBF\n", "the file is empty"},
      {"<!-- a web -->", "not well-formed XML (the file holds no element)"},
      {head + good.substr(0, 30),
       "not well-formed XML at line 2 (the file ends in the middle of an element)"},
      {head + good + "<",
       "not well-formed XML at line 2 (the file ends in the middle of an element)"},
      {head + good, "not well-formed XML at line 2 (the file ends in the middle of an element)"},
      {head + "<Node><Key>A",
       "not well-formed XML at line 2 (the file ends in the middle of an element)"},
      {head + "<Node><Key>A</Ke",
       "not well-formed XML at line 2 (the file ends in the middle of an element)"},
      {head + "<Node a=\"1",
       "not well-formed XML at line 2 (the file ends in the middle of an element)"},
      {head + "<!-- a", "not well-formed XML at line 2 (the file ends in the middle of a comment)"},
      {head + "<![CDATA[a",
       "not well-formed XML at line 2 (the file ends in the middle of a CDATA section)"},
      {head + "\n<Node></Link></Web>",
       "not well-formed XML at line 3 (an end tag that does not match its start tag)"},
      {head + "<Node a=1/></Web>", "not well-formed XML at line 2 (a broken attribute)"},
      {head + "<Node <Key/></Node></Web>", "not well-formed XML at line 2 (a broken start tag)"},
      {WebXml("<!ENTITY k \"A\">"),
       "not well-formed XML at line 1 (a '<' that starts no known markup)"},
      {WebXml(good) + "\n<Web Height=\"1\" Width=\"2\"/>",
       "not well-formed XML at line 2 (a second root element)"},
      {"<!DOCTYPE Web>\n" + WebXml(good), "document type declarations are not accepted (line 1)"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE Web [\n<!ENTITY k \"A\">\n]>\n" + WebXml(NodeXml("&k;")),
       "document type declarations are not accepted (line 2)"},
      // Characters and references XML does not allow.
      {WebXml(good) + std::string("\0", 1), "not well-formed XML at line 1 (a NUL byte)"},
      {head + "<Node><Key>A" + std::string("\0", 1) + "</Key>",
       "not well-formed XML at line 2 (a NUL byte)"},
      {head + NodeXml("A\x01"), "not well-formed XML at line 2 (the character U+0001)"},
      {head + NodeXml("A\x1F"), "not well-formed XML at line 2 (the character U+001F)"},
      {head + NodeXml("A\xEF\xBF\xBE"), "not well-formed XML at line 2 (the character U+FFFE)"},
      {head + "\r\r" + NodeXml("\xEF\xBF\xBF"),
       "not well-formed XML at line 4 (the character U+FFFF)"},
      {head + NodeXml("caf\xE9") + "</Web>", "the bytes at line 2 are not valid UTF-8"},
      {head + NodeXml("\xC0\xAF") + "</Web>", "the bytes at line 2 are not valid UTF-8"},
      {head + NodeXml("\xED\xA0\x80") + "</Web>", "the bytes at line 2 are not valid UTF-8"},
      {head + NodeXml("\xF4\x90\x80\x80") + "</Web>", "the bytes at line 2 are not valid UTF-8"},
      {head + "</Web>\xE6\x97", "the bytes at line 2 are not valid UTF-8"},
      {WebXml(NodeXml("A&x;B")), "not well-formed XML at line 1 (an undefined entity)"},
      {WebXml(NodeXml("A&nbsp;")), "not well-formed XML at line 1 (an undefined entity)"},
      {WebXml(NodeXml("A&#0;B")),
       "not well-formed XML at line 1 (a character reference to U+0000)"},
      {WebXml(NodeXml("&#x1;")), "not well-formed XML at line 1 (a character reference to U+0001)"},
      {WebXml(NodeXml("&#xFFFE;")),
       "not well-formed XML at line 1 (a character reference to U+FFFE)"},
      {WebXml(NodeXml("&#xD800;")),
       "not well-formed XML at line 1 (a character reference to U+D800)"},
      {WebXml(NodeXml("&#x110000;")),
       "not well-formed XML at line 1 (a character reference beyond U+10FFFF)"},
      {WebXml(NodeXml("&#99999999999999999999;")),
       "not well-formed XML at line 1 (a character reference beyond U+10FFFF)"},
      {WebXml(NodeXml("&#;")), "not well-formed XML at line 1 (a broken character reference)"},
      {WebXml(NodeXml("&#x;")), "not well-formed XML at line 1 (a broken character reference)"},
      {WebXml(NodeXml("&#12a;")), "not well-formed XML at line 1 (a broken character reference)"},
      {WebXml(NodeXml("&#65")), "not well-formed XML at line 1 (a broken character reference)"},
      {WebXml(NodeXml("A & B")), "not well-formed XML at line 1 (an '&' that starts no reference)"},
      {WebXml(NodeXml("A&amp")), "not well-formed XML at line 1 (an '&' that starts no reference)"},
      {head + "<Other>a\r\nb\nc&x;</Other></Web>",
       "not well-formed XML at line 4 (an undefined entity)"},
      {head + "<Other/>\n<Other><![CDATA[&x;]]>\r&x;</Other></Web>",
       "not well-formed XML at line 4 (an undefined entity)"},
      {"<Web Height=\"1&x;\" Width=\"2\"/>", "not well-formed XML at line 1 (an undefined entity)"},
      {head + "<Other a='&#0;'/></Web>",
       "not well-formed XML at line 2 (a character reference to U+0000)"},
      {head + "<Other>\n<i>&bad;</i></Other></Web>",
       "not well-formed XML at line 3 (an undefined entity)"},
      // XML, but not a web.
      {"<web Height=\"1\" Width=\"2\"/>", "the root element is not Web (line 1)"},
      {"<Web Height=\"1\"/>", "the Web element does not carry two attributes (line 1)"},
      {"<Web/>", "the Web element does not carry two attributes (line 1)"},
      {WebXml(good + "\n<Node><Key>C</Key><X>0</X><Y>0</Y></Node>"),
       "a Node element has fewer than four child elements (line 2)"},
      {WebXml(good + "<Link><Nd1>A</Nd1>B</Link>"),
       "a Link element has fewer than two child elements (line 1)"},
      {"<Web Height=\"1,5\" Width=\"2\"/>",
       "the Height of the Web element is not a finite number (line 1)"},
      {"<Web Height=\"1\" Width=\"\"/>",
       "the Width of the Web element is not a finite number (line 1)"},
      {WebXml(good + NodeXml("C", "1", "abc")), "the X of a Node is not a finite number (line 1)"},
      {WebXml(good + "\n\n" + NodeXml("C", "1", "0", "")),
       "the Y of a Node is not a finite number (line 3)"},
      {WebXml(good + NodeXml("C", "inf")), "the Length of a Node is not a finite number (line 1)"},
      {WebXml(good + NodeXml("C", "nan")), "the Length of a Node is not a finite number (line 1)"},
      {WebXml(good + NodeXml("C", "1e39")), "the Length of a Node is not a finite number (line 1)"},
      {WebXml(good + NodeXml("C", "0x10")), "the Length of a Node is not a finite number (line 1)"},
  };
  for (const auto& c : cases) {
    const ReadOutcome r = Read(c.text);
    EXPECT_FALSE(r.Ok) << c.text;
    // The text is printed with its control bytes escaped, since many cases differ only in bytes
    // that would not show.
    EXPECT_EQ(r.Reason, "Cannot read plan.xml: " + c.reason) << ::testing::PrintToString(c.text);
    EXPECT_TRUE(r.Skipped.empty());
    // A refused file must leave no trace, neither entries nor a raised counter, even when the
    // fault comes after good nodes.
    EXPECT_EQ(web.NodeTable.Count(), 0u);
    EXPECT_EQ(web.LinkTable.Count(), 0u);
    EXPECT_EQ(web.NodeCounter, 0);
  }
}

// ---- encodings ----

std::string Utf16(const std::u16string& text, bool big, bool mark = true) {
  std::string out;
  // The joined string is a temporary that the range-for keeps alive for the whole loop.
  for (const char16_t c : (mark ? u"\uFEFF" : u"") + text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    // The mark U+FEFF comes out as FE FF in big-endian order and as FF FE in little-endian order.
    out += big ? hi : lo;
    out += big ? lo : hi;
  }
  return out;
}

// Puts the byte order mark first in every case and does not check the values, so surrogates and
// numbers beyond U+10FFFF can be written.
std::string Utf32(const std::u32string& text, bool big) {
  std::string out;
  for (const char32_t c : U"\uFEFF" + text) {
    // With k at 0 the shift is 24 for big-endian and 0 for little-endian. The little-endian mark
    // is therefore FF FE 00 00, whose first two bytes are also the UTF-16 mark, and the reader has
    // to tell them apart.
    for (int k = 0; k < 4; ++k) out += static_cast<char>(c >> (8 * (big ? 3 - k : k)) & 0xFF);
  }
  return out;
}

// The same web in every encoding the reader knows, with and without byte order marks.
TEST_F(FilesTest, FilesReadInTheirOwnEncoding) {
  const std::string keys = NodeXml("caf\xC3\xA9") + NodeXml("\xF0\x9D\x84\x9E\xE6\x97\xA5") +
                           LinkXml("caf\xC3\xA9", "\xF0\x9D\x84\x9E\xE6\x97\xA5");
  ASSERT_TRUE(Read(WebXml(keys)).Ok);
  // The web read from plain UTF-8 is the yardstick; each encoding below must write the same bytes.
  const std::string expected = Write();
  const std::u16string text16 =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Web Height=\"7410\" Width=\"8265\">"
      u"<Node><Key>caf\u00e9</Key><X>0</X><Y>0</Y><Length>1</Length></Node>"
      u"<Node><Key>\U0001D11E\u65e5</Key><X>0</X><Y>0</Y><Length>1</Length></Node>"
      u"<Link><Nd1>caf\u00e9</Nd1><Nd2>\U0001D11E\u65e5</Nd2></Link></Web>";
  const std::u32string text32 =
      U"<Web Height=\"7410\" Width=\"8265\">"
      U"<Node><Key>caf\u00e9</Key><X>0</X><Y>0</Y><Length>1</Length></Node>"
      U"<Node><Key>\U0001D11E\u65e5</Key><X>0</X><Y>0</Y><Length>1</Length></Node>"
      U"<Link><Nd1>caf\u00e9</Nd1><Nd2>\U0001D11E\u65e5</Nd2></Link></Web>";
  // For the case without a mark, searching for '<' from index 1 passes the declaration's own '<'
  // and finds the one of Web. That file has neither mark nor declaration, so only its zero bytes
  // give the encoding away.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + WebXml(keys)},
      {"UTF-16 LE", Utf16(text16, false)},
      {"UTF-16 BE", Utf16(text16, true)},
      {"UTF-16 LE without a mark", Utf16(text16.substr(text16.find(u'<', 1)), false, false)},
      {"UTF-32 LE", Utf32(text32, false)},
      {"UTF-32 BE", Utf32(text32, true)},
  };
  for (const auto& c : cases) {
    const ReadOutcome r = Read(c.bytes);
    ASSERT_TRUE(r.Ok) << c.what << ": " << r.Reason;
    EXPECT_EQ(Write(), expected) << c.what;
  }

  // Latin-1 when the declaration says so; otherwise the same bytes are not UTF-8.
  const std::string latin = WebXml(NodeXml("caf\xE9") + NodeXml("\xB5\xFF"));
  for (const char* declared : {"ISO-8859-1", "iso-8859-1", "latin1"}) {
    const ReadOutcome r =
        Read("<?xml version=\"1.0\" encoding=\"" + std::string(declared) + "\"?>\n" + latin);
    ASSERT_TRUE(r.Ok) << declared << ": " << r.Reason;
    // Keys come out in UTF-8 whatever the file used: the single byte E9 becomes C3 A9, and B5 FF
    // becomes C2 B5 C3 BF.
    EXPECT_EQ(NodeKeys(), (Strings{"caf\xC3\xA9", "\xC2\xB5\xC3\xBF"}));
  }
  // Without a declaration the bytes are taken as UTF-8, where E9 must be followed by continuation
  // bytes.
  EXPECT_EQ(Read(latin).Reason, "Cannot read plan.xml: the bytes at line 1 are not valid UTF-8");
}

// The names of Latin-1 and UTF-8 in the declaration, as the IANA registry gives them (and
// latin-1), in any case: the bytes C3 A9 are one character in UTF-8 (U+00E9) and two in
// Latin-1 (U+00C3 U+00A9).
TEST_F(FilesTest, TheDeclarationNamesTheEncodingByAnyOfItsNames) {
  const std::string latin1 = "caf\xC3\x83\xC2\xA9", utf8 = "caf\xC3\xA9";
  const struct {
    const char* declared;
    // Refers to one of the two strings above, which outlive the table.
    const std::string& key;
  } cases[] = {
      {"encoding=\"ISO_8859-1:1987\"", latin1},
      {"encoding=\"iso-ir-100\"", latin1},
      {"encoding=\"ISO_8859-1\"", latin1},
      {"encoding=\"ISO-8859-1\"", latin1},
      {"encoding=\"latin1\"", latin1},
      {"encoding=\"l1\"", latin1},
      {"encoding=\"IBM819\"", latin1},
      {"encoding=\"CP819\"", latin1},
      {"encoding=\"csISOLatin1\"", latin1},
      {"encoding=\"latin-1\"", latin1},
      {"encoding=\"LATIN-1\"", latin1},
      {"encoding='iso_8859-1:1987'", latin1},
      {"encoding = 'L1'", latin1},
      {"encoding=\"cp819\" standalone=\"yes\"", latin1},
      {"encoding=\"UTF-8\"", utf8},
      {"encoding=\"utf-8\"", utf8},
      {"encoding=\"csUTF8\"", utf8},
      {"encoding='CSUTF8'", utf8},
      {"", utf8},
  };
  for (const auto& c : cases) {
    // The key has the same bytes in every file and only the declaration changes, so a difference
    // in the result comes from the encoding chosen. The last case declares none and gets UTF-8.
    const ReadOutcome r =
        Read("<?xml version=\"1.0\" " + std::string(c.declared) + "?>\n" + WebXml(NodeXml(utf8)));
    ASSERT_TRUE(r.Ok) << c.declared << ": " << r.Reason;
    EXPECT_EQ(NodeKeys(), Strings{c.key}) << c.declared;
  }
}

TEST_F(FilesTest, FilesWithBytesTheirEncodingDoesNotAllowAreRefused) {
  const std::u16string head = u"<Web Height=\"1\" Width=\"2\">\n<Node><Key>";
  const std::u16string tail = u"</Key><X>0</X><Y>0</Y><Length>1</Length></Node></Web>";
  const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Web Height=\"1\" ";
  // The literal after the high surrogate is split because "\xD800b" would be read as one longer
  // hex number. The single "\n" byte leaves half a UTF-16 unit, and "ab" half a UTF-32 one. The
  // UTF-32 files also lack the two attributes, yet the encoding is what gets reported.
  const struct {
    const char* what;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"a high surrogate alone", Utf16(head + u"a\xD800" + u"b" + tail, false),
       "the bytes at line 2 are not valid UTF-16"},
      {"a low surrogate alone", Utf16(head + u"\xDC00" + tail, true),
       "the bytes at line 2 are not valid UTF-16"},
      {"a high surrogate at the end", Utf16(head + tail + u"\xD800", false),
       "the bytes at line 2 are not valid UTF-16"},
      {"an odd byte at the end", Utf16(head + tail, false) + "\n",
       "the bytes at line 2 are not valid UTF-16"},
      {"a NUL character", Utf16(head + std::u16string(1, u'\0') + tail, false),
       "not well-formed XML at line 2 (the character U+0000)"},
      {"a mismatched end tag", Utf16(u"<Web Height=\"1\" Width=\"2\">\n\n</Wex><Other/>", true),
       "not well-formed XML at line 3 (an end tag that does not match its start tag)"},
      {"a character beyond U+10FFFF", Utf32(U"<Web/>\n" + std::u32string(1, 0x110000), false),
       "the bytes at line 2 are not valid UTF-32"},
      {"a surrogate", Utf32(U"<Web/>" + std::u32string(1, 0xDFFF), true),
       "the bytes at line 1 are not valid UTF-32"},
      {"bytes left over", Utf32(U"<Web/>", false) + "ab",
       "the bytes at line 1 are not valid UTF-32"},
      {"a Latin-1 control character", latin + "Width=\"2\x01\"/>",
       "not well-formed XML at line 2 (the character U+0001)"},
  };
  for (const auto& c : cases) {
    const ReadOutcome r = Read(c.bytes);
    EXPECT_FALSE(r.Ok) << c.what;
    EXPECT_EQ(r.Reason, "Cannot read plan.xml: " + c.reason) << c.what;
    EXPECT_EQ(web.NodeTable.Count(), 0u);
  }
}

// ---- progress ----

// A reading told how far it has come, from a file on disk and from bytes in memory, in UTF-8
// and in UTF-16 (which is decoded first): a file with references, skipped entries and a loop,
// so that every phase runs.
TEST_F(FolderTest, ProgressHearsHowFarAReadingHasComeAndCanStopIt) {
  // Gives markup, not the key itself: for 3 it is "k&amp;3", which reads as "k&3". Every key thus
  // has a reference to expand.
  const auto key = [](int i) { return "k&amp;" + std::to_string(i); };
  std::string inner;
  for (int i = 0; i < 3000; ++i) inner += NodeXml(key(i), "2", std::to_string(500 * i));
  // A second node with a taken key, the first of the three skipped entries.
  inner += NodeXml(key(3));
  for (int i = 0; i + 1 < 3000; ++i) inner += LinkXml(key(i), key(i + 1));
  // The chain already leads from 10 up to 2000, so the first link would close a loop; the second
  // names a node that does not exist.
  inner += LinkXml(key(2000), key(10)) + LinkXml(key(5), "gone");
  const std::string utf8 = WebXml(inner);
  std::u16string text16;
  // Widening byte by byte is right only because the text is pure ASCII.
  for (const char c : utf8) text16 += static_cast<char16_t>(c);
  const fs::path plan = folder / "plan.xml";

  const ReadOutcome plain = Read(utf8);
  ASSERT_TRUE(plain.Ok);
  ASSERT_EQ(plain.Skipped.size(), 3u);
  const std::string expected = Write();

  for (const std::string& bytes : {utf8, Utf16(text16, false)}) {
    Put(plan, bytes);
    const std::function<ReadOutcome(const Progress&)> reads[] = {
        [&](const Progress& p) { return Read(bytes, p); },
        [&](const Progress& p) {
          // ReadWeb is called without the fixture's Read here, so the web of the reading before
          // has to be cleared by hand, and the counter with it.
          web.Clear();
          web.NodeCounter = 0;
          return ReadWeb(plan, ed, p);
        }};
    for (const auto& read : reads) {
      // Going on every time: the web that a reading without progress makes, told between 0
      // and 1, never backwards, a few hundred times at most.
      std::vector<double> told;
      ReadOutcome r = read([&](double done) {
        // Returning true lets the reading go on; the value is kept to check the whole sequence
        // afterwards.
        told.push_back(done);
        return true;
      });
      ASSERT_TRUE(r.Ok) << r.Reason;
      EXPECT_FALSE(r.Cancelled);
      EXPECT_EQ(Write(), expected);
      EXPECT_EQ(SkipTexts(r), SkipTexts(plain));
      // The file has about 6000 entries, so the upper bound shows that calls do not come once per
      // entry. The lower bound also keeps the smallest fraction used below, an eighth of the
      // calls, above zero.
      ASSERT_GE(told.size(), 50u);
      EXPECT_LE(told.size(), 300u);
      EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
      EXPECT_EQ(told.front(), 0);
      EXPECT_EQ(told.back(), 1);

      // Stopping at the k-th call, early, in every phase and at the very end: nothing is left.
      for (const std::size_t k :
           {std::size_t{1}, std::size_t{2}, told.size() / 8, told.size() / 4, told.size() / 2,
            told.size() * 3 / 4, told.size() - 1, told.size()}) {
        std::size_t calls = 0;
        // Answers false for the first time at call number k. With k at 1 the very first call stops
        // the reading, and with k at told.size() the call that reports 1 still does.
        r = read([&](double) { return ++calls < k; });
        EXPECT_FALSE(r.Ok) << k;
        EXPECT_TRUE(r.Cancelled) << k;
        // A cancelled reading is no failure to explain: the flag tells it apart and the reason
        // stays empty.
        EXPECT_EQ(r.Reason, "") << k;
        EXPECT_TRUE(r.Skipped.empty()) << k;
        // No further call may come after the one that answered false.
        EXPECT_EQ(calls, k);
        EXPECT_EQ(web.NodeTable.Count(), 0u) << k;
        EXPECT_EQ(web.LinkTable.Count(), 0u) << k;
        EXPECT_EQ(web.NodeCounter, 0) << k;
      }
    }
  }
}

// ---- files that are not read ----

// Room of the size given that reads as zeros and takes no memory until written.
struct Zeros {
  explicit Zeros(std::size_t size) : size(size) {
    // Pages that were never written read as zeros, and MAP_NORESERVE asks for no swap space to be
    // set aside, so half a gigabyte costs little. On failure the pointer is MAP_FAILED, not null,
    // and each user has to check it before taking a View.
    at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~Zeros() {
    if (at != MAP_FAILED) ::munmap(at, size);
  }
  // The view points into the mapping and is valid only as long as this object lives.
  std::string_view View() const { return {static_cast<const char*>(at), size}; }
  std::size_t size;
  void* at;
};

TEST_F(FilesTest, FilesLargerThan512MBAreRefusedBeforeTheyAreRead) {
  // 512 times 2 to the 20th is 536870912 bytes; that size is still read, and one byte more is
  // refused.
  constexpr std::size_t kLimit = std::size_t{512} << 20;
  // Exactly the limit is read, and refused for what it holds.
  const Zeros limit(kLimit);
  ASSERT_NE(limit.at, MAP_FAILED);
  // The complaint about the NUL byte proves that the contents were looked at, so the size itself
  // was accepted.
  EXPECT_EQ(Read(limit.View()).Reason,
            "Cannot read plan.xml: not well-formed XML at line 1 (a NUL byte)");
  const Zeros over(kLimit + 1);
  ASSERT_NE(over.at, MAP_FAILED);
  EXPECT_EQ(Read(over.View()).Reason, "Cannot read plan.xml: the file is larger than 512 MB");

  // A file that size, which holds no data on disk.
  char folder[] = "/tmp/tarnel-large-XXXXXX";
  // mkdtemp writes the final name over the X's, which is why the template is a local array and not
  // a constant.
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/plan.xml";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Extending the new file this way leaves a hole instead of data on file systems that support it,
  // so the test need not write 512 MB.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kLimit + 1)), 0);
  ::close(fd);
  const ReadOutcome r = ReadWeb(path, ed);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Reason, "Cannot read plan.xml: the file is larger than 512 MB");
  ::unlink(path.c_str());
  ::rmdir(folder);
}

TEST_F(FilesTest, FilesThatCannotBeOpenedAreRefused) {
  // The folder's own last name is "data", as the message expected for reading it as a file shows.
  const std::string folder = TARNEL_TEST_DATA;
  std::string pipeFolder = "/tmp/tarnel-pipe-XXXXXX";
  ASSERT_NE(::mkdtemp(pipeFolder.data()), nullptr);
  const std::string pipe = pipeFolder + "/pipe.xml";
  // Nobody opens this pipe for writing, so a plain open for reading would block and hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  // Messages name only the last part of the path, followed by the system's text for the error or
  // the reader's own. The third path uses a header file as if it were a folder, which the system
  // reports as "Not a directory".
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {folder + "/no such file.xml", "Cannot read no such file.xml: No such file or directory"},
      {folder, "Cannot read data: Is a directory"},
      {folder + "/../files/FilesFixture.h/plan.xml", "Cannot read plan.xml: Not a directory"},
      // Waits for ever for a writer, as a device may be read for ever.
      {pipe, "Cannot read pipe.xml: Not a regular file"},
      {"/dev/zero", "Cannot read zero: Not a regular file"},
  };
  for (const auto& c : cases) {
    const ReadOutcome r = ReadWeb(c.path, ed);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Reason, c.text);
  }
  ::unlink(pipe.c_str());
  ::rmdir(pipeFolder.c_str());
}

// ---- the loop test against AddLink one link at a time ----

// Reads random files full of loops, reverse and duplicate links (keys with "-" make link keys
// collide) and compares with a web built through AddLink, link by link, in file order.
TEST_F(FilesTest, LoopFilesKeepExactlyTheLinksAddLinkKeeps) {
  // Keys with dashes make different pairs share a link key: "a" to "b-c" and "a-b" to "c" both
  // give "a-b-c".
  const Strings keys = {"a", "b", "c", "a-b", "b-c", "d", "e", "f"};
  // With a fixed seed, and plain remainders instead of distributions, the same files come up on
  // every run.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int linkCount = static_cast<int>(random() % 24);
    std::string inner;
    for (const std::string& k : keys) inner += NodeXml(k, std::to_string(random() % 5));
    KeyPairs links;
    for (int i = 0; i < linkCount; ++i) {
      // About one link in 30 starts at "zz", which no node has, to mix missing ends with loops and
      // duplicates.
      const std::string a = random() % 30 ? keys[random() % keys.size()] : "zz";
      const std::string b = keys[random() % keys.size()];
      links.emplace_back(a, b);
      inner += LinkXml(a, b);
    }

    Web refWeb;
    Editor ref(refWeb);
    // The arguments are X, Y, key and length, in another order than for NodeXml.
    for (const std::string& k : keys) ref.InsertNode(0, 0, k, 0);
    // Lengths are not compared in this test, so a constant 0 does for the reference links,
    // although the nodes in the file have lengths from 0 to 4.
    const Strings expected = AddLinksOneByOne(ref, refWeb, links, [](const Node&) { return 0; });

    const ReadOutcome r = Read(WebXml(inner));
    ASSERT_TRUE(r.Ok);
    // The order counts as well as the set: links must stand in the table as adding them one by one
    // leaves them.
    ASSERT_EQ(LinkKeys(), KeysOf(refWeb.LinkTable)) << inner;
    ASSERT_EQ(SkipTexts(r), expected) << inner;
    for (const std::string& k : keys) {
      const NodePtr n = N(k);
      const NodePtr m = refWeb.NodeTable.Item(k);
      ASSERT_EQ(KeysOf(n->Links), KeysOf(m->Links)) << inner;
      ASSERT_EQ(n->Initiator, m->Initiator) << k << inner;
      // Comparing the flags shows that a refused link has not changed the nodes at its ends.
      ASSERT_EQ(n->Terminator, m->Terminator) << k << inner;
    }
    refWeb.Clear();
  }
}

// A large file, compared with a web built through InsertNode and AddLink one entry at a time: a
// loop-free file, one with loops, and one whose keys hold '-' (so that link keys of different
// pairs can agree), each with bad entries spread over it.
TEST_F(FilesTest, LargeFilesReadAsTheEditorBuildsThemEntryByEntry) {
  const struct {
    const char* name;
    bool loops;
    bool dashes;
  } cases[] = {{"loop-free", false, false}, {"loops", true, false}, {"dashes", true, true}};
  for (const auto& c : cases) {
    std::mt19937 random(11);
    constexpr int kNodes = 6000;
    constexpr int kGroup = 8;  // links stay inside groups, so the editor's loop test is cheap
    auto keyOf = [&](int n) {
      // For n = 5 the key is "5-6" and not "6"; other nodes have their number plus one.
      if (c.dashes && n % 97 == 5) return std::to_string(n) + "-" + std::to_string(n + 1);
      return std::to_string(n + 1);
    };
    struct Entry {
      std::string key;
      float length;
      float x;
      float y;
    };
    std::vector<Entry> nodes;
    for (int n = 0; n < kNodes; ++n) {
      // Nodes lie in rows of 100, spaced 500 apart: n = 250 gets X 25000 and Y 1000. Lengths run
      // from 1 to 9.
      nodes.push_back({keyOf(n), static_cast<float>(random() % 9 + 1),
                       static_cast<float>(n % 100 * 500), static_cast<float>(n / 100 * 500)});
      if (n == 1500) nodes.push_back({keyOf(3), 2, 0, 0});  // a key taken
      if (n == 3100) nodes.push_back({"Fn", 1, 0, 0});
    }
    KeyPairs links;
    for (int n = 0; n < kNodes; ++n) {
      for (int k = 1; k <= 2; ++k) {
        // Keeps both ends in one group of eight: n = 6 is linked to 7 but not to 8, and n = 7 gets
        // no forward link.
        if (n % kGroup + k >= kGroup) continue;
        links.emplace_back(keyOf(n), keyOf(n + k));
        // c.loops is tested first, so in the case without it no random number is drawn here. After
        // the shuffle a backward link may come before the forward ones, and then it is a forward
        // link that gets refused.
        if (c.loops && random() % 40 == 0) links.emplace_back(keyOf(n + k), keyOf(n));
        if (random() % 500 == 0) links.emplace_back(keyOf(n), keyOf(n) + "x");
        if (random() % 500 == 0) links.emplace_back(keyOf(n + k), keyOf(n));  // a reverse
        if (random() % 500 == 0) links.emplace_back(keyOf(n), keyOf(n + k));  // twice
      }
      if (c.dashes && n % 97 == 5) links.emplace_back(std::to_string(n), std::to_string(n + 1));
    }
    // The order that std::shuffle gives for a seed may differ between standard libraries. That
    // does no harm, as the file and the reference both use the list after shuffling.
    std::shuffle(links.begin(), links.end(), random);

    std::string inner;
    for (const Entry& e : nodes) {
      inner += NodeXml(e.key, FormatNumber(e.length), FormatNumber(e.x), FormatNumber(e.y));
    }
    for (const auto& [a, b] : links) inner += LinkXml(a, b);

    Web refWeb;
    Editor ref(refWeb);
    Strings expected;
    for (const Entry& e : nodes) {
      // A refused node gives back its message; an accepted one gives back nothing and adds no
      // text.
      if (const auto no = ref.InsertNode(e.x, e.y, e.key, e.length)) expected.push_back(no->Text);
    }
    // The lengths go through the same rounding the reader is to use, so they can be compared link
    // by link below.
    const Strings linkMessages = AddLinksOneByOne(
        ref, refWeb, links, [](const Node& from) { return LinkLengthOf(from.Length); });
    // Link messages follow all node messages, the order in which a reading lists its skipped
    // entries.
    expected.insert(expected.end(), linkMessages.begin(), linkMessages.end());

    const ReadOutcome r = Read(WebXml(inner));
    ASSERT_TRUE(r.Ok) << c.name;
    EXPECT_EQ(SkipTexts(r), expected) << c.name;
    ASSERT_EQ(NodeKeys(), KeysOf(refWeb.NodeTable)) << c.name;
    ASSERT_EQ(LinkKeys(), KeysOf(refWeb.LinkTable)) << c.name;
    // The last node has the key "6000", the highest number in the file. The keys with a dash, the
    // repeated key and "Fn" do not raise the counter.
    EXPECT_EQ(web.NodeCounter, kNodes) << c.name;
    for (const NodePtr& m : refWeb.NodeTable.Items()) {
      const NodePtr n = N(m->Key);
      ASSERT_EQ(KeysOf(n->Links), KeysOf(m->Links)) << c.name << " " << m->Key;
      ASSERT_EQ(n->Initiator, m->Initiator) << c.name << " " << m->Key;
      ASSERT_EQ(n->Terminator, m->Terminator) << c.name << " " << m->Key;
      ASSERT_EQ(n->X, m->X) << c.name << " " << m->Key;
      n->Links.ForEach([&](const LinkPtr& l) {
        // The link is certain to be found in the reference node, because the two lists of keys
        // were just asserted equal.
        EXPECT_EQ(l->Length, m->Links.Item(l->Key)->Length);
        // These compare pointers: a link must refer to the very nodes in the table, not to others
        // with equal keys.
        EXPECT_EQ(l->Nd1, n);
        EXPECT_EQ(l->Nd2, N(l->Nd2->Key));
      });
    }
    refWeb.Clear();
  }
}

}  // namespace
}  // namespace tarnel::test
