#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "files/WebFile.h"
#include "model/Grid.h"
#include "model/Numbers.h"

namespace tarnel::test {
namespace {

// Keys that collide through "-" (A-B to C and A to B-C), reserved keys and plain numbers.
// MeetingKey adds the keys that collide with the links of "St" and "Fn".
const std::vector<std::string> kKeys = {"1",   "2",   "3",   "A",   "B",   "C",  "x",  "a",
                                        "A-B", "B-C", "b-x", "a-b", "C-x", "St", "Fn", "st"};
const std::vector<float> kLengths = {0, 1, 2.5f, 3.5f, 7, 0.1f};

// One random web, changed step by step through the editor, with an independent expectation
// for each step and the web's invariants checked after every one.
class RandomEditing {
 public:
  explicit RandomEditing(unsigned seed) : rng_(seed) {}

  void Run(int steps) {
    for (int step = 0; step < steps; ++step) {
      refusal_.reset();
      const int op = Pick(100);
      std::string what;
      if (op < 22) {
        what = Insert();
      } else if (op < 36) {
        what = Update();
      } else if (op < 62) {
        what = AddLink();
      } else if (op < 70) {
        what = DeleteLink();
      } else if (op < 78) {
        what = DeleteNode();
      } else if (op < 90) {
        what = Rebuild();
      } else if (op < 95) {
        what = Select();
      } else {
        what = MarkInLinks();
      }
      ASSERT_EQ(WebInvariantViolation(web_, state_), "") << "step " << step << ": " << what;
      ExpectReadsBack();
      if (::testing::Test::HasFailure()) {
        FAIL() << "step " << step << ": " << what;
      }
      Hold();
    }
  }

  // Empties the web and the selection; every node and link ever made must be freed.
  void ClearAndExpectAllFreed() {
    web_.Clear();
    state_.ClearSelection();
    int alive = 0;
    for (const auto& w : heldNodes_) alive += !w.expired();
    for (const auto& w : heldLinks_) alive += !w.expired();
    EXPECT_EQ(alive, 0);
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<>(0, n - 1)(rng_); }
  template <typename T>
  const T& OneOf(const std::vector<T>& v) {
    return v[Pick(static_cast<int>(v.size()))];
  }

  std::vector<NodePtr> Tasks() const {
    std::vector<NodePtr> out;
    for (const NodePtr& n : web_.NodeTable.Items())
      if (!IsReservedKey(n->Key)) out.push_back(n);
    return out;
  }
  NodePtr AnyTask() {
    const std::vector<NodePtr> tasks = Tasks();
    return tasks.empty() ? nullptr : OneOf(tasks);
  }

  void ExpectMessage(const std::string& text) {
    ASSERT_TRUE(refusal_.has_value()) << text;
    EXPECT_EQ(refusal_->Text, text);
  }
  void ExpectChanged(bool changed) {
    EXPECT_EQ(web_.WebModified, changed);
    EXPECT_EQ(web_.DirtyWeb, changed);
    if (changed) {
      EXPECT_EQ(refusal_, std::nullopt);
    }
  }

  // The tasks and task links of a web as its file holds them: keys, places, lengths, in order.
  static std::vector<std::string> Stored(const Web& web) {
    std::vector<std::string> out;
    web.NodeTable.ForEach([&](const NodePtr& n) {
      if (IsReservedKey(n->Key)) return;
      out.push_back(n->Key + " " + FormatNumber(n->X) + " " + FormatNumber(n->Y) + " " +
                    FormatNumber(n->Length));
    });
    web.LinkTable.ForEach([&](const LinkPtr& l) {
      if (l->Nd1->Key == kStartKey || l->Nd2->Key == kFinishKey) return;
      out.push_back(l->Nd1->Key + " -> " + l->Nd2->Key);
    });
    return out;
  }

