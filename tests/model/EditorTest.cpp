#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "files/WebFile.h"

namespace tarnel::test {
namespace {

using Keys = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A refusal with this text and title ("" = the application's title).
void ExpectRefusal(const std::optional<Refusal>& refusal, const std::string& text,
                   const std::string& title) {
  // Stops this helper before an empty optional is read; a fatal failure here returns from the
  // helper only, so the calling test goes on.
  ASSERT_TRUE(refusal.has_value()) << text;
  EXPECT_EQ(refusal->Text, text);
  EXPECT_EQ(refusal->Title, title);
}

// What a test compares to see that an operation changed nothing.
struct Picture {
  Keys nodes, links;
  // The lengths of the nodes come first, in table order, then those of the links.
  std::vector<float> lengths;
  // Two entries for each node, Initiator before Terminator.
  std::vector<bool> flags;
  std::vector<Keys> linksOf;
  bool operator==(const Picture&) const = default;
};

// Positions, the ends of the links and the change flags are not in the picture, so tests that care
// about the change flags check them separately. Keys are taken in table order, so a mere change of
// order also makes two pictures differ.
Picture Take(const Web& web) {
  Picture p{KeysOf(web.NodeTable), KeysOf(web.LinkTable), {}, {}, {}};
  for (const NodePtr& n : web.NodeTable.Items()) {
    p.lengths.push_back(n->Length);
    p.flags.push_back(n->Initiator);
    p.flags.push_back(n->Terminator);
    p.linksOf.push_back(KeysOf(n->Links));
  }
  for (const LinkPtr& l : web.LinkTable.Items()) p.lengths.push_back(l->Length);
  return p;
}

// The comparison is exact: a point half a unit beside task A is free, while the point of a dummy
// node counts as taken just like that of a task.
TEST_F(ModelTest, PositionTakenByTasksAndDummyNodes) {
  frame.W = 1000;
  frame.H = 1000;  // "St" and "Fn" both at (500, 0)
  Task("A", 1, 500, 500);
  Rebuild();
  EXPECT_TRUE(ed.PositionTaken(500, 500));
  EXPECT_TRUE(ed.PositionTaken(500, 0));
  EXPECT_FALSE(ed.PositionTaken(1000, 500));
  EXPECT_FALSE(ed.PositionTaken(500.5f, 500));
  EXPECT_FALSE(ed.PositionTaken(500, 1000));
}

TEST_F(ModelTest, InsertNode) {
  struct Case {
    std::string key;
    Keys existing;
    std::string message;  // "" = the node is added
  } const cases[] = {
      {"A", {}, ""},
      {"A", {"B", "A"}, "The Node ' A ' already exists"},
      {"st", {}, ""},
      {" A", {"A"}, ""},
      {"St", {}, "The Key ' St ' is reserved"},
      {"Fn", {"A"}, "The Key ' Fn ' is reserved"},
      {"St-1", {}, "The Key ' St-1 ' is reserved"},
      {"1-Fn", {}, "The Key ' 1-Fn ' is reserved"},
      {"A-B", {"A", "B"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ModelWorld m;
    auto& [w, s, p, f, e] = m;
    for (const std::string& k : c.existing) e.InsertNode(0, 0, k, 1);
    w.DirtyWeb = false;
    const NodePtr before = w.NodeTable.Item(c.key);
    Keys keys = KeysOf(w.NodeTable);
    const std::optional<Refusal> refused = e.InsertNode(1500, -500, c.key, 2.5f);
    const bool added = !refused;
    EXPECT_EQ(added, c.message.empty());
    EXPECT_EQ(w.DirtyWeb, added);
    if (added) {
      keys.push_back(c.key);
      const NodePtr n = w.NodeTable.Item(c.key);
      EXPECT_EQ(n->Key, c.key);
      EXPECT_EQ(n->X, 1500);
      EXPECT_EQ(n->Y, -500);
      EXPECT_EQ(n->Length, 2.5f);
      EXPECT_TRUE(n->Initiator && n->Terminator);
    } else {
      ExpectRefusal(refused, c.message, "");
      EXPECT_EQ(w.NodeTable.Item(c.key), before);
    }
    EXPECT_EQ(KeysOf(w.NodeTable), keys);
  }
}

TEST_F(ModelTest, AddLink) {
  struct Case {
    std::string name;
    Pairs setup;
    std::string from, to;
    LinkResult result;
    std::string message, title;
  } const cases[] = {
      {"new", {}, "A", "B", LinkResult::Added, "", ""},
      {"parallel path is no loop", {{"A", "B"}, {"A", "C"}}, "B", "C", LinkResult::Added, "", ""},
      {"duplicate",
       {{"A", "B"}},
       "A",
       "B",
       LinkResult::Duplicate,
       "The Link ' A-B ' already exists",
       "Ignoring Duplicate Link"},
      {"reverse",
       {{"B", "A"}},
       "A",
       "B",
       LinkResult::Reverse,
       "The Reverse Link ' B - A ' already exists",
       "Ignoring Duplicate Link"},
      {"self",
       {},
       "A",
       "A",
       LinkResult::Loop,
       "The Link ' A-A ' would make a loop",
       "Ignoring Looping Link"},
      {"loop",
       {{"A", "B"}, {"B", "C"}},
       "C",
       "A",
       LinkResult::Loop,
       "The Link ' C-A ' would make a loop",
       "Ignoring Looping Link"},
      {"keys with - collide",
       {{"A-B", "C"}},
       "A",
       "B-C",
       LinkResult::Duplicate,
       "The Link ' A-B-C ' already exists",
       "Ignoring Duplicate Link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelWorld m;
    auto& [w, s, p, f, e] = m;
    for (const char* k : {"A", "B", "C", "A-B", "B-C"}) e.InsertNode(0, 0, k, 3);
    for (const auto& [a, b] : c.setup) e.AddLink(w.NodeTable.Item(a), w.NodeTable.Item(b), 3);
    w.DirtyWeb = false;
    const Picture before = Take(w);
    const NodePtr from = w.NodeTable.Item(c.from), to = w.NodeTable.Item(c.to);
    const LinkResult result = e.AddLink(from, to, 7);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(WebInvariantViolation(w, s), "");
    if (c.result != LinkResult::Added) {
      ExpectRefusal(LinkRefusal(result, *from, *to), c.message, c.title);
      EXPECT_EQ(Take(w), before);
      EXPECT_FALSE(w.DirtyWeb);
      continue;
    }
    EXPECT_EQ(LinkRefusal(result, *from, *to), std::nullopt);
    const LinkPtr l = w.LinkTable.Item(c.from + "-" + c.to);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(w.LinkTable.Items().back(), l);
    EXPECT_EQ(from->Links.Items().back(), l);
    EXPECT_EQ(to->Links.Item(l->Key), nullptr);
    EXPECT_EQ(l->Nd1, from);
    EXPECT_EQ(l->Nd2, to);
    EXPECT_EQ(l->Length, 7);
    EXPECT_FALSE(to->Initiator);
    EXPECT_FALSE(from->Terminator);
    EXPECT_TRUE(w.DirtyWeb);
  }
}

TEST_F(ModelTest, AddLinkWithAMissingNodeDoesNothing) {
  const NodePtr a = Task("A");
  Settle();
  EXPECT_EQ(ed.AddLink(a, nullptr, 1), LinkResult::MissingNode);
  EXPECT_EQ(ed.AddLink(nullptr, a, 1), LinkResult::MissingNode);
  EXPECT_EQ(LinkRefusal(LinkResult::MissingNode, *a, *a), std::nullopt);
  EXPECT_EQ(web.LinkTable.Count(), 0u);
  EXPECT_FALSE(web.DirtyWeb);
}

// Initiator and Terminator speak of links between tasks. X is linked from "St" and to "Fn" here
// and stays both, so a later rebuild still sees it as a task without task links.
TEST_F(ModelTest, LinksFromStartAndToFinishKeepTheTasksFlags) {
  Task("A");
  Rebuild();
  const NodePtr x = Task("X", 4);
  Settle();
  EXPECT_EQ(ed.AddLink(web.StartNode(), x, 0), LinkResult::Added);
  EXPECT_EQ(ed.AddLink(x, web.FinishNode(), 4), LinkResult::Added);
  EXPECT_TRUE(x->Initiator);
  EXPECT_TRUE(x->Terminator);
  // A node linked to itself is a loop, "St" and "Fn" included.
  EXPECT_EQ(ed.AddLink(web.StartNode(), web.StartNode(), 0), LinkResult::Loop);
  EXPECT_EQ(ed.AddLink(web.FinishNode(), web.FinishNode(), 0), LinkResult::Loop);
  ExpectInvariants();
}

// A change of key files the node and every link that touches it under the new keys, each in
// its old place, so that later lookups by key find them.
TEST_F(ModelTest, UpdateNodeReKeysNodeAndLinksInPlace) {
  const NodePtr a = Task("A", 1), b = Task("B", 1), c = Task("C", 1);
  Rebuild();
  Join(c, a);
  Join(a, b);  // A-Fn stays until the next rebuild
  const std::vector<LinkPtr> links = web.LinkTable.Items();
  Settle();
  ASSERT_EQ(ed.UpdateNode(a, "Z", 2.5f), std::nullopt);
  EXPECT_TRUE(web.DirtyWeb);
  EXPECT_EQ(NodeKeys(), (Keys{"Z", "B", "C", "St", "Fn"}));
  EXPECT_EQ(N("Z"), a);
  EXPECT_FALSE(web.NodeTable.Exists("A"));
  EXPECT_EQ(LinkKeys(), (Keys{"St-Z", "Z-Fn", "St-B", "B-Fn", "St-C", "C-Fn", "C-Z", "Z-B"}));
  EXPECT_EQ(web.LinkTable.Items(), links);  // the same links
  EXPECT_EQ(KeysOf(a->Links), (Keys{"Z-Fn", "Z-B"}));
  EXPECT_EQ(KeysOf(c->Links), (Keys{"C-Fn", "C-Z"}));
  EXPECT_EQ(KeysOf(web.StartNode()->Links), (Keys{"St-Z", "St-B", "St-C"}));
  for (const LinkPtr& l : web.LinkTable.Items()) EXPECT_EQ(web.LinkTable.Item(l->Key), l);
  // The length goes unrounded to the links out of the node only.
  EXPECT_EQ(a->Length, 2.5f);
  EXPECT_EQ(web.LinkTable.Item("Z-B")->Length, 2.5f);
  EXPECT_EQ(web.LinkTable.Item("Z-Fn")->Length, 2.5f);
  EXPECT_EQ(web.LinkTable.Item("C-Z")->Length, 1);
  EXPECT_EQ(web.LinkTable.Item("St-Z")->Length, 0);
  ExpectInvariants();
  // The tests of AddLink find the re-keyed links; a link made now carries the rounded length.
  ExpectRefusal(LinkRefusal(ed.AddLink(b, a, 1), *b, *a),
                "The Reverse Link ' Z - B ' already exists", "Ignoring Duplicate Link");
  EXPECT_EQ(Join(a, Task("D"))->Length, 2);
  // DeleteNode finds the node under its new key.
  ed.DeleteNode(a);
  EXPECT_EQ(NodeKeys(), (Keys{"B", "C", "St", "Fn", "D"}));
  ExpectInvariants();
}

TEST_F(ModelTest, UpdateNodeRefusals) {
  struct Case {
    std::string key, message, title;
  } const cases[] = {
      {"B", "The Node ' B ' already exists", ""},
      {"St", "The Key ' St ' is reserved", ""},
      {"Fn", "The Key ' Fn ' is reserved", ""},
      {"Fn-X", "The Key ' Fn-X ' is reserved", ""},
      // X-C would become A-B-C, the key of the link from A to B-C.
      {"A-B", "The Link ' A-B-C ' already exists", "Ignoring Duplicate Link"},
  };
  const NodePtr x = Task("X", 1);
  const NodePtr c = Task("C"), a = Task("A"), bc = Task("B-C");
  Task("B");
  Join(x, c);
  Join(a, bc);
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.key);
    Settle();
    const Picture before = Take(web);
    ExpectRefusal(ed.UpdateNode(x, cs.key, 9), cs.message, cs.title);
    EXPECT_EQ(Take(web), before);
    EXPECT_EQ(x->Key, "X");
    EXPECT_FALSE(web.DirtyWeb);
  }
}

// Reading a web back adds its links in order and refuses a link whose reverse key an earlier
// link holds. A change of key that makes one link's key the reverse key of another is refused
// when the later of the two would be refused; a link whose reverse key a later link holds
// reads back, and so is taken.
TEST_F(ModelTest, UpdateNodeRefusesAKeyThatMakesALinkTheReverseOfAnEarlierOne) {
  for (const bool renamedFirst : {true, false}) {
    SCOPED_TRACE(renamedFirst ? "the renamed node's link first" : "the other link first");
    ModelWorld m;
    auto& [w, s, p, f, e] = m;
    for (const char* k : {"p", "c", "b-c", "a"}) e.InsertNode(0, 0, k, 1);
    const auto link = [&](const char* a, const char* b) {
      ASSERT_EQ(e.AddLink(w.NodeTable.Item(a), w.NodeTable.Item(b), 1), LinkResult::Added);
    };
    if (renamedFirst) link("p", "c");
    link("b-c", "a");
    if (!renamedFirst) link("p", "c");
    // p-c would become a-b-c: the reverse key of b-c -> a, whose own reverse key is c-a-b.
    const Picture before = Take(w);
    const std::optional<Refusal> refusal = e.UpdateNode(w.NodeTable.Item("p"), "a-b", 1);
    if (renamedFirst) {
      ExpectRefusal(refusal, "The Reverse Link ' a - b-c ' already exists",
                    "Ignoring Duplicate Link");
      EXPECT_EQ(Take(w), before);
      EXPECT_TRUE(w.NodeTable.Exists("p"));
    } else {
      ASSERT_EQ(refusal, std::nullopt);
      EXPECT_EQ(KeysOf(w.LinkTable), (Keys{"b-c-a", "a-b-c"}));
      Web again;
      Editor ed(again);
      const ReadOutcome read = ReadWebBytes(WriteWebDocument(w, 7410, 8265), "web.xml", ed);
      EXPECT_TRUE(read.Ok && read.Skipped.empty());
      EXPECT_EQ(KeysOf(again.LinkTable), KeysOf(w.LinkTable));
    }
  }
}

// A key of 32,767 dashes on a node with 50 links: each new link key can be cut at any of its
// dashes into the two keys of another link, yet the check reads each key only a few times.
TEST_F(ModelTest, UpdateNodeToALongKeyOfDashes) {
  const std::string dashes(kMaxKeyLength, '-');
  const NodePtr hub = Task("hub");
  for (int i = 1; i <= 50; ++i) {
    const NodePtr n = Task(std::to_string(i));
    if (i % 2) {
      Join(hub, n);
    } else {
      Join(n, hub);
    }
  }
  Rebuild();
  ASSERT_EQ(ed.UpdateNode(hub, dashes, 1), std::nullopt);
  EXPECT_EQ(L(dashes, "1")->Nd2, N("1"));
  EXPECT_EQ(L("2", dashes)->Nd1, N("2"));
  ExpectInvariants();
  // t-f is hub-1 once hub is keyed with the dashes, and comes later: refused as the reader
  // would refuse it.
  ASSERT_EQ(ed.UpdateNode(hub, "hub", 1), std::nullopt);
  const std::string t(100, '-'), f = std::string(kMaxKeyLength - 100, '-') + "1";
  Join(Task(f), Task(t));
  ExpectRefusal(ed.UpdateNode(hub, dashes, 1),
                "The Reverse Link ' " + t + " - " + f + " ' already exists",
                "Ignoring Duplicate Link");
  EXPECT_EQ(hub->Key, "hub");
}

// Insert and update must apply the same key rules. A key that is valid UTF-8 but has a forbidden
// character is refused with its code point, such as U+FFFE; broken UTF-8 is refused with the byte,
// as in "caf\xE9", where 0xE9 opens a sequence that never follows. The length limit is the last
// key that fits: 32767 times "k" is taken and one more is refused. A key too long is cut to 20
// characters in the message.
TEST_F(ModelTest, KeysAWebFileCannotHoldAreRefused) {
  const std::string longest(kMaxKeyLength, 'k');
  struct Case {
    std::string key;
    std::string message;  // "" = taken
  } const cases[] = {
      {std::string("A\0B", 3), "The Key ' " + std::string("A\0B", 3) +
                                   " ' holds a character that a web file cannot store (U+0000)"},
      {"A\x01", "The Key ' A\x01 ' holds a character that a web file cannot store (U+0001)"},
      {"\x1F", "The Key ' \x1F ' holds a character that a web file cannot store (U+001F)"},
      {"A\xEF\xBF\xBE",
       "The Key ' A\xEF\xBF\xBE ' holds a character that a web file cannot store (U+FFFE)"},
      {"\xEF\xBF\xBF",
       "The Key ' \xEF\xBF\xBF ' holds a character that a web file cannot store (U+FFFF)"},
      {"\xED\xA0\x80",
       "The Key ' \xED\xA0\x80 ' holds a character that a web file cannot store (U+D800)"},
      {"caf\xE9", "The Key ' caf\xE9 ' holds a character that a web file cannot store (byte 0xE9)"},
      {"tab\tline\nreturn\r", ""},
      {"\xF0\x9F\x93\x85 \xEF\xBF\xBD", ""},  // beyond U+FFFF, and U+FFFD itself
      {longest, ""},
      {longest + "k", "The Key ' kkkkkkkkkkkkkkkkkkkk... ' is longer than 32767 characters"},
      // A character beyond U+FFFF counts two, as the key box counts it.
      {std::string(kMaxKeyLength - 1, 'k') + "\xF0\x9F\x93\x85",
       "The Key ' kkkkkkkkkkkkkkkkkkkk... ' is longer than 32767 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.empty() ? c.key.substr(0, 20) : c.message);
    ModelWorld m;
    const std::optional<Refusal> inserted = m.ed.InsertNode(0, 0, c.key, 1);
    const NodePtr x = m.Task("x");
    // If the insert took the key, it now belongs to another node, so this update is refused as a
    // duplicate; if the insert was refused, the update must give the very same reason.
    const std::optional<Refusal> updated = m.ed.UpdateNode(x, c.key, 1);
    if (c.message.empty()) {
      EXPECT_EQ(inserted, std::nullopt);
      EXPECT_EQ(updated,
                std::optional<Refusal>(Refusal{"The Node ' " + c.key + " ' already exists", ""}));
    } else {
      ExpectRefusal(inserted, c.message, "");
      ExpectRefusal(updated, c.message, "");
      EXPECT_EQ(m.NodeKeys(), Keys{"x"});
    }
  }
}

// A link's new key may be the old key of another link of the same node: here a-x becomes
// a-b-x, the old key of a-b-x, which becomes a-b-b-x.
TEST_F(ModelTest, UpdateNodeWhenNewLinkKeysMeetOldOnes) {
  const NodePtr a = Task("a"), bx = Task("b-x"), x = Task("x");
  Join(a, bx);
  Join(a, x);
  ASSERT_EQ(ed.UpdateNode(a, "a-b", 1), std::nullopt);
  // Both links keep their places. Giving them their new keys one by one in the wrong order would
  // make a-x meet the old a-b-x, though the final keys do not clash.
  EXPECT_EQ(LinkKeys(), (Keys{"a-b-b-x", "a-b-x"}));
  // The key a-b-x now finds the link to x; before the change it found the link to b-x.
  EXPECT_EQ(web.LinkTable.Item("a-b-x")->Nd2, x);
  ExpectInvariants();
}

TEST_F(ModelTest, UpdateNodeWithItsOwnKeyChangesTheLengthOnly) {
  const NodePtr a = Task("A", 1), b = Task("B");
  Join(a, b);
  Settle();
  ASSERT_EQ(ed.UpdateNode(a, "A", 3.5f), std::nullopt);
  EXPECT_EQ(NodeKeys(), (Keys{"A", "B"}));
  EXPECT_EQ(web.LinkTable.Item("A-B")->Length, 3.5f);
  EXPECT_TRUE(web.DirtyWeb);
}

TEST_F(ModelTest, DeleteLink) {
  struct Case {
    std::string name;
    Pairs setup;
    std::string t1, t2;
    Keys linksAfter;
    bool aTerminator, bInitiator;
  } const cases[] = {
      {"no link", {{"A", "B"}}, "A", "C", {"A-B"}, false, false},
      {"last link both ways", {{"A", "B"}}, "B", "A", {}, true, true},
      {"A keeps a link out", {{"A", "B"}, {"A", "C"}}, "A", "B", {"A-C"}, false, true},
      {"B keeps a link in", {{"A", "B"}, {"C", "B"}}, "A", "B", {"C-B"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelWorld m;
    auto& [w, s, p, f, e] = m;
    for (const char* k : {"A", "B", "C"}) e.InsertNode(0, 0, k, 1);
    for (const auto& [a, b] : c.setup) e.AddLink(w.NodeTable.Item(a), w.NodeTable.Item(b), 1);
    w.DirtyWeb = false;
    s.FromNode = w.NodeTable.Item(c.t1);
    s.ToNode = w.NodeTable.Item(c.t2);
    e.DeleteLink(s.FromNode, s.ToNode);
    EXPECT_EQ(KeysOf(w.LinkTable), c.linksAfter);
    EXPECT_EQ(w.NodeTable.Item("A")->Terminator, c.aTerminator);
    EXPECT_EQ(w.NodeTable.Item("B")->Initiator, c.bInitiator);
    EXPECT_TRUE(w.DirtyWeb);
    EXPECT_EQ(WebInvariantViolation(w, s), "");
  }
}

// The ends of a deleted link that have no task link left are linked from "St" and to "Fn" by
// the next rebuild.
TEST_F(ModelTest, TasksLeftUnlinkedAreLinkedAgainByTheRebuild) {
  const NodePtr a = Task("A", 2), b = Task("B", 5);
  Join(a, b);
  Rebuild();
  EXPECT_EQ(LinkKeys(), (Keys{"A-B", "St-A", "B-Fn"}));
  // Makes A a Terminator and B an Initiator again, which is why the next rebuild adds A-Fn and
  // St-B.
  ed.DeleteLink(a, b);
  Rebuild();
  EXPECT_EQ(LinkKeys(), (Keys{"St-A", "A-Fn", "St-B", "B-Fn"}));
  // Likewise after DeleteNode, although A still holds its old link to "Fn" at that moment.
  const NodePtr c = Task("C");
  Join(a, c);
  ed.DeleteNode(c);
  EXPECT_TRUE(a->Terminator);
  Rebuild();
  EXPECT_EQ(LinkKeys(), (Keys{"St-A", "A-Fn", "St-B", "B-Fn"}));
  ExpectInvariants();
}

TEST_F(ModelTest, DeleteNodeOfAChain) {
  const NodePtr a = Task("A"), b = Task("B"), c = Task("C"), d = Task("D");
  Join(a, b);
  Join(b, c);
  Join(d, c);
  Settle();
  ed.DeleteNode(b);
  EXPECT_EQ(NodeKeys(), (Keys{"A", "C", "D"}));
  EXPECT_EQ(LinkKeys(), Keys{"D-C"});
  EXPECT_EQ(a->Links.Count(), 0u);
  EXPECT_EQ(b->Links.Count(), 0u);
  EXPECT_TRUE(a->Terminator);
  EXPECT_FALSE(c->Initiator) << "D still links into C";
  EXPECT_TRUE(c->Terminator);
  EXPECT_TRUE(web.DirtyWeb);
  ExpectInvariants();
  ed.DeleteNode(d);
  EXPECT_TRUE(c->Initiator) << "no task links into C any more";
  ExpectInvariants();
}

TEST_F(ModelTest, OperationsOnNoNodeDoNothing) {
  const NodePtr a = Task("A");
  Settle();
  state.FromNode = a;
  ed.DeleteNode(nullptr);
  ed.DeleteLink(a, nullptr);
  ed.DeleteLink(nullptr, a);
  EXPECT_EQ(ed.UpdateNode(nullptr, "B", 1), std::nullopt);
  EXPECT_EQ(NodeKeys(), Keys{"A"});
  EXPECT_FALSE(web.DirtyWeb);
}

}  // namespace
}  // namespace tarnel::test
