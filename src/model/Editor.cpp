#include "model/Editor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/Grid.h"
#include "model/Numbers.h"
#include "model/Text.h"
#include "model/WebState.h"

namespace tarnel {

namespace {
constexpr const char* kDuplicateLinkTitle = "Ignoring Duplicate Link";

Refusal NodeExists(const std::string& key) {
  return {"The Node ' " + key + " ' already exists", ""};
}
Refusal LinkExists(const std::string& key) {
  return {"The Link ' " + key + " ' already exists", kDuplicateLinkTitle};
}
Refusal ReverseExists(const std::string& fromKey, const std::string& toKey) {
  return {"The Reverse Link ' " + toKey + " - " + fromKey + " ' already exists",
          kDuplicateLinkTitle};
}

}  // namespace

namespace {

// What is wrong with a key, to follow "The " or "the ": "Key ' x ' is reserved"; nullopt for a
// key that a web file can store (and that a task may have, when reserved counts).
std::optional<std::string> KeyFault(const std::string& key, bool reserved) {
  if (reserved && IsReservedTaskKey(key)) return "Key ' " + key + " ' is reserved";
  if (const std::optional<Unstorable> bad = FirstUnstorable(key)) {
    return "Key ' " + key + " ' holds a character that a web file cannot store (" + bad->Code + ")";
  }
  if (Utf16Length(key) > kMaxKeyLength) {
    return "Key ' " + ShownKey(key) + " ' is longer than " + std::to_string(kMaxKeyLength) +
           " characters";
  }
  return std::nullopt;
}

std::optional<Refusal> AsRefusal(const std::optional<std::string>& fault) {
  if (!fault) return std::nullopt;
  return Refusal{"The " + *fault, ""};
}

}  // namespace

std::optional<Refusal> KeyRefusal(const std::string& key) {
  return AsRefusal(KeyFault(key, true));
}

std::optional<Refusal> UnstorableKeyRefusal(const std::string& key) {
  return AsRefusal(KeyFault(key, false));
}

std::optional<std::string> KeyReason(const std::string& key) {
  if (std::optional<std::string> fault = KeyFault(key, true)) return "the " + *fault;
  return std::nullopt;
}

std::optional<Refusal> LinkRefusal(LinkResult result, const Node& Task1, const Node& Task2) {
  switch (result) {
    case LinkResult::Reverse:
      return ReverseExists(Task1.Key, Task2.Key);
    case LinkResult::Duplicate:
      return LinkExists(LinkKey(Task1.Key, Task2.Key));
    case LinkResult::Loop:
      return Refusal{"The Link ' " + LinkKey(Task1.Key, Task2.Key) + " ' would make a loop",
                     "Ignoring Looping Link"};
    case LinkResult::Added:
    case LinkResult::MissingNode:
      break;
  }
  return std::nullopt;
}

void Editor::MarkChanged() {
  web_.DirtyWeb = true;
}

bool Editor::PositionTaken(float X, float Y) const {
  bool taken = false;
  web_.NodeTable.ForEach([&](const NodePtr& n) {
    if (n->X == X && n->Y == Y) taken = true;
  });
  return taken;
}

void Editor::Reserve(std::size_t tasks, std::size_t links) {
  web_.NodeTable.Reserve(tasks + 2);
  web_.LinkTable.Reserve(links);
  web_.Order.Reserve(tasks + 2, links);
}

std::optional<Refusal> Editor::InsertNode(float X, float Y, const std::string& Key, float Length) {
  if (std::optional<Refusal> bad = KeyRefusal(Key)) return bad;
  auto nd = std::make_shared<Node>();
  nd->X = X;
  nd->Y = Y;
  nd->Key = Key;
  nd->Length = Length;
  EditStep::Change change;
  if (recording_) {
    change.AddedNodes.push_back(nd);
    RoomForChange();
  }
  if (!web_.NodeTable.Add(Key, nd)) return NodeExists(Key);
  try {
    web_.Order.AddNode(nd.get());
  } catch (...) {  // out of memory: the web stays as it was
    web_.NodeTable.Remove(Key);
    throw;
  }
  Keep(std::move(change));
  MarkChanged();
  return std::nullopt;
}

namespace {

using Rekey = Web::Rekeyed;

// A link from "St" or to "Fn": no web file holds it.
bool IsDummyLink(const Link& l) {
  return l.Nd1->Key == kStartKey || l.Nd2->Key == kFinishKey;
}

// The place of a task among the tasks of NodeTable.
std::unordered_set<const Link*> SetOf(const std::vector<LinkPtr>& links) {
  std::unordered_set<const Link*> out;
  for (const LinkPtr& l : links) out.insert(l.get());
  return out;
}

std::size_t TaskPlace(const Web& web, const NodePtr& Nd) {
  std::size_t place = 0, found = 0;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (n == Nd) found = place;
    if (!IsReservedKey(n->Key)) ++place;
  });
  return found;
}

