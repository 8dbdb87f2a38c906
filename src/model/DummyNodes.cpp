// The rebuild of "St" and "Fn": Editor::AddDummyNodes.
//
// The rebuild gives the tables that deleting "St" and "Fn" and making them anew would give:
// NodeTable ends with "St", "Fn"; LinkTable holds the task links in their order, then for each
// task in NodeTable order its link from "St" (when it is an Initiator) and its link to "Fn"
// (when it is a Terminator, with its Length rounded); "St"'s Links hold its links in that order,
// and each task's link to "Fn" is the last of its Links. An edit changes the links of a few
// tasks only, so where "St" and "Fn" stand already the rebuild keeps them and every link of
// theirs that stays, takes out those that go, makes those that come and puts each in its place:
// one pass over the tasks and one over the links' keys, without hashing a key but for the links
// that come or go.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Editor.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

// A link of "St" or "Fn" that the tasks ask for, in the order of the rebuild.
struct Wanted {
  Node* task = nullptr;
  std::string_view key;  // the task's, as NodeTable holds it
  bool start = false;    // "St" -> task, else task -> "Fn"
  int32_t length = 0;
};

// A link of "St" or "Fn" as LinkTable holds it.
struct Held {
  Link* link = nullptr;
  const Node* task = nullptr;  // its end that is not "St" or "Fn"
  bool start = false;
};

// A link is keyed after its ends, and keeps to them when one is re-keyed (Web::Rekey), so the
// link that a task asks for is the one held with that task at its end: found without reading
// a key.
bool Matches(const Held& h, const Wanted& w) {
  return h.start == w.start && h.task == w.task;
}

}  // namespace

bool Editor::KeepDummyNodes(const NodePtr& st, const NodePtr& fn, const HomePositions& home) {
  if (fn->Links.Count() != 0) return false;
  // The tasks' links in the order the rebuild makes them; where "St" and "Fn" stand.
  std::vector<Wanted> wanted;
  wanted.reserve(web_.NodeTable.Count() + 16);
  std::size_t place = 0, stPlace = 0, fnPlace = 0;
  web_.NodeTable.ForEachEntry([&](std::string_view key, const NodePtr& nd) {
    Node* n = nd.get();
    if (n == st.get()) {
      stPlace = place;
    } else if (n == fn.get()) {
      fnPlace = place;
    } else {
      if (n->Initiator) wanted.push_back({n, key, true, 0});
      if (n->Terminator) wanted.push_back({n, key, false, LinkLengthOf(n->Length)});
    }
    ++place;
  });
  const std::size_t nodes = web_.NodeTable.Count();
  if (stPlace > fnPlace) return false;
  const bool dummiesLast = stPlace == nodes - 2 && fnPlace == nodes - 1;

  // The links of "St" and "Fn" in LinkTable order, and whether a task link follows one.
  std::vector<Held> held;
  held.reserve(wanted.size() + 16);
  std::size_t taskLinks = 0, startLinks = 0;
  bool taskLinkAfter = false;
  web_.LinkTable.ForEachEntry([&](std::string_view key, const LinkPtr& l) {
    if (IsStartLinkKey(key)) {
      held.push_back({l.get(), l->Nd2.get(), true});
      ++startLinks;
    } else if (IsFinishLinkKey(key)) {
      held.push_back({l.get(), l->Nd1.get(), false});
    } else {
      ++taskLinks;
      taskLinkAfter = taskLinkAfter || !held.empty();
    }
  });
  if (startLinks != st->Links.Count()) return false;

  // Both lists follow NodeTable's order (a rebuild made the links in it, tasks keep their order
  // among themselves, and a link that comes is put in its place), so one walk along both pairs
  // them: a held link that no wanted one matches goes, unless its task still asks for it further
  // on, in which case the wanted link before it comes.
  const auto stillWanted = [&](const Held& h) {
    const Node* task = h.task;
    if (!task || task == st.get() || task == fn.get()) return false;
    return (h.start ? task->Initiator : task->Terminator) &&
           web_.NodeTable.Item(task->Key).get() == task;
  };
  std::vector<Link*> gone;
  std::vector<std::size_t> coming;  // indices into wanted
  std::vector<std::pair<Link*, int32_t>> relength;
  std::vector<Link*> notLast;  // links to "Fn" that are not the last of their task's Links
  std::size_t j = 0;
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    const Wanted& w = wanted[k];
    while (j < held.size() && !Matches(held[j], w) && !stillWanted(held[j])) {
      gone.push_back(held[j++].link);
    }
    if (j < held.size() && Matches(held[j], w)) {
      Link* l = held[j++].link;
      if (!w.start) {
        if (l->Length != static_cast<float>(w.length)) relength.emplace_back(l, w.length);
        if (w.task->Links.Count() > 1 && w.task->Links.Back() != l) notLast.push_back(l);
      }
    } else {
      coming.push_back(k);
    }
  }
  for (; j < held.size(); ++j) {
    if (stillWanted(held[j])) return false;  // out of order: a full rebuild puts it right
    gone.push_back(held[j].link);
  }
  // A link that comes must not be held out of order already.
  for (const std::size_t k : coming) {
    const Wanted& w = wanted[k];
    if (web_.LinkTable.Exists(w.start ? LinkKey(kStartKey, w.task->Key)
                                      : LinkKey(w.task->Key, kFinishKey))) {
      return false;
    }
  }

  // The links that come, put in at their places: LinkTable's after the task links in the order
  // of `wanted`, "St"'s among its own in that order, a task's link to "Fn" at the end of its
  // Links. Should memory run out, the web stays as it was but for the changes above, which a
  // later rebuild finds done. They are made before anything changes (the keys in `wanted` are
  // NodeTable's own).
  std::vector<LinkPtr> made;
  std::vector<KeyedTable<Link>::Placed> inTable, inStart;
  made.reserve(coming.size());
  inTable.reserve(coming.size());
  std::size_t starts = 0;  // wanted links from "St" before wanted[k]
  std::size_t next = 0;
  for (std::size_t k = 0; k < wanted.size() && next < coming.size(); ++k) {
    const Wanted& w = wanted[k];
    if (coming[next] == k) {
      auto link = std::make_shared<Link>();
      link->Nd1 = w.start ? st : web_.NodeTable.Item(w.key);
      link->Nd2 = w.start ? web_.NodeTable.Item(w.key) : fn;
      link->Key = LinkKey(link->Nd1->Key, link->Nd2->Key);
      link->Length = static_cast<float>(w.length);
      inTable.push_back({taskLinks + k, link});
      if (w.start) inStart.push_back({starts, link});
      made.push_back(std::move(link));
      ++next;
    }
    starts += w.start;
  }
  // The changes. "St" and "Fn" go home, behind the tasks.
  st->X = home.Start.X;
  st->Y = home.Start.Y;
  fn->X = home.Finish.X;
  fn->Y = home.Finish.Y;
  if (!dummiesLast) {
    web_.NodeTable.MoveToEnd(
        [&](std::string_view, const NodePtr& n) { return n == st || n == fn; });
  }
  for (Link* l : gone) {
    const std::string key = l->Key;
    Node* from = l->Nd1.get();
    DropInLink(*l);
    web_.LinkTable.Remove(key);
    from->Links.Remove(key);  // the last reference: l is freed
  }
  for (const auto& [l, length] : relength) l->Length = static_cast<float>(length);
  for (Link* l : notLast) {
    Node& from = *l->Nd1;
    const LinkPtr keep = from.Links.Item(l->Key);
    from.Links.Remove(keep->Key);
    from.Links.Add(keep->Key, keep);
  }
  if (taskLinkAfter) {
    web_.LinkTable.MoveToEnd(
        [](std::string_view key, const LinkPtr&) { return IsDummyLinkKey(key); });
  }
  if (coming.empty()) return true;

  // What is done, for taking it back. The Order keeps no link of "St" or "Fn" (MakeLink).
  bool inStartLinks = false;
  std::size_t finished = 0;  // links to "Fn" filed in their tasks' Links, in the order of made
  try {
    [[maybe_unused]] bool ok = st->Links.AddAt(std::move(inStart));
    assert(ok);
    inStartLinks = true;
    for (const LinkPtr& l : made) {
      if (l->Nd1 == st) continue;
      ok = l->Nd1->Links.Add(l->Key, l);
      assert(ok);
      ++finished;
    }
    ok = web_.LinkTable.AddAt(std::move(inTable));
    assert(ok);
  } catch (...) {
    for (const LinkPtr& l : made) {
      if (l->Nd1 == st) {
        if (inStartLinks) st->Links.Remove(l->Key);
      } else if (finished > 0) {
        l->Nd1->Links.Remove(l->Key);
        --finished;
      }
    }
    throw;
  }
  return true;
}

