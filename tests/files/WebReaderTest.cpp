#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FilesFixture.h"
#include "model/Numbers.h"

namespace tarnel::test {
namespace {

using Strings = std::vector<std::string>;

std::string NodeXml(const std::string& key, const std::string& length = "1",
                    const std::string& x = "0", const std::string& y = "0") {
  return "<Node><Key>" + key + "</Key><X>" + x + "</X><Y>" + y + "</Y><Length>" + length +
         "</Length></Node>";
}
std::string LinkXml(const std::string& from, const std::string& to) {
  return "<Link><Nd1>" + from + "</Nd1><Nd2>" + to + "</Nd2></Link>";
}
std::string WebXml(const std::string& inner) {
  return "<Web Height=\"7410\" Width=\"8265\">" + inner + "</Web>";
}

using KeyPairs = std::vector<std::pair<std::string, std::string>>;

// The links added one at a time, as a file's links would be taken one by one: a link that
// names a missing key gets the reader's message, the others go through AddLink with the
// length lengthOf(From node) gives.
template <typename LengthOf>
void AddLinksOneByOne(Editor& ed, const Web& web, Prompts& prompts, const KeyPairs& links,
                      LengthOf lengthOf) {
  for (const auto& [a, b] : links) {
    const NodePtr t1 = web.NodeTable.Item(a);
    const NodePtr t2 = web.NodeTable.Item(b);
    if (!t1 || !t2) {
      ShowError(prompts, "The Link ' " + a + "-" + b + " ' names a node that is not in the file");
    } else {
      ed.AddLink(t1, t2, lengthOf(*t1));
    }
  }
}

// ---- round trips ----

TEST_F(FilesTest, RoundTripGivesTheSameBytesAndTheSameWeb) {
  Task("1", 2.5f, 500, 1000);
  Task(" ", 0.1f, -500, 32500);          // a key of one blank
  Task("a<&>\"'\tb\r\nc", 1e-7f, 0, 0);  // markup, tab and line end in a key
  Task("St2", 1234567, 1.5f, -0.25f);
  Task("", 3.5f, 7, 8);  // the empty key
  Join("1", " ");
  Join(" ", "a<&>\"'\tb\r\nc");
  Join("1", "St2");
  Join("", "1");
  ed.AddDummyNodes();  // "St", "Fn" and their links are left out of the file
  const std::string bytes = Write(7410.5f, 8265);

  const ReadResult r = Read(bytes);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Height, 7410.5f);
  EXPECT_EQ(r.Width, 8265);
  EXPECT_EQ(prompts.Texts(), Strings{});
  EXPECT_EQ(NodeKeys(), (Strings{"1", " ", "a<&>\"'\tb\r\nc", "St2", ""}));
  EXPECT_EQ(LinkKeys(), (Strings{"1- ", " -a<&>\"'\tb\r\nc", "1-St2", "-1"}));
  const NodePtr one = web.NodeTable.Item("1");
  EXPECT_EQ(KeysOf(one->Links), (Strings{"1- ", "1-St2"}));
  EXPECT_EQ(one->X, 500);
  EXPECT_EQ(one->Y, 1000);
  EXPECT_EQ(one->Length, 2.5f);
  EXPECT_EQ(web.NodeTable.Item(" ")->Length, 0.1f);
  EXPECT_EQ(web.NodeTable.Item("a<&>\"'\tb\r\nc")->Length, 1e-7f);
  EXPECT_TRUE(state.DirtyWeb);
  EXPECT_EQ(Write(7410.5f, 8265), bytes);
}

TEST_F(FilesTest, DeclarationIndentationAndCommentsReadTheSame) {
  const std::string plain = WebXml(NodeXml("A", "2") + NodeXml("B") + LinkXml("A", "B"));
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
  const std::string once = Write();
  ASSERT_TRUE(Read(dressed).Ok);
  EXPECT_EQ(prompts.Texts(), Strings{});
  EXPECT_EQ(Write(), once);
  EXPECT_EQ(once, plain);
}

// ---- the reading rules ----

TEST_F(FilesTest, NodeCounterIsRaisedByNumericKeys) {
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
  };
  for (const auto& c : cases) {
    std::string inner;
    for (const std::string& k : c.keys) inner += NodeXml(k);
    ASSERT_TRUE(Read(WebXml(inner)).Ok);
    EXPECT_EQ(web.NodeCounter, c.counter) << ::testing::PrintToString(c.keys);
  }
}