  // Whatever the editing made, saving it and reading it back gives the same web.
  void ExpectReadsBack() {
    Web again;
    Editor ed(again);
    const ReadOutcome read = ReadWebBytes(WriteWebDocument(web_, 7410, 8265), "web.xml", ed);
    ASSERT_TRUE(read.Ok) << read.Reason;
    for (const SkippedEntry& e : read.Skipped) ADD_FAILURE() << e.Message.Text;
    EXPECT_EQ(Stored(again), Stored(web_));
  }
  void Unmark() { web_.WebModified = web_.DirtyWeb = false; }

  bool Reaches(const Node* from, const Node* to) const {
    std::set<const Node*> seen{from};
    std::vector<const Node*> stack{from};
    while (!stack.empty()) {
      const Node* n = stack.back();
      stack.pop_back();
      if (n == to) return true;
      for (const LinkPtr& l : web_.LinkTable.Items())
        if (l->Nd1.get() == n && seen.insert(l->Nd2.get()).second) stack.push_back(l->Nd2.get());
    }
    return false;
  }

  std::string Insert() {
    const std::string key = OneOf(kKeys);
    const bool taken = web_.NodeTable.Exists(key);
    Unmark();
    refusal_ = ed_.InsertNode(static_cast<float>(Pick(10) * 500), 0, key, OneOf(kLengths));
    const bool added = !refusal_;
    if (IsReservedTaskKey(key)) {
      ExpectMessage("The Key ' " + key + " ' is reserved");
    } else if (taken) {
      ExpectMessage("The Node ' " + key + " ' already exists");
    } else {
      EXPECT_EQ(web_.NodeTable.Items().back()->Key, key);
    }
    EXPECT_EQ(added, !IsReservedTaskKey(key) && !taken);
    ExpectChanged(added);
    return "insert " + key;
  }

  // A key for Nd under which one of its links would take the key another link has now: a
  // collision, or, when that other link is re-keyed too, a trade of keys that must work.
  std::string MeetingKey(const NodePtr& nd) {
    std::vector<std::string> keys;
    for (const LinkPtr& m : nd->Links.Items()) {
      const std::string suffix = "-" + m->Nd2->Key;
      for (const LinkPtr& l : web_.LinkTable.Items()) {
        const std::string& k = l->Key;
        if (l != m && k.size() > suffix.size() && k.ends_with(suffix))
          keys.push_back(k.substr(0, k.size() - suffix.size()));
      }
    }
    for (const LinkPtr& m : web_.LinkTable.Items()) {
      if (m->Nd2 != nd) continue;
      const std::string prefix = m->Nd1->Key + "-";
      for (const LinkPtr& l : web_.LinkTable.Items()) {
        if (l != m && l->Key.starts_with(prefix)) keys.push_back(l->Key.substr(prefix.size()));
      }
    }
    // Keys under which a link's key would be the reverse key of another link, or another
    // link's key the reverse of a link's.
    for (const LinkPtr& m : web_.LinkTable.Items()) {
      if (m->Nd1 != nd && m->Nd2 != nd) continue;
      const std::string suffix = "-" + m->Nd2->Key;
      const std::string prefix = m->Nd1->Key + "-";
      for (const LinkPtr& l : web_.LinkTable.Items()) {
        if (l == m) continue;
        for (const std::string& k : {LinkKey(l->Nd2->Key, l->Nd1->Key), l->Key}) {
          if (m->Nd1 == nd && k.size() > suffix.size() && k.ends_with(suffix))
            keys.push_back(k.substr(0, k.size() - suffix.size()));
          if (m->Nd2 == nd && k.size() > prefix.size() && k.starts_with(prefix))
            keys.push_back(k.substr(prefix.size()));
        }
      }
    }
    return keys.empty() ? OneOf(kKeys) : OneOf(keys);
  }

