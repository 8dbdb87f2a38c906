#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeAnalysis.h"
#include "ModelFixture.h"
#include "files/WebFile.h"
#include "model/EditStep.h"
#include "model/Grid.h"
#include "model/Numbers.h"

namespace tarnel::test {
namespace {

// Keys that collide through "-" (A-B to C and A to B-C), reserved keys and plain numbers.
// MeetingKey adds the keys that collide with the links of "St" and "Fn".
const std::vector<std::string> kKeys = {"1",   "2",   "3",   "A",   "B",   "C",  "x",  "a",
                                        "A-B", "B-C", "b-x", "a-b", "C-x", "St", "Fn", "st"};
const std::vector<float> kLengths = {0, 1, 2.5f, 3.5f, 7, 0.1f};

// Every key of one to three characters from "a", "b" and "-": link keys of different node
// pairs meet all the time, and so do a link's key and the reverse key of another.
std::vector<std::string> DashedKeys() {
  std::vector<std::string> keys{""};
  std::vector<std::string> all;
  for (int length = 1; length <= 3; ++length) {
    std::vector<std::string> longer;
    for (const std::string& k : keys)
      for (const char c : {'a', 'b', '-'}) longer.push_back(k + c);
    all.insert(all.end(), longer.begin(), longer.end());
    keys = std::move(longer);
  }
  return all;
}

// How the proposed changes of key came out (those that keep the key are not counted).
struct RekeyCounts {
  long proposed = 0;
  long accepted = 0;
  long refusedNode = 0;   // a key that is reserved or another node's
  long refusedLink = 0;   // the links would not read back
  long laterReverse = 0;  // made, with a link's reverse key held by a later link
};

// How many of every 100 steps take each operation (the rest mark InLinks), and whether every
// step is checked against the read-back of the web (Update always checks its own change).
struct Mix {
  int insert, update, addLink, deleteLink, deleteNode, move, rebuild, select;
  bool readBackEveryStep;
  bool rebuildEveryStep = false;
};
constexpr Mix kAllOperations{20, 14, 24, 8, 8, 6, 10, 5, true};
constexpr Mix kMostlyReKeys{14, 36, 40, 2, 2, 0, 4, 1, false};
constexpr Mix kRebuiltEveryStep{20, 14, 24, 8, 8, 6, 0, 5, false, true};

// One random web, changed step by step through the editor, with an independent expectation
// for each step and the web's invariants checked after every one.
class RandomEditing {
 public:
  RandomEditing(unsigned seed, const std::vector<std::string>& keys, const Mix& mix,
                RekeyCounts& counts)
      : rng_(seed), keys_(keys), mix_(mix), counts_(counts) {}

  void Run(int steps) {
    for (int step = 0; step < steps; ++step) {
      refusal_.reset();
      int op = Pick(100);
      const auto next = [&op](int share) { return (op -= share) < 0; };
      std::string what;
      bool updated = false;
      if (next(mix_.insert)) {
        what = Command([&] { return Insert(); });
      } else if (next(mix_.update)) {
        what = Command([&] { return Update(); });
        updated = true;
      } else if (next(mix_.addLink)) {
        what = Command([&] { return AddLink(); });
      } else if (next(mix_.deleteLink)) {
        what = Command([&] { return DeleteLink(); });
      } else if (next(mix_.deleteNode)) {
        what = Command([&] { return DeleteNode(); });
      } else if (next(mix_.move)) {
        what = Command([&] { return Move(); });
      } else if (next(mix_.rebuild)) {
        what = Rebuild();
      } else if (next(mix_.select)) {
        what = Select();
      } else {
        what = MarkInLinks();
      }
      if (mix_.rebuildEveryStep) what += ", " + Rebuild();
      ASSERT_EQ(WebInvariantViolation(web_, state_), "") << "step " << step << ": " << what;
      if (mix_.rebuildEveryStep) ExpectDenseView();
      if (!updated && mix_.readBackEveryStep) ExpectReadsBack();
      if (::testing::Test::HasFailure()) {
        FAIL() << "step " << step << ": " << what;
      }
      Hold();
    }
  }

