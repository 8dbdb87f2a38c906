#include "model/Editor.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/Grid.h"
#include "model/Numbers.h"
#include "model/Text.h"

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

std::optional<Refusal> KeyRefusal(const std::string& key) {
  if (IsReservedTaskKey(key)) return Refusal{"The Key ' " + key + " ' is reserved", ""};
  return UnstorableKeyRefusal(key);
}

std::optional<Refusal> UnstorableKeyRefusal(const std::string& key) {
  if (const std::optional<Unstorable> bad = FirstUnstorable(key)) {
    return Refusal{"The Key ' " + key + " ' holds a character that a web file cannot store (" +
                       bad->Code + ")",
                   ""};
  }
  if (Utf16Length(key) > kMaxKeyLength) {
    return Refusal{"The Key ' " + ShownKey(key) + " ' is longer than " +
                       std::to_string(kMaxKeyLength) + " characters",
                   ""};
  }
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
  web_.WebModified = true;
  web_.DirtyWeb = true;
}

bool Editor::PositionTaken(float X, float Y) const {
  bool taken = false;
  web_.NodeTable.ForEach([&](const NodePtr& n) {
    if (n->X == X && n->Y == Y) taken = true;
  });
  return taken;
}

std::optional<Refusal> Editor::InsertNode(float X, float Y, const std::string& Key, float Length) {
  if (std::optional<Refusal> bad = KeyRefusal(Key)) return bad;
  auto nd = std::make_shared<Node>();
  nd->X = X;
  nd->Y = Y;
  nd->Key = Key;
  nd->Length = Length;
  if (!web_.NodeTable.Add(Key, nd)) return NodeExists(Key);
  MarkChanged();
  return std::nullopt;
}

namespace {

// A link that touches a node being given a new key, with the link's key afterwards.
struct Rekey {
  LinkPtr link;
  std::string newKey;
  std::size_t place = 0;  // among LinkTable's entries
};

// The links that touch Nd, in LinkTable order, with their keys once Nd is keyed Key.
std::vector<Rekey> RekeysFor(const Web& web, const NodePtr& Nd, const std::string& Key) {
  std::vector<Rekey> rekeys;
  std::size_t place = 0;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    const std::size_t at = place++;
    if (l->Nd1 != Nd && l->Nd2 != Nd) return;
    rekeys.push_back(
        {l, LinkKey(l->Nd1 == Nd ? Key : l->Nd1->Key, l->Nd2 == Nd ? Key : l->Nd2->Key), at});
  });
  return rekeys;
}

