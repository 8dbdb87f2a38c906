/*
 * Checks where a web file is cut and that reading it in pieces leaves the same result as reading
 * it whole. The cut tests call FindWebCuts on small strings and look at the offsets it returns.
 * The reading tests build file text, run it through ReadWith once whole and then under several
 * plans, and compare the lines Outcome makes of each web, window state and prompts. Readings share
 * no state, since each gets a web and editor of its own. Broken files go the same way, so a
 * refusal has to match in its messages too.
 */
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/WebReaderPieces.h"
#include "model/Editor.h"
#include "model/Numbers.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"

namespace tarnel::test {
namespace {

using Strings = std::vector<std::string>;

// ---- where a file is cut ----

std::string Node(const std::string& key) {
  // The key goes in unescaped, so a caller must not pass one with '<' or '&' unless it wants
  // broken markup. Position and length are the same for all, which is enough where only the key or
  // the end tag matters.
  return "<Node><Key>" + key + "</Key><X>0</X><Y>0</Y><Length>1</Length></Node>";
}
std::string Link(const std::string& a, const std::string& b) {
  return "<Link><Nd1>" + a + "</Nd1><Nd2>" + b + "</Nd2></Link>";
}

// The heads hold a '>', a "/>" or a "<!--" inside quoted attribute values, none of which may be
// taken for markup, and one starts with a byte order mark and an XML declaration.
TEST(WebCutsTest, PlainFilesAreCutAfterTheEndTagsOfNodesAndLinks) {
  std::string body;
  // This makes 80 entries, far more than the 7 cuts need. White space follows a node but not a
  // link, so both kinds of border occur.
  for (int i = 0; i < 40; ++i) body += Node(std::to_string(i)) + "\n " + Link("1", "2");
  const struct {
    std::string head;
    std::string tail;
  } cases[] = {
      {"<Web Height=\"1\" Width=\"2\">", "</Web>"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Web\n Height='1>' Width=\"/>\">", "</Web> \r\n"},
      {"<Web Height=\"1\" Width=\"2\" a=\"<!--\">", "</Web>\t"},
  };
  for (const auto& c : cases) {
    const std::string file = c.head + body + c.tail;
    // Eight pieces need seven cuts between them.
    const std::optional<WebCuts> cuts = FindWebCuts(file, 8);
    ASSERT_TRUE(cuts) << c.head;
    EXPECT_EQ(cuts->Body, c.head.size());
    // End is the offset of "</Web>" itself, so white space after the root does not move it.
    EXPECT_EQ(cuts->End, c.head.size() + body.size());
    ASSERT_EQ(cuts->Cuts.size(), 7u) << c.head;
    std::size_t last = cuts->Body;
    for (const std::size_t cut : cuts->Cuts) {
      // Strictly rising offsets, the first past Body and the last before End, mean that no piece
      // is empty.
      EXPECT_GT(cut, last);
      // "</Node>" and "</Link>" are both 7 characters long, so the 7 bytes before a cut are the
      // whole end tag.
      const std::string before = file.substr(cut - 7, 7);
      EXPECT_TRUE(before == "</Node>" || before == "</Link>") << before;
      last = cut;
    }
    EXPECT_LT(last, cuts->End);
  }
}

// No value at all means the file's shape is not taken; a value with an empty Cuts means the shape
// is fine but there is nowhere to cut. The two must stay apart.
TEST(WebCutsTest, FilesOfAnotherShapeAreNotCut) {
  const std::string body = Node("1") + Node("2") + Link("1", "2");
  for (const std::string& file : Strings{
           "<!-- a web -->" + std::string("<Web Height=\"1\" Width=\"2\">") + body + "</Web>",
           "<!DOCTYPE Web><Web Height=\"1\" Width=\"2\">" + body + "</Web>",
           "<?pi?><Web Height=\"1\" Width=\"2\">" + body + "</Web>",
           "<Web Height=\"1\" Width=\"2\">" + body + "</Web><!-- after -->",
           "<Web Height=\"1\" Width=\"2\">" + body + "</Web >",
           "<Web Height=\"1\" Width=\"2\">" + body,
           "<Web Height=\"1\" Width=\"2\"/>",
           "<Webs Height=\"1\" Width=\"2\">" + body + "</Web>",
           "<Web Height=\"1\" Width=\"2\"" + body + "</Web>",
           "<Web Height=\"1 Width=2>" + body + "</Web>",
           "</Web>",
           "",
       }) {
    EXPECT_FALSE(FindWebCuts(file, 4)) << file;
  }
  // Too few places to cut: fewer pieces, or none.
  const std::optional<WebCuts> one = FindWebCuts("<Web a=\"1\" b=\"2\">" + Node("1") + "</Web>", 4);
  ASSERT_TRUE(one);
  // The end tag of the only entry lies at End, where a cut would leave an empty last piece.
  EXPECT_TRUE(one->Cuts.empty());
  const std::optional<WebCuts> two = FindWebCuts("<Web a=\"1\" b=\"2\">" + body + "</Web>", 50);
  ASSERT_TRUE(two);
  // Three entries give three end tags, but the last is at End, so two cuts remain however many
  // pieces are asked for.
  EXPECT_EQ(two->Cuts.size(), 2u);
}

// ---- reading in pieces against reading whole ----

// Everything a reading leaves behind, a line per fact, in the web's orders.
Strings Outcome(const Web& web, const WindowState& state, const FakePrompts& prompts,
                const ReadResult& r) {
  Strings out;
  out.push_back("ok " + std::to_string(r.Ok) + " height " + FormatNumber(r.Height) + " width " +
                FormatNumber(r.Width));
  out.push_back("counter " + std::to_string(web.NodeCounter) + " modified " +
                std::to_string(web.WebModified) + " dirty " + std::to_string(state.DirtyWeb));
  for (const auto& m : prompts.Messages) {
    out.push_back("message " + m.Text + " | " + m.Title + " | " +
                  std::to_string(static_cast<int>(m.icon)));
  }
  // Nodes, and the links within each node, are listed in the order the tables hold them, so a
  // reading that finds the same entries in another order counts as different.
  web.NodeTable.ForEach([&](const NodePtr& n) {
    std::string line = "node " + n->Key + " " + FormatNumber(n->X) + " " + FormatNumber(n->Y) +
                       " " + FormatNumber(n->Length) + " " + std::to_string(n->Initiator) +
                       std::to_string(n->Terminator) + " links";
    n->Links.ForEach([&](const LinkPtr& l) { line += " " + l->Key; });
    out.push_back(line);
  });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    // Looks the link up through its first node and both ends through the node table. A link that
    // points to a node other than the one filed under that key shows up as "not filed", even
    // though all the printed keys agree.
    const bool filed = l->Nd1->Links.Item(l->Key) == l &&
                       web.NodeTable.Item(l->Nd1->Key) == l->Nd1 &&
                       web.NodeTable.Item(l->Nd2->Key) == l->Nd2;
    out.push_back("link " + l->Key + " " + l->Nd1->Key + " " + l->Nd2->Key + " " +
                  FormatNumber(l->Length) + (filed ? "" : " not filed"));
  });
  return out;
}