  // The web's dense view, made of a web that the Editor made and rebuilt, is in order: every
  // node of NodeTable once, "St" first and "Fn" last, and node by node the links of its Links
  // in their order, each to a later node.
  void ExpectDenseView() {
    DenseWeb& d = web_.Dense;
    d.Make(web_);
    if (web_.NodeTable.Count() == 0) return;
    ASSERT_TRUE(d.Sorted);
    ASSERT_EQ(d.NodeCount(), web_.NodeTable.Count());
    ASSERT_EQ(d.Arcs.size(), web_.LinkTable.Count());
    EXPECT_EQ(d.Nodes[d.Start], web_.StartNode().get());
    EXPECT_EQ(d.Nodes[d.Finish], web_.FinishNode().get());
    EXPECT_EQ(d.Start, 0);
    EXPECT_EQ(static_cast<std::size_t>(d.Finish), d.NodeCount() - 1);
    web_.NodeTable.ForEach([&](const NodePtr& n) {
      ASSERT_TRUE(d.Holds(*n)) << n->Key;
      const int32_t i = n->DenseIndex;
      int32_t a = d.FirstArc[i];
      n->Links.ForEach([&](const LinkPtr& l) {
        ASSERT_LT(a, d.FirstArc[i + 1]) << l->Key;
        EXPECT_EQ(d.Links[a], l.get()) << l->Key;
        EXPECT_TRUE(d.Holds(*l)) << l->Key;
        EXPECT_EQ(d.Nodes[d.Arcs[a].To], l->Nd2.get()) << l->Key;
        EXPECT_GT(d.Arcs[a].To, i) << l->Key;
        EXPECT_EQ(d.Arcs[a].Length, l->Length) << l->Key;
        ++a;
      });
      EXPECT_EQ(a, d.FirstArc[i + 1]) << n->Key;
    });
  }

  // From now on every command is recorded as one step, as the window's commands are, and the
  // state after it is kept: the tasks and task links with their order, places, lengths and
  // flags, the saved bytes, and, when the web was rebuilt right after the step, as a refresh
  // does, every entry of every table.
  void StartRecording() {
    recording_ = true;
    history_.clear();
    states_.clear();
    Rebuild();
    states_.push_back(Capture(true));
    at_ = 0;
  }

  // Undoes every step, then redoes every step, then undoes, redoes and takes new steps at
  // random; after each undo or redo the web must be in the state kept for that point.
  void UndoAndRedo(int moves) {
    while (at_ > 0) {
      ASSERT_NO_FATAL_FAILURE(Back());
    }
    while (at_ < history_.size()) {
      ASSERT_NO_FATAL_FAILURE(Forward());
    }
    for (int move = 0; move < moves; ++move) {
      const int choice = Pick(3);
      if (choice == 0 && at_ > 0) {
        ASSERT_NO_FATAL_FAILURE(Back());
      } else if (choice == 1 && at_ < history_.size()) {
        ASSERT_NO_FATAL_FAILURE(Forward());
      } else {
        ASSERT_NO_FATAL_FAILURE(Run(1));
      }
    }
  }