// Gives each task link its place among the task links of its From node's Links.
void SetPlacesInLinks(std::vector<EditStep::PlacedLink>& links) {
  std::unordered_map<const Link*, EditStep::PlacedLink*> wanted;
  for (EditStep::PlacedLink& p : links) wanted.emplace(p.Link.get(), &p);
  std::unordered_set<const Node*> done;
  for (const EditStep::PlacedLink& p : links) {
    const Node& from = *p.Link->Nd1;
    if (!done.insert(&from).second) continue;
    std::size_t place = 0;
    from.Links.ForEach([&](const LinkPtr& l) {
      if (IsDummyLink(*l)) return;
      if (const auto at = wanted.find(l.get()); at != wanted.end())
        at->second->PlaceInLinks = place;
      ++place;
    });
  }
}

// Whether the change is one of Nd's values and nothing else.
bool OnlyValuesOf(const EditStep::Change& c, const NodePtr& Nd) {
  return c.Nodes.size() == 1 && c.Nodes[0].Nd == Nd && c.Keys.empty() && c.Lengths.empty() &&
         c.AddedNodes.empty() && c.AddedLinks.empty() && c.RemovedNodes.empty() &&
         c.RemovedLinks.empty();
}

// The length of a key and the sum of its bytes: the same for a link's key and its reverse key.
std::uint64_t Fingerprint(const std::string& key) {
  std::uint32_t sum = 0;
  for (const char c : key) sum += static_cast<unsigned char>(c);
  return static_cast<std::uint64_t>(key.size()) << 32 | sum;
}

// Why the web, with Nd keyed Key, would not read back whole because of its links, or nullopt.
// Reading back files the links one by one in LinkTable order and refuses a link whose reverse
// key an earlier link holds, then one whose key an earlier link holds; the refusal given is
// the one it would meet first. The links of "St" and "Fn" are not in a file, and no task
// link's key or reverse key is theirs (IsReservedTaskKey). Links between other nodes keep their
// keys and read back, so only pairs with a re-keyed link can meet.
std::optional<Refusal> RekeyRefusal(const Web& web, const NodePtr& Nd, const std::string& Key,
                                    const std::vector<Rekey>& rekeys) {
  const auto keyOf = [&](const Node& n) -> const std::string& {
    return &n == Nd.get() ? Key : n.Key;
  };
  // The refusal of the link at `place`; a reverse key is tested before the key.
  std::optional<std::pair<std::size_t, Refusal>> first;
  const auto meet = [&](std::size_t place, bool reverse, const std::string& from,
                        const std::string& to) {
    const std::size_t rank = 2 * place + (reverse ? 0 : 1);
    if (first && first->first <= rank) return;
    first.emplace(rank, reverse ? ReverseExists(from, to) : LinkExists(LinkKey(from, to)));
  };
  // The re-keyed task links: each new key to the first of them that holds it, each new
  // reverse key to those that would hold it, in order.
  std::unordered_map<std::string, const Rekey*> newKeys;
  std::unordered_map<std::string, std::vector<const Rekey*>> newReverseKeys;
  for (const Rekey& r : rekeys) {
    if (IsDummyLink(*r.Link)) continue;
    const std::string& from = keyOf(*r.Link->Nd1);
    const std::string& to = keyOf(*r.Link->Nd2);
    if (!newKeys.emplace(r.NewKey, &r).second) meet(r.Place, false, from, to);
    newReverseKeys[LinkKey(to, from)].push_back(&r);
  }
  for (const auto& [reverseKey, holders] : newReverseKeys) {
    const auto held = newKeys.find(reverseKey);
    if (held == newKeys.end()) continue;
    for (const Rekey* r : holders) {
      if (held->second->Place < r->Place) {
        meet(r->Place, true, keyOf(*r->Link->Nd1), keyOf(*r->Link->Nd2));
      }
    }
  }
  // A link y that stays as it is meets a re-keyed one when its key, or its reverse key (y's To
  // key, "-" and its From key), is a new key or a new reverse key. A key with one "-" is only
  // that of a link between the same two keys, and no other node holds Key, so only new keys
  // with more "-" can meet y. A reverse key holds the same characters as its key: only a link
  // whose key matches a new key in length and in the sum of its bytes is looked at further,
  // and each link's key is read only a few times.
  std::unordered_set<std::size_t> lengths;
  std::unordered_set<std::uint64_t> prints;
  for (const auto& [key, r] : newKeys) {
    if (std::count(key.begin(), key.end(), '-') < 2) continue;
    lengths.insert(key.size());
    prints.insert(Fingerprint(key));
  }
  if (prints.empty()) return first ? std::optional(first->second) : std::nullopt;
  std::size_t place = 0;
  web.LinkTable.ForEach([&](const LinkPtr& y) {
    const std::size_t at = place++;
    // Whatever y meets is refused at y or later.
    if (first && first->first < 2 * at) return;
    if (y->Nd1 == Nd || y->Nd2 == Nd || IsDummyLink(*y) || !lengths.count(y->Key.size()) ||
        !prints.count(Fingerprint(y->Key))) {
      return;
    }
    const std::string& from = y->Nd1->Key;
    const std::string& to = y->Nd2->Key;
    // A re-keyed link holds y's reverse key, or its key.
    if (const auto r = newKeys.find(LinkKey(to, from));
        r != newKeys.end() && r->second->Place < at) {
      meet(at, true, from, to);
    }
    if (const auto r = newKeys.find(y->Key); r != newKeys.end()) {
      if (r->second->Place < at) {
        meet(at, false, from, to);
      } else {
        meet(r->second->Place, false, keyOf(*r->second->Link->Nd1), keyOf(*r->second->Link->Nd2));
      }
    }
    // y holds the reverse key of a later re-keyed link.
    if (const auto rs = newReverseKeys.find(y->Key); rs != newReverseKeys.end()) {
      for (const Rekey* r : rs->second) {
        if (r->Place > at) {
          meet(r->Place, true, keyOf(*r->Link->Nd1), keyOf(*r->Link->Nd2));
          break;
        }
      }
    }
  });
  return first ? std::optional(first->second) : std::nullopt;
}

}  // namespace