  std::string Update() {
    const NodePtr nd = AnyTask();
    if (!nd) return "update: no task";
    const std::string old = nd->Key;
    const int choice = Pick(3);
    const std::string key = choice == 0 ? old : choice == 1 ? OneOf(kKeys) : MeetingKey(nd);
    const float length = OneOf(kLengths);
    // The new keys of the links that touch the node must be free of every other link.
    // Nor may one of them be the reverse key of another link, or another link's key the reverse
    // of one of them: reading back would refuse the later of the two.
    const auto keyOf = [&](const NodePtr& n) { return n == nd ? key : n->Key; };
    std::set<std::string> others, rebuilt;
    bool collides = false;
    for (const LinkPtr& l : web_.LinkTable.Items()) {
      if (l->Nd1 != nd && l->Nd2 != nd) others.insert(l->Key);
    }
    for (const LinkPtr& l : web_.LinkTable.Items()) {
      if (l->Nd1 != nd && l->Nd2 != nd) continue;
      const std::string k = LinkKey(keyOf(l->Nd1), keyOf(l->Nd2));
      collides = collides || others.count(k) || !rebuilt.insert(k).second;
    }
    bool reverses = false;
    for (const LinkPtr& x : web_.LinkTable.Items()) {
      for (const LinkPtr& y : web_.LinkTable.Items()) {
        const bool touches = x->Nd1 == nd || x->Nd2 == nd || y->Nd1 == nd || y->Nd2 == nd;
        if (x != y && touches &&
            LinkKey(keyOf(x->Nd1), keyOf(x->Nd2)) == LinkKey(keyOf(y->Nd2), keyOf(y->Nd1))) {
          reverses = true;
        }
      }
    }
    const int place = [&] {
      const auto items = web_.NodeTable.Items();
      return static_cast<int>(std::find(items.begin(), items.end(), nd) - items.begin());
    }();
    Unmark();
    refusal_ = ed_.UpdateNode(nd, key, length);
    const bool done = !refusal_;
    bool expect = true;
    if (key != old && IsReservedTaskKey(key)) {
      ExpectMessage("The Key ' " + key + " ' is reserved");
      expect = false;
    } else if (key != old && web_.NodeTable.Exists(key) && web_.NodeTable.Item(key) != nd) {
      ExpectMessage("The Node ' " + key + " ' already exists");
      expect = false;
    } else if (key != old && (collides || reverses)) {
      EXPECT_TRUE(refusal_ && refusal_->Title == "Ignoring Duplicate Link");
      expect = false;
    }
    EXPECT_EQ(done, expect) << old << " -> " << key;
    ExpectChanged(expect);
    EXPECT_EQ(nd->Key, expect ? key : old);
    EXPECT_EQ(web_.NodeTable.Items()[place], nd) << "keeps its place";
    if (expect) {
      EXPECT_EQ(nd->Length, length);
      for (const LinkPtr& l : nd->Links.Items()) EXPECT_EQ(l->Length, length) << l->Key;
    }
    return "update " + old + " -> " + key;
  }

  std::string AddLink() {
    const NodePtr a = AnyTask(), b = Pick(8) == 0 ? a : AnyTask();
    if (!a) return "add link: no task";
    const std::string key = LinkKey(a->Key, b->Key);
    LinkResult expected = LinkResult::Added;
    if (web_.LinkTable.Exists(LinkKey(b->Key, a->Key))) {
      expected = LinkResult::Reverse;
    } else if (Reaches(b.get(), a.get())) {
      expected = LinkResult::Loop;
    } else if (web_.LinkTable.Exists(key)) {
      expected = LinkResult::Duplicate;
    }
    Unmark();
    const LinkResult result = ed_.AddLink(a, b, LinkLengthOf(a->Length));
    EXPECT_EQ(result, expected) << key;
    refusal_ = LinkRefusal(result, *a, *b);
    switch (expected) {
      case LinkResult::Reverse:
        ExpectMessage("The Reverse Link ' " + b->Key + " - " + a->Key + " ' already exists");
        break;
      case LinkResult::Loop:
        ExpectMessage("The Link ' " + key + " ' would make a loop");
        break;
      case LinkResult::Duplicate:
        ExpectMessage("The Link ' " + key + " ' already exists");
        break;
      default:
        EXPECT_EQ(web_.LinkTable.Item(key)->Nd2, b);
        break;
    }
    ExpectChanged(expected == LinkResult::Added);
    return "add link " + key;
  }