TEST_F(FilesTest, LinkLengthsAreTheFromNodesLengthRoundedHalfToEven) {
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
    ASSERT_TRUE(Read(WebXml(NodeXml("A", c.length) + NodeXml("B") + NodeXml("C") +
                            LinkXml("A", "B") + LinkXml("A", "C")))
                    .Ok);
    ASSERT_EQ(LinkKeys(), (Strings{"A-B", "A-C"}));
    for (const LinkPtr& l : web.LinkTable.Items()) EXPECT_EQ(l->Length, c.expected) << c.length;
  }
}

// Numbers read exactly as ParseNumber reads them, whole numbers included: the sign of a zero,
// digits beyond a float's precision, leading zeros and signs, blanks, and texts that are not
// numbers at all.
TEST_F(FilesTest, NumbersReadAsTheNumberRuleParsesThem) {
  for (const char* text :
       {"0",          "-0",       "+0",        "+12", "-007", "999999999", "-999999999",
        "1000000000", "16777217", "123456789", " 5",  "5 ",   "1.5",       "-2e3",
        "-",          "+",        "",          "1-2", "12a",  "٣"}) {
    const std::optional<float> expected = ParseNumber(text);
    const ReadResult r = Read(WebXml(NodeXml("A", "1", text)));
    ASSERT_EQ(r.Ok, expected.has_value()) << '"' << text << '"';
    if (!expected) continue;
    const float x = web.NodeTable.Item("A")->X;
    EXPECT_EQ(x, *expected) << text;
    EXPECT_EQ(std::signbit(x), std::signbit(*expected)) << text;
  }
}

TEST_F(FilesTest, ReadsByPosition) {
  // Width before Height: the first attribute is the height all the same.
  ReadResult r = Read("<Web Width=\"100\" Height=\"200\"/>");
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Height, 100);
  EXPECT_EQ(r.Width, 200);

  // Children by position, whatever their names; a fifth child and text between are ignored.
  r =
      Read(WebXml("<Node><X>K</X>text<Key>5</Key><Y>6</Y><A>7</A><Length>9</Length></Node>"
                  "<Node><a>L</a><b>0</b><c>0</c><d>1</d></Node>"
                  "<Link><Nd2>K</Nd2><Nd1>L</Nd1></Link>"));
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(NodeKeys(), (Strings{"K", "L"}));
  const NodePtr k = web.NodeTable.Item("K");
  EXPECT_EQ(k->X, 5);
  EXPECT_EQ(k->Y, 6);
  EXPECT_EQ(k->Length, 7);
  EXPECT_EQ(LinkKeys(), Strings{"K-L"});
}

TEST_F(FilesTest, TextsMadeOfSeveralPiecesReadInDocumentOrder) {
  // Plain text, CDATA and the texts of nested elements join in the order they stand.
  const ReadResult r =
      Read(WebXml("<Node><Key>a<![CDATA[b]]>c<i>d<i>e</i></i>f</Key><X>1<i/>2</X><Y><i>3</i></Y>"
                  "<Length><![CDATA[4]]>5</Length></Node>"
                  "<Node><Key>g</Key><X>0</X><Y>0</Y><Length>1</Length></Node>"
                  "<Link><Nd1>a<i>bcdef</i></Nd1><Nd2><i>g</i></Nd2></Link>"));
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(prompts.Texts(), Strings{});
  EXPECT_EQ(NodeKeys(), (Strings{"abcdef", "g"}));
  const NodePtr n = web.NodeTable.Item("abcdef");
  EXPECT_EQ(n->X, 12);
  EXPECT_EQ(n->Y, 3);
  EXPECT_EQ(n->Length, 45);
  EXPECT_EQ(LinkKeys(), Strings{"abcdef-g"});
}