std::optional<Refusal> Editor::UpdateNode(const NodePtr& Nd, const std::string& Key, float Length) {
  if (!Nd) return std::nullopt;
  const std::string oldKey = Nd->Key;
  std::vector<Rekey> rekeys;
  if (Key != oldKey) {
    if (std::optional<Refusal> bad = KeyRefusal(Key)) return bad;
    if (web_.NodeTable.Exists(Key)) return NodeExists(Key);
    rekeys = web_.LinksRekeyed(Nd, Key);
    if (std::optional<Refusal> bad = RekeyRefusal(web_, Nd, Key, rekeys)) return bad;
  }
  if (recording_) {
    EditStep::Change change;
    if (Key != oldKey) change.Keys.push_back({Nd, oldKey, Key});
    EditStep::NodeValues after = ValuesOf(*Nd);
    after.Length = Length;
    if (after != ValuesOf(*Nd)) change.Nodes.push_back({Nd, ValuesOf(*Nd), after});
    Nd->Links.ForEach([&](const LinkPtr& l) {
      if (!IsDummyLink(*l) && l->Length != Length) change.Lengths.push_back({l, l->Length, Length});
    });
    Keep(std::move(change));
  }
  if (Key != oldKey) {
    // Out of memory part of the way, the keys are put back as they were.
    EditStep keys;
    keys.Changes.emplace_back().Keys.push_back({Nd, oldKey, Key});
    const WebState before(web_, keys, false);
    try {
      web_.Rekey(Nd, Key, rekeys);
    } catch (const std::bad_alloc&) {
      before.Restore(web_);
      if (recording_) recording_->Changes.pop_back();
      throw;
    }
  }
  Nd->Length = Length;
  Nd->Links.ForEach([&](const LinkPtr& l) { l->Length = Length; });
  MarkChanged();
  return std::nullopt;
}

void Editor::MoveNode(const NodePtr& Nd, float X, float Y) {
  if (!Nd || (Nd->X == X && Nd->Y == Y)) return;
  const EditStep::NodeValues before = ValuesOf(*Nd);
  const auto move = [&] {
    Nd->X = X;
    Nd->Y = Y;
  };
  if (!recording_ || IsReservedKey(Nd->Key)) {
    move();
    return;
  }
  // The moves of one node in a row, as a drag makes them, are one change; back where it
  // started, the node has not changed.
  std::vector<EditStep::Change>& changes = recording_->Changes;
  if (!changes.empty()) {
    EditStep::Change& last = changes.back();
    if (OnlyValuesOf(last, Nd)) {
      move();
      last.Nodes[0].After = ValuesOf(*Nd);
      if (last.Nodes[0].After == last.Nodes[0].Before) changes.pop_back();
      return;
    }
  }
  EditStep::Change change;
  change.Nodes.push_back({Nd, before, before});
  RoomForChange();
  move();
  change.Nodes[0].After = ValuesOf(*Nd);
  Keep(std::move(change));
}