// A link from "St" or to "Fn": no web file holds it.
bool IsDummyLink(const Link& l) {
  return l.Nd1->Key == kStartKey || l.Nd2->Key == kFinishKey;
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
    if (IsDummyLink(*r.link)) continue;
    const std::string& from = keyOf(*r.link->Nd1);
    const std::string& to = keyOf(*r.link->Nd2);
    if (!newKeys.emplace(r.newKey, &r).second) meet(r.place, false, from, to);
    newReverseKeys[LinkKey(to, from)].push_back(&r);
  }
  for (const auto& [reverseKey, holders] : newReverseKeys) {
    const auto held = newKeys.find(reverseKey);
    if (held == newKeys.end()) continue;
    for (const Rekey* r : holders) {
      if (held->second->place < r->place) {
        meet(r->place, true, keyOf(*r->link->Nd1), keyOf(*r->link->Nd2));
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
        r != newKeys.end() && r->second->place < at) {
      meet(at, true, from, to);
    }
    if (const auto r = newKeys.find(y->Key); r != newKeys.end()) {
      if (r->second->place < at) {
        meet(at, false, from, to);
      } else {
        meet(r->second->place, false, keyOf(*r->second->link->Nd1), keyOf(*r->second->link->Nd2));
      }
    }
    // y holds the reverse key of a later re-keyed link.
    if (const auto rs = newReverseKeys.find(y->Key); rs != newReverseKeys.end()) {
      for (const Rekey* r : rs->second) {
        if (r->place > at) {
          meet(r->place, true, keyOf(*r->link->Nd1), keyOf(*r->link->Nd2));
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
  if (Key != oldKey) {
    if (std::optional<Refusal> bad = KeyRefusal(Key)) return bad;
    if (web_.NodeTable.Exists(Key)) return NodeExists(Key);
    std::vector<Rekey> rekeys = RekeysFor(web_, Nd, Key);
    if (std::optional<Refusal> bad = RekeyRefusal(web_, Nd, Key, rekeys)) return bad;
    // Two steps, so that a new key equal to the old key of another link being re-keyed never
    // meets it: first every link to a temporary key that no table holds, then to its new key.
    std::size_t serial = 0;
    for (Rekey& r : rekeys) {
      std::string tmp;
      do {
        tmp = "\x01rekey\x01" + std::to_string(serial++);
      } while (web_.LinkTable.Exists(tmp) || r.link->Nd1->Links.Exists(tmp));
      [[maybe_unused]] const bool inTable = web_.LinkTable.Rename(r.link->Key, tmp);
      [[maybe_unused]] const bool inLinks = r.link->Nd1->Links.Rename(r.link->Key, tmp);
      assert(inTable && inLinks);
      r.link->Key = tmp;
    }
    for (Rekey& r : rekeys) {
      web_.LinkTable.Rename(r.link->Key, r.newKey);
      r.link->Nd1->Links.Rename(r.link->Key, r.newKey);
      r.link->Key = r.newKey;
    }
    web_.NodeTable.Rename(oldKey, Key);
  }
  Nd->Key = Key;
  Nd->Length = Length;
  Nd->Links.ForEach([&](const LinkPtr& l) { l->Length = Length; });
  MarkChanged();
  return std::nullopt;
}

bool Editor::Reaches(const NodePtr& From, const NodePtr& Target) const {
  if (!From || !Target) return false;
  std::unordered_set<const Node*> seen;
  std::vector<const Node*> stack{From.get()};
  seen.insert(From.get());
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n == Target.get()) return true;
    n->Links.ForEach([&](const LinkPtr& l) {
      const Node* t = l->Nd2.get();
      if (t && seen.insert(t).second) stack.push_back(t);
    });
  }
  return false;
}

LinkResult Editor::AddLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length,
                           bool checkLoop) {
  if (!Task1 || !Task2) return LinkResult::MissingNode;
  if (web_.LinkTable.Exists(LinkKey(Task2->Key, Task1->Key))) return LinkResult::Reverse;
  // A link from "St" or to "Fn" can't close a loop (nothing enters "St", nothing leaves "Fn"),
  // unless it links the node to itself.
  const bool cannotLoop = (Task1->Key == kStartKey || Task2->Key == kFinishKey) && Task1 != Task2;
  if (checkLoop && !cannotLoop && Reaches(Task2, Task1)) return LinkResult::Loop;
  return MakeLink(Task1, Task2, Length);
}

LinkResult Editor::MakeLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length) {
  auto link = std::make_shared<Link>();
  link->Key = LinkKey(Task1->Key, Task2->Key);
  link->Length = static_cast<float>(Length);
  link->Nd1 = Task1;
  link->Nd2 = Task2;
  if (!web_.LinkTable.Add(link->Key, link)) return LinkResult::Duplicate;
  if (!Task1->Links.Add(link->Key, link)) {
    web_.LinkTable.Remove(link->Key);
    return LinkResult::Duplicate;
  }
  if (Task1->Key != kStartKey) Task2->Initiator = false;
  if (Task2->Key != kFinishKey) Task1->Terminator = false;
  MarkChanged();
  return LinkResult::Added;
}