  // Empties the web and the selection; every node and link ever made must be freed.
  void ClearAndExpectAllFreed() {
    history_.clear();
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
  void Unmark() { web_.DirtyWeb = false; }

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

  // A web as a list of lines: each node (the tasks only, or every node) with its key, place,
  // length, flags and the keys of its Links, then each link with its key, ends and length,
  // all in table order.
  static std::vector<std::string> Listing(const Web& web, bool everything) {
    const auto shown = [&](const Link& l) {
      return everything || (l.Nd1->Key != kStartKey && l.Nd2->Key != kFinishKey);
    };
    std::vector<std::string> out;
    web.NodeTable.ForEach([&](const NodePtr& n) {
      if (!everything && IsReservedKey(n->Key)) return;
      std::string line = n->Key + " " + FormatNumber(n->X) + " " + FormatNumber(n->Y) + " " +
                         FormatNumber(n->Length) + (n->Initiator ? " I" : " -") +
                         (n->Terminator ? "T" : "-") + " |";
      n->Links.ForEach([&](const LinkPtr& l) {
        if (shown(*l)) line += " " + l->Key;
      });
      out.push_back(line);
    });
    web.LinkTable.ForEach([&](const LinkPtr& l) {
      if (shown(*l)) {
        out.push_back(l->Key + ": " + l->Nd1->Key + " -> " + l->Nd2->Key + " " +
                      FormatNumber(l->Length));
      }
    });
    return out;
  }

  struct State {
    std::vector<std::string> tasks;
    std::string bytes;
    std::optional<std::vector<std::string>> everything;  // right after a rebuild
  };
  State Capture(bool rebuilt) const {
    return {Listing(web_, false), WriteWebDocument(web_, 7410, 8265),
            rebuilt ? std::optional(Listing(web_, true)) : std::nullopt};
  }

  // The web is in the state kept for the present point of the history; rebuilt, as the
  // refresh after an undo or redo does, it holds every entry of the kept state.
  void ExpectKeptState(const char* what) {
    const State& kept = states_[at_];
    ASSERT_EQ(Listing(web_, false), kept.tasks) << what << " to " << at_;
    EXPECT_EQ(WriteWebDocument(web_, 7410, 8265), kept.bytes) << what << " to " << at_;
    EXPECT_TRUE(web_.DirtyWeb);
    if (Pick(4) == 0) return;  // the next step comes before a rebuild
    Rebuild();
    if (kept.everything) {
      EXPECT_EQ(Listing(web_, true), *kept.everything) << what << " to " << at_;
    }
  }
  void Back() {
    const EditStep& step = *history_[--at_];
    Undo(web_, step);
    state_.ClearSelection();
    EXPECT_EQ(web_.NodeCounter, step.CounterBefore);
    ExpectKeptState("undo");
  }
  void Forward() {
    const EditStep& step = *history_[at_++];
    Redo(web_, step);
    state_.ClearSelection();
    EXPECT_EQ(web_.NodeCounter, step.CounterAfter);
    ExpectKeptState("redo");
  }

  // Runs a command; while recording, as one step, which is kept unless it is empty. A step
  // holds what changed: empty exactly when nothing did (NodeCounter aside).
  template <typename F>
  std::string Command(F command) {
    if (!recording_) return command();
    auto step = std::make_unique<EditStep>();
    const std::vector<std::string> before = Listing(web_, false);
    const int16_t counter = web_.NodeCounter;
    ed_.Record(step.get());
    const std::string what = command();
    ed_.Record(nullptr);
    EXPECT_EQ(step->CounterBefore, counter) << what;
    EXPECT_EQ(step->CounterAfter, web_.NodeCounter) << what;
    EXPECT_EQ(step->Empty(), Listing(web_, false) == before) << what;
    if (step->Empty()) return what;
    history_.resize(at_);
    states_.resize(at_ + 1);
    history_.push_back(std::move(step));
    ++at_;
    // The refresh after a command rebuilds "St" and "Fn"; not always, so that steps also meet
    // webs whose links of "St" and "Fn" stand between task links.
    const bool rebuilt = Pick(4) > 0;
    if (rebuilt) Rebuild();
    states_.push_back(Capture(rebuilt));
    return what;
  }

  // A drag of a task over a few grid points, perhaps back to where it started.
  std::string Move() {
    const NodePtr nd = AnyTask();
    if (!nd) return "move: no task";
    const Point from{nd->X, nd->Y};
    Unmark();
    for (int i = Pick(3); i >= 0; --i) {
      ed_.MoveNode(nd, static_cast<float>(Pick(6) * 500), static_cast<float>(Pick(3) * 500));
    }
    if (Pick(4) == 0) ed_.MoveNode(nd, from.X, from.Y);
    EXPECT_FALSE(web_.DirtyWeb);
    return "move " + nd->Key;
  }

  std::string Insert() {
    // The Add Node command raises NodeCounter before it asks for the key.
    if (Pick(2)) web_.StepNodeCounter();
    const std::string key = OneOf(keys_);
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

  // Whether a link's reverse key is the key of a link after it: a web that reads back, which a
  // check blind to the order would refuse.
  bool LaterLinkHoldsAReverseKey() const {
    std::set<std::string> reverseKeys;
    bool found = false;
    web_.LinkTable.ForEach([&](const LinkPtr& l) {
      found = found || reverseKeys.count(l->Key);
      reverseKeys.insert(LinkKey(l->Nd2->Key, l->Nd1->Key));
    });
    return found;
  }

  // A key that no node holds, when there is one.
  std::string FreeKey() {
    std::vector<std::string> free;
    for (const std::string& k : keys_)
      if (!web_.NodeTable.Exists(k)) free.push_back(k);
    return free.empty() ? OneOf(keys_) : OneOf(free);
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
    // Mostly one that no other node holds.
    std::vector<std::string> free;
    for (const std::string& k : keys)
      if (!web_.NodeTable.Exists(k)) free.push_back(k);
    if (!free.empty() && Pick(4) > 0) return OneOf(free);
    return keys.empty() ? OneOf(keys_) : OneOf(keys);
  }

  // Every node and link of a web, in order: keys, places and lengths, and each link's ends.
  static std::vector<std::string> Listed(const Web& web) {
    std::vector<std::string> out;
    web.NodeTable.ForEach([&](const NodePtr& n) {
      out.push_back(n->Key + " " + FormatNumber(n->X) + " " + FormatNumber(n->Y) + " " +
                    FormatNumber(n->Length));
    });
    web.LinkTable.ForEach(
        [&](const LinkPtr& l) { out.push_back(l->Nd1->Key + " -> " + l->Nd2->Key); });
    return out;
  }

  // The tasks and task links of the web as they would be with nd keyed `key` and of this
  // length, when that web, written and read back, gives the same tasks and links; nullopt when
  // it does not read back whole. Made apart from the editor: a copy of the tasks and task
  // links. Two entries of one key cannot both be filed in the copy, nor read back: the reader
  // leaves the second out.
  std::optional<std::vector<std::string>> ReadBackRekeyed(const NodePtr& nd, const std::string& key,
                                                          float length) const {
    Web copy;
    std::map<const Node*, NodePtr> made;
    bool shared = false;  // a key taken twice
    web_.NodeTable.ForEach([&](const NodePtr& n) {
      if (IsReservedKey(n->Key)) return;
      auto c = std::make_shared<Node>();
      c->Key = n == nd ? key : n->Key;
      c->X = n->X;
      c->Y = n->Y;
      c->Length = n == nd ? length : n->Length;
      shared = !copy.NodeTable.Add(c->Key, c) || shared;
      made[n.get()] = c;
    });
    web_.LinkTable.ForEach([&](const LinkPtr& l) {
      if (l->Nd1->Key == kStartKey || l->Nd2->Key == kFinishKey) return;
      auto c = std::make_shared<Link>();
      c->Nd1 = made.at(l->Nd1.get());
      c->Nd2 = made.at(l->Nd2.get());
      c->Key = LinkKey(c->Nd1->Key, c->Nd2->Key);
      shared = !copy.LinkTable.Add(c->Key, c) || shared;
    });
    if (shared) return std::nullopt;
    const std::vector<std::string> listed = Listed(copy);
    Web again;
    Editor ed(again);
    const ReadOutcome read = ReadWebBytes(WriteWebDocument(copy, 7410, 8265), "web.xml", ed);
    if (!read.Ok || !read.Skipped.empty() || Listed(again) != listed) return std::nullopt;
    return listed;
  }

  // Every proposed key is checked against the read-back of the web with that key: refused
  // exactly when that web would not read back whole.
  std::string Update() {
    const NodePtr nd = AnyTask();
    if (!nd) return "update: no task";
    const std::string old = nd->Key;
    const int choice = Pick(4);
    const std::string key = choice == 0   ? old
                            : choice == 1 ? OneOf(keys_)
                            : choice == 2 ? FreeKey()
                                          : MeetingKey(nd);
    const float length = OneOf(kLengths);
    const std::optional<std::vector<std::string>> readBack = ReadBackRekeyed(nd, key, length);
    const int place = [&] {
      const auto items = web_.NodeTable.Items();
      return static_cast<int>(std::find(items.begin(), items.end(), nd) - items.begin());
    }();
    const bool taken = key != old && web_.NodeTable.Exists(key);
    const bool laterReverseBefore = LaterLinkHoldsAReverseKey();
    const bool reserved = key != old && IsReservedTaskKey(key);
    Unmark();
    refusal_ = ed_.UpdateNode(nd, key, length);
    const bool done = !refusal_;
    EXPECT_EQ(done, readBack.has_value()) << old << " -> " << key;
    if (reserved) {
      ExpectMessage("The Key ' " + key + " ' is reserved");
    } else if (taken) {
      ExpectMessage("The Node ' " + key + " ' already exists");
    } else if (!done) {
      EXPECT_EQ(refusal_->Title, "Ignoring Duplicate Link");
    }
    if (key != old) {
      ++counts_.proposed;
      ++(done ? counts_.accepted : reserved || taken ? counts_.refusedNode : counts_.refusedLink);
    }
    ExpectChanged(done);
    EXPECT_EQ(nd->Key, done ? key : old);
    EXPECT_EQ(web_.NodeTable.Items()[place], nd) << "keeps its place";
    if (done) {
      EXPECT_EQ(nd->Length, length);
      for (const LinkPtr& l : nd->Links.Items()) EXPECT_EQ(l->Length, length) << l->Key;
      if (readBack) {
        EXPECT_EQ(Stored(web_), *readBack);
      }
      if (!laterReverseBefore && LaterLinkHoldsAReverseKey()) ++counts_.laterReverse;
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
    EXPECT_TRUE(web_.DirtyWeb);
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
    EXPECT_TRUE(web_.DirtyWeb);
    return "delete node " + nd->Key;
  }

  // The rebuild, which keeps "St" and "Fn" where they stand, against the full rebuild, which
  // deletes them and makes them anew: every entry of every table the same, in the same order.
  std::string Rebuild() {
    if (web_.NodeTable.Count() == 0) return "rebuild: empty web";
    const HomePositions home = ComputeHomePositions(8265, 7410);
    const NodePtr start = web_.StartNode();
    const bool hadDummies = start != nullptr;
    if (ed_.AddDummyNodes(home)) state_.ClearSelection();
    if (hadDummies) {
      EXPECT_EQ(web_.StartNode(), start) << "kept, not made anew";
    }
    const std::vector<std::string> kept = Listing(web_, true);
    ed_.DeleteNode(web_.StartNode());
    ed_.DeleteNode(web_.FinishNode());
    ed_.AddDummyNodes(home);
    EXPECT_EQ(Listing(web_, true), kept) << "against the full rebuild";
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
      if (Pick(2)) SetInLink(web_, *l->Nd2, l.get());
    return "mark InLinks";
  }

  void Hold() {
    for (const NodePtr& n : web_.NodeTable.Items()) heldNodes_.push_back(n);
    for (const LinkPtr& l : web_.LinkTable.Items()) heldLinks_.push_back(l);
  }

  bool recording_ = false;
  std::vector<std::unique_ptr<EditStep>> history_;
  std::vector<State> states_;  // states_[i]: after the first i steps of the history
  std::size_t at_ = 0;         // the steps done
  std::mt19937 rng_;
  const std::vector<std::string>& keys_;
  const Mix& mix_;
  RekeyCounts& counts_;
  Web web_;
  Selection state_;
  Editor ed_{web_};
  std::optional<Refusal> refusal_;  // of the step's operation
  std::vector<std::weak_ptr<Node>> heldNodes_;
  std::vector<std::weak_ptr<Link>> heldLinks_;
};

void RunSeeds(const std::vector<std::string>& keys, const Mix& mix, unsigned seeds, int steps,
              const char* name) {
  RekeyCounts counts;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomEditing run(seed, keys, mix, counts);
    run.Run(steps);
    if (::testing::Test::HasFailure()) return;
    run.ClearAndExpectAllFreed();
  }
  std::printf(
      "%s: %ld changes of key proposed, %ld made (%ld with a reverse key held by a later link), "
      "%ld refused for the node's key, %ld for the links\n",
      name, counts.proposed, counts.accepted, counts.laterReverse, counts.refusedNode,
      counts.refusedLink);
}

TEST(WebProperty, RandomEditingKeepsTheInvariantsAndFreesEverything) {
  RunSeeds(kKeys, kAllOperations, 1000, 100, "mixed keys");
}

// Random commands, each recorded as a step with rebuilds between them; then all undone, all
// redone, and undone, redone and added to at random: the web goes through exactly the states
// it had.
TEST(WebProperty, UndoAndRedoGiveBackEveryStateExactly) {
  RekeyCounts counts;
  for (const auto& keys : {kKeys, DashedKeys()}) {
    for (unsigned seed = 1; seed <= 100; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      RandomEditing run(seed, keys, kAllOperations, counts);
      run.Run(30);
      run.StartRecording();
      run.Run(60);
      run.UndoAndRedo(80);
      if (::testing::Test::HasFailure()) return;
      run.ClearAndExpectAllFreed();
    }
  }
}

// After every step the rebuild gives the tables of a full rebuild.
TEST(WebProperty, RebuildAfterEveryStepGivesTheTablesOfAFullRebuild) {
  RunSeeds(kKeys, kRebuiltEveryStep, 300, 100, "rebuilt every step");
}

// Keys of "a", "b" and "-" only and mostly changes of key, which make link keys meet.
TEST(WebProperty, ChangesOfDashedKeysAreRefusedExactlyWhenTheWebWouldNotReadBack) {
  RunSeeds(DashedKeys(), kMostlyReKeys, 300, 150, "dashed keys");
}

}  // namespace
}  // namespace tarnel::test