TEST_F(FilesTest, OtherRootChildrenAreIgnoredWhereverTheyStand) {
  ASSERT_TRUE(
      Read(WebXml("<Other/>" + LinkXml("A", "B") + NodeXml("A") + "<Group>" + NodeXml("C") +
                  LinkXml("B", "C") + "</Group>" + NodeXml("B") + "<node><Key>D</Key></node>"))
          .Ok);
  EXPECT_EQ(NodeKeys(), (Strings{"A", "B"}));
  EXPECT_EQ(LinkKeys(), Strings{"A-B"});  // links are made after every node
  EXPECT_EQ(prompts.Texts(), Strings{});
}

TEST_F(FilesTest, BadEntriesAreSkippedWithTheirMessages) {
  ASSERT_TRUE(Read(WebXml(NodeXml("A", "1", "500") + NodeXml("A", "2", "1000") + NodeXml("St") +
                          NodeXml("Fn") + NodeXml("B") + NodeXml("C") + LinkXml("St", "A") +
                          LinkXml("A", "B") + LinkXml("B", "Fn")))
                  .Ok);
  EXPECT_EQ(NodeKeys(), (Strings{"A", "B", "C"}));
  EXPECT_EQ(web.NodeTable.Item("A")->X, 500);  // the first of a key stays
  EXPECT_EQ(LinkKeys(), Strings{"A-B"});
  EXPECT_EQ(prompts.Texts(), (Strings{"The Node ' A ' already exists", "The Key ' St ' is reserved",
                                      "The Key ' Fn ' is reserved",
                                      "The Link ' St-A ' names a node that is not in the file",
                                      "The Link ' B-Fn ' names a node that is not in the file"}));
  for (const auto& m : prompts.Messages) EXPECT_EQ(m.icon, Icon::Critical);

  // The links AddLink refuses, with its messages and titles; reading goes on after each.
  ASSERT_TRUE(Read(WebXml(NodeXml("A") + NodeXml("B") + NodeXml("C") + LinkXml("A", "B") +
                          LinkXml("B", "A") + LinkXml("A", "B") + LinkXml("B", "C") +
                          LinkXml("C", "A") + LinkXml("C", "C") + LinkXml("A", "C")))
                  .Ok);
  EXPECT_EQ(LinkKeys(), (Strings{"A-B", "B-C", "A-C"}));
  EXPECT_EQ(prompts.Texts(),
            (Strings{"The Reverse Link ' A - B ' already exists", "The Link ' A-B ' already exists",
                     "The Link ' C-A ' would make a loop", "The Link ' C-C ' would make a loop"}));
  EXPECT_EQ(prompts.Messages[0].Title, "Ignoring Duplicate Link");
  EXPECT_EQ(prompts.Messages[2].Title, "Ignoring Looping Link");
  EXPECT_FALSE(web.NodeTable.Item("A")->Terminator);
  EXPECT_FALSE(web.NodeTable.Item("C")->Initiator);
  EXPECT_TRUE(web.NodeTable.Item("A")->Initiator);
  EXPECT_TRUE(web.NodeTable.Item("C")->Terminator);
}