void Editor::Record(EditStep* step) {
  const bool dummies = web_.NodeTable.Exists(kStartKey);
  if (recording_) {
    recording_->CounterAfter = web_.NodeCounter;
    recording_->DummiesAfter = dummies;
  }
  recording_ = step;
  if (step) {
    step->CounterBefore = web_.NodeCounter;
    step->DummiesBefore = dummies;
  }
}

void Editor::RoomForChange() {
  if (recording_) recording_->Changes.reserve(recording_->Changes.size() + 1);
}

void Editor::Keep(EditStep::Change&& change) {
  if (recording_ && !change.Empty()) recording_->Changes.push_back(std::move(change));
}

bool Editor::Reaches(const NodePtr& From, const NodePtr& Target) const {
  if (!From || !Target) return false;
  return web_.Order.Reaches(From.get(), Target.get());
}

LinkResult Editor::AddLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length) {
  if (!Task1 || !Task2) return LinkResult::MissingNode;
  if (web_.LinkTable.Exists(LinkKey(Task2->Key, Task1->Key))) return LinkResult::Reverse;
  if (Reaches(Task2, Task1)) return LinkResult::Loop;
  return MakeLink(Task1, Task2, Length);
}

LinkResult Editor::MakeLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length) {
  auto link = std::make_shared<Link>();
  link->Key = LinkKey(Task1->Key, Task2->Key);
  link->Length = static_cast<float>(Length);
  link->Nd1 = Task1;
  link->Nd2 = Task2;
  // What can run out of memory comes before the web changes, or puts it back.
  const bool recorded = recording_ && !IsDummyLink(*link);
  EditStep::Change change;
  if (recorded) {
    change.AddedLinks.push_back(link);
    change.Nodes.reserve(2);
    RoomForChange();
  }
  if (!web_.LinkTable.Add(link->Key, link)) return LinkResult::Duplicate;
  bool inLinks = false;
  try {
    inLinks = Task1->Links.Add(link->Key, link);
  } catch (...) {
    web_.LinkTable.Remove(link->Key);
    throw;
  }
  if (!inLinks) {
    web_.LinkTable.Remove(link->Key);
    return LinkResult::Duplicate;
  }
  // The Order keeps the task links only: nothing links into "St" or out of "Fn", so no path
  // between tasks runs through them.
  try {
    if (!IsDummyLink(*link)) web_.Order.AddLink(Task1.get(), Task2.get());
  } catch (...) {  // out of memory: the web stays as the Order knows it
    Task1->Links.Remove(link->Key);
    web_.LinkTable.Remove(link->Key);
    throw;
  }
  const EditStep::NodeValues from = ValuesOf(*Task1), to = ValuesOf(*Task2);
  if (Task1->Key != kStartKey) Task2->Initiator = false;
  if (Task2->Key != kFinishKey) Task1->Terminator = false;
  if (recorded) {
    if (ValuesOf(*Task1) != from) change.Nodes.push_back({Task1, from, ValuesOf(*Task1)});
    if (Task2 != Task1 && ValuesOf(*Task2) != to) {
      change.Nodes.push_back({Task2, to, ValuesOf(*Task2)});
    }
    Keep(std::move(change));
  }
  MarkChanged();
  return LinkResult::Added;
}

std::vector<EditStep::NodeChange> Editor::EndFlagsWithout(
    const std::vector<NodePtr>& touched, const std::unordered_set<const Link*>& gone) const {
  std::vector<EditStep::NodeChange> out;
  if (touched.empty()) return out;
  std::unordered_set<const Node*> tasks, hasTaskIn, hasTaskOut;
  for (const NodePtr& n : touched) {
    if (!IsReservedKey(n->Key)) tasks.insert(n.get());  // "St" and "Fn" keep both flags false
  }
  web_.LinkTable.ForEach([&](const LinkPtr& l) {
    if (gone.count(l.get())) return;
    if (tasks.count(l->Nd2.get()) && l->Nd1->Key != kStartKey) hasTaskIn.insert(l->Nd2.get());
    if (tasks.count(l->Nd1.get()) && l->Nd2->Key != kFinishKey) hasTaskOut.insert(l->Nd1.get());
  });
  for (const NodePtr& n : touched) {
    if (!tasks.erase(n.get())) continue;  // each once
    EditStep::NodeValues after = ValuesOf(*n);
    if (!hasTaskIn.count(n.get())) after.Initiator = true;
    if (!hasTaskOut.count(n.get())) after.Terminator = true;
    if (after != ValuesOf(*n)) out.push_back({n, ValuesOf(*n), after});
  }
  return out;
}