template <typename Set>
void Editor::RefreshEndFlags(const Set& touched) {
  if (touched.empty()) return;
  std::unordered_set<const Node*> hasTaskIn, hasTaskOut;
  web_.LinkTable.ForEach([&](const LinkPtr& l) {
    if (touched.count(l->Nd2.get()) && l->Nd1->Key != kStartKey) hasTaskIn.insert(l->Nd2.get());
    if (touched.count(l->Nd1.get()) && l->Nd2->Key != kFinishKey) hasTaskOut.insert(l->Nd1.get());
  });
  for (Node* n : touched) {
    if (IsReservedKey(n->Key)) continue;  // "St" and "Fn" keep both flags false
    if (!hasTaskIn.count(n)) n->Initiator = true;
    if (!hasTaskOut.count(n)) n->Terminator = true;
  }
}

void Editor::DeleteLink(const NodePtr& Task1, const NodePtr& Task2) {
  if (!Task1 || !Task2) return;
  auto between = [&](const LinkPtr& l) {
    return (l->Nd1 == Task1 && l->Nd2 == Task2) || (l->Nd1 == Task2 && l->Nd2 == Task1);
  };
  std::vector<LinkPtr> gone;
  web_.LinkTable.ForEach([&](const LinkPtr& l) {
    if (between(l)) gone.push_back(l);
  });
  // A link lies only in its From node's Links, so the two ends' tables are all there is.
  for (const LinkPtr& l : gone) {
    web_.LinkTable.Remove(l->Key);
    l->Nd1->Links.Remove(l->Key);
  }
  std::unordered_set<Node*> touched{Task1.get(), Task2.get()};
  RefreshEndFlags(touched);
  MarkChanged();
}

void Editor::DeleteNode(const NodePtr& Nd) {
  if (!Nd) return;
  std::vector<LinkPtr> gone;
  web_.LinkTable.ForEach([&](const LinkPtr& l) {
    if (l->Nd1 == Nd || l->Nd2 == Nd) gone.push_back(l);
  });
  // Links from "St" and to "Fn" count for no task's flags: deleting a dummy node changes none.
  const bool dummy = IsReservedKey(Nd->Key);
  std::unordered_set<Node*> touched;
  for (const LinkPtr& l : gone) {
    web_.LinkTable.Remove(l->Key);
    if (l->Nd1 != Nd) l->Nd1->Links.Remove(l->Key);  // Nd's own Links is emptied below
    Node* other = l->Nd1 == Nd ? l->Nd2.get() : l->Nd1.get();
    if (!dummy && other != Nd.get()) touched.insert(other);
  }
  Nd->Links.RemoveAll();
  if (web_.NodeTable.Item(Nd->Key) == Nd) web_.NodeTable.Remove(Nd->Key);
  // The node's own links are gone from its Links; an InLink left from the last analysis would
  // still hold a link that holds the node (Nd2), a cycle no table reaches any more.
  Nd->InLink.reset();
  RefreshEndFlags(touched);
  MarkChanged();
}

bool Editor::AddDummyNodes(const HomePositions& home) {
  const bool replacing = web_.NodeTable.Exists(kStartKey);
  if (replacing) {
    DeleteNode(web_.NodeTable.Item(kStartKey));
    DeleteNode(web_.NodeTable.Item(kFinishKey));
  }
  const auto dummy = [this](const char* key, Point at) {
    auto nd = std::make_shared<Node>();
    nd->X = at.X;
    nd->Y = at.Y;
    nd->Key = key;
    nd->Initiator = nd->Terminator = false;
    web_.NodeTable.Add(key, nd);
    return nd;
  };
  const NodePtr st = dummy(kStartKey, home.Start);
  const NodePtr fn = dummy(kFinishKey, home.Finish);
  // The links go into LinkTable and Links tables only, so NodeTable can be walked directly.
  // No task key starts with "St-" or ends with "-Fn" (IsReservedTaskKey), so no task link
  // holds the key of one of these links or of its reverse, and they are made without tests.
  web_.NodeTable.ForEach([&](const NodePtr& n) {
    if (n->Initiator) MakeLink(st, n, 0);
    if (n->Terminator) MakeLink(n, fn, LinkLengthOf(n->Length));
  });
  web_.DirtyWeb = false;
  return replacing;
}

}  // namespace tarnel