TEST_F(FilesTest, AtMostFiveSkipMessagesThenOneThatCountsTheRest) {
  const struct {
    int bad;
    Strings tail;  // after the five (or fewer) skip messages
  } cases[] = {
      {4, {}},
      {5, {}},
      {6, {"1 more entry of the file was skipped"}},
      {3000, {"2995 more entries of the file were skipped"}},
  };
  for (const auto& c : cases) {
    std::string inner = NodeXml("A");
    for (int i = 0; i < c.bad; ++i) inner += LinkXml("A", "x" + std::to_string(i));
    ASSERT_TRUE(Read(WebXml(inner)).Ok);
    const std::size_t shown = std::min(c.bad, 5);
    ASSERT_EQ(prompts.Messages.size(), shown + c.tail.size()) << c.bad;
    EXPECT_EQ(prompts.Texts()[shown - 1], "The Link ' A-x" + std::to_string(shown - 1) +
                                              " ' names a node that is not in the file");
    if (!c.tail.empty()) {
      EXPECT_EQ(prompts.Texts().back(), c.tail[0]);
      EXPECT_EQ(prompts.Messages.back().icon, Icon::Critical);
    }
  }
}

// ---- refused files ----

TEST_F(FilesTest, BrokenFilesAreRefusedWholeAndLeaveTheWebEmpty) {
  const std::string good = NodeXml("A") + NodeXml("B") + LinkXml("A", "B");
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"", "not well-formed XML at line 1 (No document element found)"},
      {WebXml(good).substr(0, 120), "not well-formed XML at line 1 (Start-end tags mismatch)"},
      {"<Web Height=\"1\" Width=\"2\">\n" + good,
       "not well-formed XML at line 2 (Start-end tags mismatch)"},
      {WebXml(good) + std::string("\0", 1), "not well-formed XML at line 1 (a NUL byte)"},
      {"<Web Height=\"1\" Width=\"2\">\n<Node><Key>A" + std::string("\0", 1) + "</Key>",
       "not well-formed XML at line 2 (a NUL byte)"},
      {"<!DOCTYPE Web>\n" + WebXml(good), "document type declarations are not accepted (line 1)"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE Web [\n<!ENTITY k \"A\">\n]>\n" + WebXml(NodeXml("&k;")),
       "document type declarations are not accepted (line 2)"},
      {WebXml("<!ENTITY k \"A\">"), "not well-formed XML at line 1 (Could not determine tag type)"},
      {WebXml(good) + "\n<Web Height=\"1\" Width=\"2\"/>",
       "not well-formed XML at line 2 (a second root element)"},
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
    const ReadResult r = Read(c.text);
    EXPECT_FALSE(r.Ok) << c.text;
    EXPECT_EQ(prompts.Texts(), Strings{"Cannot read plan.xml: " + c.reason}) << c.text;
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].icon, Icon::Critical);
    EXPECT_EQ(prompts.Messages[0].Title, "");
    EXPECT_EQ(web.NodeTable.Count(), 0u);
    EXPECT_EQ(web.LinkTable.Count(), 0u);
    EXPECT_EQ(web.NodeCounter, 0);
  }
}

TEST_F(FilesTest, FilesThatCannotBeOpenedAreRefused) {
  const std::string folder = TARNEL_TEST_DATA;
  std::string pipeFolder = "/tmp/tarnel-pipe-XXXXXX";
  ASSERT_NE(::mkdtemp(pipeFolder.data()), nullptr);
  const std::string pipe = pipeFolder + "/pipe.xml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {folder + "/no such file.xml", "Cannot read no such file.xml: No such file or directory"},
      {folder, "Cannot read data: Is a directory"},
      {folder + "/../files/FilesFixture.h/plan.xml", "Cannot read plan.xml: Not a directory"},
      // Waits for ever for a writer, as a device may be read for ever.
      {pipe, "Cannot read pipe.xml: Not a regular file"},
  };
  for (const auto& c : cases) {
    prompts.Forget();
    EXPECT_FALSE(ReadWeb(c.path, ed).Ok);
    EXPECT_EQ(prompts.Texts(), Strings{c.text});
  }
  ::unlink(pipe.c_str());
  ::rmdir(pipeFolder.c_str());
}