// The number of pieces stays out of the outcome, because it differs between plans while the
// outcome must not.
struct Reading {
  Strings outcome;
  std::size_t pieces = 0;
};

// The outcome is turned into strings before the web and the editor go out of scope, so a Reading
// can outlive them. The file name is the same for every reading, so a message that contains it
// cannot cause a difference.
Reading ReadWith(const std::string& bytes, const ReadPlan& plan) {
  Web web;
  WindowState state;
  FakePrompts prompts;
  FakeFrame frame;
  Editor ed(web, state, prompts, frame);
  Reading reading;
  const ReadResult r = ReadWebBytesPlanned(bytes, "plan.xml", ed, plan, &reading.pieces);
  reading.outcome = Outcome(web, state, prompts, r);
  return reading;
}

// The first line where two outcomes differ, for a short failure message.
std::string FirstDifference(const Strings& a, const Strings& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)";
    const std::string y = i < b.size() ? b[i] : "(none)";
    if (x != y) return "line " + std::to_string(i) + ": '" + x + "' against '" + y + "'";
  }
  return "";
}

// Reads the bytes whole and in pieces with several plans; every outcome must be the whole
// reading's. Returns the fewest pieces any plan used.
std::size_t ExpectSameAsWhole(const std::string& bytes, const std::string& what) {
  const Reading whole = ReadWith(bytes, ReadPlan{0, 0});
  EXPECT_EQ(whole.pieces, 0u);
  // Starts at the largest value, so the first plan's count replaces it.
  std::size_t fewest = static_cast<std::size_t>(-1);
  for (const ReadPlan plan : {ReadPlan{0, 2}, ReadPlan{3, 7}, ReadPlan{7, 16}, ReadPlan{2, 61}}) {
    const Reading pieces = ReadWith(bytes, plan);
    EXPECT_EQ(FirstDifference(pieces.outcome, whole.outcome), "")
        << what << ", " << plan.Helpers << " helpers, " << plan.Pieces << " pieces";
    fewest = std::min(fewest, pieces.pieces);
  }
  return fewest;
}