void Editor::DeleteLink(const NodePtr& Task1, const NodePtr& Task2) {
  if (!Task1 || !Task2) return;
  auto between = [&](const LinkPtr& l) {
    return (l->Nd1 == Task1 && l->Nd2 == Task2) || (l->Nd1 == Task2 && l->Nd2 == Task1);
  };
  // Everything that takes memory first; then the web changes by steps that take none.
  EditStep::Change change;
  const std::vector<LinkPtr> gone = LinksOut(between, change);
  const std::unordered_set<const Link*> goneSet = SetOf(gone);
  std::vector<EditStep::NodeChange> flags = EndFlagsWithout({Task1, Task2}, goneSet);
  change.Nodes.reserve(flags.size());
  RoomForChange();
  for (const LinkPtr& l : gone) {
    DropInLink(*l);
    web_.LinkTable.Remove(l->Key);
    // A link lies only in its From node's Links, so the two ends' tables are all there is.
    l->Nd1->Links.Remove(l->Key);
    try {
      web_.Order.RemoveLink(l->Nd1.get(), l->Nd2.get());
    } catch (const std::bad_alloc&) {
      // The Order keeps a link more than the web: its loop test may then refuse more, never
      // less.
    }
  }
  SetFlags(flags, change);
  Keep(std::move(change));
  MarkChanged();
}

void Editor::DeleteNode(const NodePtr& Nd) {
  if (!Nd) return;
  // Everything that takes memory first, the Order's change whole or not at all; then the web
  // changes by steps that take none.
  EditStep::Change change;
  const std::vector<LinkPtr> gone =
      LinksOut([&](const LinkPtr& l) { return l->Nd1 == Nd || l->Nd2 == Nd; }, change);
  // Links from "St" and to "Fn" count for no task's flags: deleting a dummy node changes none.
  const bool dummy = IsReservedKey(Nd->Key);
  std::vector<NodePtr> touched;
  for (const LinkPtr& l : gone) {
    const NodePtr& other = l->Nd1 == Nd ? l->Nd2 : l->Nd1;
    if (!dummy && other != Nd) touched.push_back(other);
  }
  std::vector<EditStep::NodeChange> flags = EndFlagsWithout(touched, SetOf(gone));
  const bool filed = web_.NodeTable.Item(Nd->Key) == Nd;
  if (recording_ && !dummy && filed) change.RemovedNodes.push_back({Nd, TaskPlace(web_, Nd)});
  change.Nodes.reserve(flags.size());
  RoomForChange();
  web_.Order.RemoveNode(Nd.get());
  for (const LinkPtr& l : gone) {
    DropInLink(*l);
    web_.LinkTable.Remove(l->Key);
    if (l->Nd1 != Nd) l->Nd1->Links.Remove(l->Key);  // Nd's own Links is emptied below
  }
  Nd->Links.RemoveAll();
  if (filed) web_.NodeTable.Remove(Nd->Key);
  SetFlags(flags, change);
  Keep(std::move(change));
  MarkChanged();
}

void Editor::SetFlags(const std::vector<EditStep::NodeChange>& flags, EditStep::Change& change) {
  for (const EditStep::NodeChange& f : flags) {
    f.Nd->Initiator = f.After.Initiator;
    f.Nd->Terminator = f.After.Terminator;
    if (recording_) change.Nodes.push_back(f);  // room was made
  }
}

template <typename Which>
std::vector<LinkPtr> Editor::LinksOut(Which which, EditStep::Change& change) const {
  std::vector<LinkPtr> gone;
  std::size_t place = 0;  // among the task links
  web_.LinkTable.ForEach([&](const LinkPtr& l) {
    const bool task = recording_ && !IsDummyLink(*l);
    if (which(l)) {
      gone.push_back(l);
      if (task) change.RemovedLinks.push_back({l, place});
    }
    place += task;
  });
  if (recording_) SetPlacesInLinks(change.RemovedLinks);
  return gone;
}

}  // namespace tarnel