bool Editor::AddDummyNodes(const HomePositions& home) {
  const NodePtr st = web_.StartNode();
  const NodePtr fn = web_.FinishNode();
  if (st && fn && KeepDummyNodes(st, fn, home)) {
    // As deleting the old ones would.
    MarkChanged();
    web_.DirtyWeb = false;
    return true;
  }
  const bool replacing = st != nullptr;
  if (replacing) {
    DeleteNode(st);
    DeleteNode(fn);
  }
  // "St" first in the Order and "Fn" last, so that their links go forward in it.
  const auto dummy = [this](const char* key, Point at, bool first) {
    auto nd = std::make_shared<Node>();
    nd->X = at.X;
    nd->Y = at.Y;
    nd->Key = key;
    nd->Initiator = nd->Terminator = false;
    web_.NodeTable.Add(key, nd);
    web_.Order.AddNode(nd.get(), first);
    return nd;
  };
  const NodePtr start = dummy(kStartKey, home.Start, true);
  const NodePtr finish = dummy(kFinishKey, home.Finish, false);
  // The links go into LinkTable and Links tables only, so NodeTable can be walked directly.
  // No task key starts with "St-" or ends with "-Fn" (IsReservedTaskKey), so no task link
  // holds the key of one of these links or of its reverse, and they are made without tests.
  // LinkTable and "St"'s Links grow once.
  std::size_t starts = 0, finishes = 0;
  web_.NodeTable.ForEach([&](const NodePtr& n) {
    starts += n->Initiator;
    finishes += n->Terminator;
  });
  web_.LinkTable.Reserve(starts + finishes);
  start->Links.Reserve(starts);
  web_.NodeTable.ForEach([&](const NodePtr& n) {
    if (n->Initiator) MakeLink(start, n, 0);
    if (n->Terminator) MakeLink(n, finish, LinkLengthOf(n->Length));
  });
  web_.DirtyWeb = false;
  return replacing;
}

}  // namespace tarnel