// A generated web file: nodes "1" ... and links between near nodes, shuffled, with bad entries
// (taken and reserved keys, missing nodes, reverse and double links) spread over it.
struct Generated {
  int nodes = 3000;
  bool loops = false;
  bool dashes = false;
  std::string between;  // written between every two entries
  unsigned seed = 5;

  // n counts from 0 and keys from 1. With dashes, n = 4 gets the key "4-5" in place of "5", so no
  // node has the key "5".
  std::string Key(int n) const {
    if (dashes && n % 31 == 4) return std::to_string(n) + "-" + std::to_string(n + 1);
    return std::to_string(n + 1);
  }
  Strings Entries() const {
    // A fresh generator from the same seed makes repeated calls return the same entries.
    std::mt19937 random(seed);
    Strings entries;
    for (int n = 0; n < nodes; ++n) {
      // Nodes stand 60 to a row, 500 apart: n = 61 is at X 500, Y 500. Every seventh length has a
      // fraction.
      entries.push_back("<Node><Key>" + Key(n) + "</Key><X>" + std::to_string(n % 60 * 500) +
                        "</X><Y>" + std::to_string(n / 60 * 500) + "</Y><Length>" +
                        std::to_string(random() % 9 + 1) + (n % 7 ? "" : ".5") +
                        "</Length></Node>");
      // n / 2 is never past n, so the key is already taken: n = 1000 repeats "501".
      if (n % 997 == 3) entries.push_back(Node(Key(n / 2)));
      // With 3000 nodes this happens twice: n = 7 gives "St" and n = 1506 gives "Fn".
      if (n % 1499 == 7) entries.push_back(Node(n % 2 ? "St" : "Fn"));
    }
    Strings links;
    for (int n = 0; n + 1 < nodes; ++n) {
      // A link leads 1 to 12 nodes ahead, held at the last node. Since it goes from a lower n to a
      // higher one, these links alone cannot form a loop.
      const int to = std::min(nodes - 1, n + 1 + static_cast<int>(random() % 12));
      links.push_back(Link(Key(n), Key(to)));
      // The way back closes a loop. Without loops no random number is drawn here, so the same seed
      // gives other links than with them.
      if (loops && random() % 50 == 0) links.push_back(Link(Key(to), Key(n)));
      if (random() % 700 == 0) links.push_back(Link(Key(n), Key(n) + "x"));
      if (random() % 700 == 0) links.push_back(Link(Key(n), Key(to)));
      // For n = 4 this links "4" to "5": the first is the key of node 3, the second belongs to no
      // node, as that node is called "4-5".
      if (dashes && n % 31 == 4) links.push_back(Link(std::to_string(n), std::to_string(n + 1)));
    }
    std::shuffle(links.begin(), links.end(), random);
    // Only the links are shuffled; the nodes stay in order and come before all of them.
    entries.insert(entries.end(), links.begin(), links.end());
    return entries;
  }
  std::string File(const std::string& head = "<Web Height=\"7410\" Width=\"8265\">") const {
    std::string file = head;
    // The text also follows the last entry, right before the root's end tag.
    for (const std::string& e : Entries()) file += e + between;
    return file + "</Web>\n";
  }
};

Generated Shaped(bool loops, bool dashes, const std::string& between, unsigned seed = 5,
                 int nodes = 3000) {
  Generated g;
  g.nodes = nodes;
  g.loops = loops;
  g.dashes = dashes;
  g.between = between;
  g.seed = seed;
  return g;
}

TEST(WebReaderPiecesTest, PlainFilesReadInPiecesAsTheyReadWhole) {
  const struct {
    const char* what;
    Generated file;
    std::string head;
  } cases[] = {
      {"loop-free", {}, "<Web Height=\"7410\" Width=\"8265\">"},
      {"loops", Shaped(true, false, ""), "<Web Height=\"7410\" Width=\"8265\">"},
      // Enough nodes and links for the tables to be filled in several parts side by side.
      {"large", Shaped(false, false, "", 7, 12000), "<Web Height=\"7410\" Width=\"8265\">"},
      {"large with loops", Shaped(true, false, "", 8, 12000), "<Web Height=\"1\" Width=\"2\">"},
      {"dashes", Shaped(false, true, "", 9), "<Web Height=\"7410.5\" Width=\"8265\">"},
      {"indented", Shaped(false, false, "\r\n  "),
       "<?xml version=\"1.0\"?>\n<Web Height=\"1\" Width=\"2\">"},
      {"'>' in the root's attributes", Shaped(false, false, "\n"),
       "\xEF\xBB\xBF<Web Height=\"1\" Width='2' note=\"a>b/>\">"},
      {"other root children",
       Shaped(false, false, "<Other a=\"x>y\" b='/>'/><Group><Node/></Group>text"),
       "<Web Height=\"1\" Width=\"2\">"},
  };
  for (const auto& c : cases) {
    const std::string bytes = c.file.File(c.head);
    // More than one piece under every plan shows that the file really was read in pieces; if it
    // had been read whole, the comparison would prove nothing.
    EXPECT_GT(ExpectSameAsWhole(bytes, c.what), 1u) << c.what;
  }
}