// ---- the loop test against AddLink one link at a time ----

// Reads random files full of loops, reverse and duplicate links (keys with "-" make link keys
// collide) and compares with a web built through AddLink, link by link, in file order.
TEST_F(FilesTest, LoopFilesKeepExactlyTheLinksAddLinkKeeps) {
  const Strings keys = {"a", "b", "c", "a-b", "b-c", "d", "e", "f"};
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int linkCount = static_cast<int>(random() % 24);
    Strings pairs;
    std::string inner;
    for (const std::string& k : keys) inner += NodeXml(k, std::to_string(random() % 5));
    KeyPairs links;
    for (int i = 0; i < linkCount; ++i) {
      const std::string a = random() % 30 ? keys[random() % keys.size()] : "zz";
      const std::string b = keys[random() % keys.size()];
      links.emplace_back(a, b);
      inner += LinkXml(a, b);
    }

    Web refWeb;
    WindowState refState;
    FakePrompts refPrompts;
    Editor ref(refWeb, refState, refPrompts, frame);
    for (const std::string& k : keys) ref.InsertNode(0, 0, k, 0);
    refPrompts.Forget();
    AddLinksOneByOne(ref, refWeb, refPrompts, links, [](const Node&) { return 0; });
    Strings expected = refPrompts.Texts();
    if (expected.size() > 5) {
      const std::size_t more = expected.size() - 5;
      expected.resize(5);
      expected.push_back(more == 1
                             ? "1 more entry of the file was skipped"
                             : std::to_string(more) + " more entries of the file were skipped");
    }

    ASSERT_TRUE(Read(WebXml(inner)).Ok);
    ASSERT_EQ(LinkKeys(), KeysOf(refWeb.LinkTable)) << inner;
    ASSERT_EQ(prompts.Texts(), expected) << inner;
    for (const std::string& k : keys) {
      const NodePtr n = web.NodeTable.Item(k);
      const NodePtr m = refWeb.NodeTable.Item(k);
      ASSERT_EQ(KeysOf(n->Links), KeysOf(m->Links)) << inner;
      ASSERT_EQ(n->Initiator, m->Initiator) << k << inner;
      ASSERT_EQ(n->Terminator, m->Terminator) << k << inner;
    }
    refWeb.Clear();
  }
}

// ---- large files ----