  std::string DeleteLink() {
    const NodePtr a = AnyTask(), b = AnyTask();
    if (!a) return "delete link: no task";
    Unmark();
    ed_.DeleteLink(a, b);
    state_.ClearSelection();  // as the command does
    for (const LinkPtr& l : web_.LinkTable.Items()) {
      EXPECT_FALSE((l->Nd1 == a && l->Nd2 == b) || (l->Nd1 == b && l->Nd2 == a)) << l->Key;
    }
    EXPECT_TRUE(web_.WebModified && web_.DirtyWeb);
    return "delete link " + a->Key + " " + b->Key;
  }

  std::string DeleteNode() {
    const NodePtr nd = AnyTask();
    if (!nd) return "delete node: no task";
    const std::size_t count = web_.NodeTable.Count();
    Unmark();
    ed_.DeleteNode(nd);
    state_.ClearSelection();  // as the command does
    EXPECT_EQ(web_.NodeTable.Count(), count - 1);
    EXPECT_FALSE(web_.NodeTable.Exists(nd->Key));
    for (const LinkPtr& l : web_.LinkTable.Items()) EXPECT_TRUE(l->Nd1 != nd && l->Nd2 != nd);
    EXPECT_TRUE(web_.WebModified && web_.DirtyWeb);
    return "delete node " + nd->Key;
  }

  std::string Rebuild() {
    if (web_.NodeTable.Count() == 0) return "rebuild: empty web";
    if (ed_.AddDummyNodes(ComputeHomePositions(8265, 7410))) state_.ClearSelection();
    EXPECT_FALSE(web_.DirtyWeb);
    const std::vector<NodePtr> nodes = web_.NodeTable.Items();
    EXPECT_EQ(nodes[nodes.size() - 2]->Key, kStartKey);
    EXPECT_EQ(nodes.back()->Key, kFinishKey);
    // "St" links to exactly the Initiators, "Fn" is linked from exactly the Terminators.
    for (const NodePtr& n : Tasks()) {
      const LinkPtr in = web_.LinkTable.Item(LinkKey(kStartKey, n->Key));
      const LinkPtr out = web_.LinkTable.Item(LinkKey(n->Key, kFinishKey));
      EXPECT_EQ(in && in->Nd1 == web_.StartNode(), n->Initiator) << n->Key;
      EXPECT_EQ(out && out->Nd2 == web_.FinishNode(), n->Terminator) << n->Key;
      if (out) {
        EXPECT_EQ(out->Length, RoundHalfEven(n->Length)) << n->Key;
      }
    }
    return "rebuild";
  }

  std::string Select() {
    state_.ClearSelection();
    state_.FromNode = AnyTask();
    if (state_.FromNode && Pick(2)) state_.ToNode = AnyTask();
    return "select";
  }

  // What an analysis leaves: InLinks that hold links, some of which later leave the web.
  std::string MarkInLinks() {
    for (const LinkPtr& l : web_.LinkTable.Items())
      if (Pick(2)) l->Nd2->InLink = l;
    return "mark InLinks";
  }

  void Hold() {
    for (const NodePtr& n : web_.NodeTable.Items()) heldNodes_.push_back(n);
    for (const LinkPtr& l : web_.LinkTable.Items()) heldLinks_.push_back(l);
  }

  std::mt19937 rng_;
  Web web_;
  Selection state_;
  Editor ed_{web_};
  std::optional<Refusal> refusal_;  // of the step's operation
  std::vector<std::weak_ptr<Node>> heldNodes_;
  std::vector<std::weak_ptr<Link>> heldLinks_;
};

TEST(WebProperty, RandomEditingKeepsTheInvariantsAndFreesEverything) {
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomEditing run(seed);
    run.Run(100);
    if (::testing::Test::HasFailure()) return;
    run.ClearAndExpectAllFreed();
  }
}

}  // namespace
}  // namespace tarnel::test