// What the reading in pieces leaves to the whole reading: markup it does not take, and every
// file that is refused, which must give the whole reading's message and line.
TEST(WebReaderPiecesTest, UnusualAndBrokenFilesReadAsTheyReadWhole) {
  const Generated plain;
  const std::string bytes = plain.File();
  // Both offsets are the start of an entry, so text put in there lands between two children of the
  // root. Cutting at half + 3 leaves "<Li" at the end.
  const std::size_t third = bytes.find("<Node>", bytes.size() / 3);
  const std::size_t half = bytes.find("<Link>", bytes.size() / 2);
  // Returns a changed copy; bytes stays as it is, so the offsets hold for every case.
  auto with = [&](std::size_t at, const std::string& text) {
    return bytes.substr(0, at) + text + bytes.substr(at);
  };
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"a comment", with(half, "<!-- </Link> -->")},
      {"an end tag in an attribute value", with(half, "<Other a='</Link>'/>")},
      {"a CDATA key",
       with(third, "<Node><Key><![CDATA[c]]></Key><X>0</X><Y>0</Y><Length>1</Length></Node>")},
      {"a processing instruction", with(half, "<?pi </Node> ?>")},
      {"a DOCTYPE", "<!DOCTYPE Web>\n" + bytes},
      {"a NUL", with(half, std::string("\0", 1))},
      {"a mismatched tag", with(half, "\n<Link><Nd1>1</Nd2></Link>")},
      {"an unclosed element", with(third, "<Group>")},
      {"a stray end tag", with(third, "\n\n</Group>")},
      {"an unterminated attribute", with(half, "<Other a=\"")},
      {"a bad number", with(half, "\n<Node><Key>q</Key><X>0</X><Y>y</Y><Length>1</Length></Node>")},
      {"a bad number, then a parse error",
       with(half, "<Node><Key>q</Key><X>x</X><Y>0</Y><Length>1</Length></Node>") + "<"},
      {"a short link", with(third, "\n<Link><Nd1>1</Nd1></Link>")},
      {"a bad root attribute",
       "<Web Height=\"high\" Width=\"2\">" + bytes.substr(bytes.find('>') + 1)},
      {"one root attribute", "<Web Height=\"1\">" + bytes.substr(bytes.find('>') + 1)},
      {"a second root", bytes + "<Web Height=\"1\" Width=\"2\"/>"},
      {"truncated in the middle", bytes.substr(0, half + 3)},
      {"truncated before the end tag", bytes.substr(0, bytes.size() - 7)},
  };
  // The number of pieces is ignored here, because these files may end up being read whole.
  for (const auto& c : cases) ExpectSameAsWhole(c.file, c.what);

  // Broken right at the places where the file is cut.
  const std::optional<WebCuts> cuts = FindWebCuts(bytes, 7);
  // Asking for 7 pieces matches the count in one of the plans that ExpectSameAsWhole tries. The
  // first, a middle and the last of the six cuts are tested.
  ASSERT_TRUE(cuts);
  ASSERT_EQ(cuts->Cuts.size(), 6u);
  for (const std::size_t cut : {cuts->Cuts[0], cuts->Cuts[3], cuts->Cuts[5]}) {
    const std::string at = std::to_string(cut);
    ExpectSameAsWhole(bytes.substr(0, cut), "truncated at cut " + at);
    // Drops just the '>' of the end tag before the cut.
    ExpectSameAsWhole(bytes.substr(0, cut - 1), "truncated before cut " + at);
    ExpectSameAsWhole(bytes.substr(0, cut + 1), "truncated after cut " + at);
    ExpectSameAsWhole(with(cut, "<"), "'<' at cut " + at);
    // The root ends early, and the remaining entries follow it as stray content.
    ExpectSameAsWhole(with(cut, "</Web>"), "root closed at cut " + at);
    // Leaves out the byte two before the cut, the last letter of the tag's name: "</Node>" becomes
    // "</Nod>".
    ExpectSameAsWhole(bytes.substr(0, cut - 2) + bytes.substr(cut - 1), "end tag broken at " + at);
    // Well-formed markup, but the node has no position or length.
    ExpectSameAsWhole(with(cut, "<Node><Key>k</Key></Node>"), "short node at cut " + at);
  }
}

}  // namespace
}  // namespace tarnel::test