// A large file is checked and filed in parts side by side; the web, its orders, the messages
// and NodeCounter must not show it. Each case is compared with a web built through InsertNode
// and AddLink one entry at a time: a loop-free file, one with loops, and one whose keys hold
// '-' (so that link keys of different pairs can agree), each with bad entries spread over it.
TEST_F(FilesTest, LargeFilesReadAsTheEditorBuildsThemEntryByEntry) {
  const struct {
    const char* name;
    bool loops;
    bool dashes;
  } cases[] = {{"loop-free", false, false}, {"loops", true, false}, {"dashes", false, true}};
  for (const auto& c : cases) {
    std::mt19937 random(11);
    constexpr int kNodes = 6000;
    constexpr int kGroup = 8;  // links stay inside groups, so the editor's loop test is cheap
    auto keyOf = [&](int n) {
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
      nodes.push_back({keyOf(n), static_cast<float>(random() % 9 + 1),
                       static_cast<float>(n % 100 * 500), static_cast<float>(n / 100 * 500)});
      if (n == 1500) nodes.push_back({keyOf(3), 2, 0, 0});  // a key taken
      if (n == 3100) nodes.push_back({"Fn", 1, 0, 0});
    }
    KeyPairs links;
    for (int n = 0; n < kNodes; ++n) {
      for (int k = 1; k <= 2; ++k) {
        if (n % kGroup + k >= kGroup) continue;
        links.emplace_back(keyOf(n), keyOf(n + k));
        if (c.loops && random() % 40 == 0) links.emplace_back(keyOf(n + k), keyOf(n));
        if (random() % 500 == 0) links.emplace_back(keyOf(n), keyOf(n) + "x");
        if (random() % 500 == 0) links.emplace_back(keyOf(n + k), keyOf(n));  // a reverse
        if (random() % 500 == 0) links.emplace_back(keyOf(n), keyOf(n + k));  // twice
      }
      if (c.dashes && n % 97 == 5) links.emplace_back(std::to_string(n), std::to_string(n + 1));
    }
    std::shuffle(links.begin(), links.end(), random);

    std::string inner;
    for (const Entry& e : nodes) {
      inner += NodeXml(e.key, FormatNumber(e.length), FormatNumber(e.x), FormatNumber(e.y));
    }
    for (const auto& [a, b] : links) inner += LinkXml(a, b);

    Web refWeb;
    WindowState refState;
    FakePrompts refPrompts;
    Editor ref(refWeb, refState, refPrompts, frame);
    for (const Entry& e : nodes) ref.InsertNode(e.x, e.y, e.key, e.length);
    AddLinksOneByOne(ref, refWeb, refPrompts, links,
                     [](const Node& from) { return *ToInt32(from.Length); });
    Strings expected = refPrompts.Texts();
    ASSERT_GT(expected.size(), 5u) << c.name;
    const std::size_t more = expected.size() - 5;
    expected.resize(5);
    expected.push_back(std::to_string(more) + " more entries of the file were skipped");

    ASSERT_TRUE(Read(WebXml(inner)).Ok) << c.name;
    EXPECT_EQ(prompts.Texts(), expected) << c.name;
    ASSERT_EQ(NodeKeys(), KeysOf(refWeb.NodeTable)) << c.name;
    ASSERT_EQ(LinkKeys(), KeysOf(refWeb.LinkTable)) << c.name;
    EXPECT_EQ(web.NodeCounter, kNodes) << c.name;
    EXPECT_TRUE(web.WebModified) << c.name;
    for (const NodePtr& m : refWeb.NodeTable.Items()) {
      const NodePtr n = web.NodeTable.Item(m->Key);
      ASSERT_EQ(KeysOf(n->Links), KeysOf(m->Links)) << c.name << " " << m->Key;
      ASSERT_EQ(n->Initiator, m->Initiator) << c.name << " " << m->Key;
      ASSERT_EQ(n->Terminator, m->Terminator) << c.name << " " << m->Key;
      ASSERT_EQ(n->X, m->X) << c.name << " " << m->Key;
      n->Links.ForEach([&](const LinkPtr& l) {
        EXPECT_EQ(l->Length, m->Links.Item(l->Key)->Length);
        EXPECT_EQ(l->Nd1, n);
        EXPECT_EQ(l->Nd2, web.NodeTable.Item(l->Nd2->Key));
      });
    }
    refWeb.Clear();
  }
}

// The first fault of a large file is the one reported, wherever the parts are cut, and the
// web stays empty.
TEST_F(FilesTest, LargeBrokenFilesGiveTheirFirstFault) {
  std::string inner;
  for (int n = 0; n < 20000; ++n) {
    if (n == 12000) inner.append(1, '\n').append(NodeXml("bad", "1", "0", "y"));
    if (n == 15000) inner += "<Node><Key>short</Key></Node>";
    inner += NodeXml(std::to_string(n + 1)) + LinkXml(std::to_string(n), std::to_string(n + 1));
  }
  const ReadResult r = Read(WebXml(inner));
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(prompts.Texts(),
            Strings{"Cannot read plan.xml: the Y of a Node is not a finite number (line 2)"});
  EXPECT_EQ(web.NodeTable.Count(), 0u);
  EXPECT_EQ(web.LinkTable.Count(), 0u);
  EXPECT_EQ(web.NodeCounter, 0);
}

}  // namespace
}  // namespace tarnel::test
