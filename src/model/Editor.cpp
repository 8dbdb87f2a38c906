#include "model/Editor.h"

#include <cassert>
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
  web_.Order.AddNode(nd.get());
  MarkChanged();
  return std::nullopt;
}

namespace {

// A link that touches a node being given a new key, with the link's key afterwards.
struct Rekey {
  LinkPtr link;
  std::string newKey;
};

// The links that touch Nd, in LinkTable order, with their keys once Nd is keyed Key.
std::vector<Rekey> RekeysFor(const Web& web, const NodePtr& Nd, const std::string& Key) {
  std::vector<Rekey> rekeys;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (l->Nd1 != Nd && l->Nd2 != Nd) return;
    rekeys.push_back(
        {l, LinkKey(l->Nd1 == Nd ? Key : l->Nd1->Key, l->Nd2 == Nd ? Key : l->Nd2->Key)});
  });
  return rekeys;
}

// Why the re-keyed links would collide with the others, or nullopt. Reading a web back
// refuses a link whose key an earlier link holds, and a link whose reverse key an earlier link
// holds. The links keep their order, but either of two such links may come first in a file:
// every pair that the change makes is refused. Only pairs with a re-keyed link can be new.
std::optional<Refusal> RekeyRefusal(const Web& web, const NodePtr& Nd, const std::string& Key,
                                    const std::vector<Rekey>& rekeys) {
  const auto keyOf = [&](const Node& n) -> const std::string& {
    return &n == Nd.get() ? Key : n.Key;
  };
  const auto moves = [&](const Link& l) { return l.Nd1 == Nd || l.Nd2 == Nd; };
  // The re-keyed links' new keys, each to its link.
  std::unordered_map<std::string, const Link*> movedKeys;
  for (const Rekey& r : rekeys) {
    const LinkPtr held = web.LinkTable.Item(r.newKey);
    if ((held && !moves(*held)) || !movedKeys.emplace(r.newKey, r.link.get()).second) {
      return LinkExists(r.newKey);
    }
  }
  // The link held under a key once Nd has its new key, or nullptr.
  const auto holder = [&](const std::string& key) -> const Link* {
    if (const auto at = movedKeys.find(key); at != movedKeys.end()) return at->second;
    const LinkPtr held = web.LinkTable.Item(key);
    return held && !moves(*held) ? held.get() : nullptr;
  };
  for (const Rekey& r : rekeys) {
    const std::string& key = r.newKey;
    const std::string& from = keyOf(*r.link->Nd1);
    const std::string& to = keyOf(*r.link->Nd2);
    // Another link holds the reverse key of this one.
    if (const Link* y = holder(LinkKey(to, from)); y && y != r.link.get()) {
      return ReverseExists(from, to);
    }
    // This one holds the reverse key of a link y that stays as it is: y's To key, "-", its
    // From key make up this key, cut at one of its "-".
    for (std::size_t dash = key.find('-'); dash != std::string::npos;
         dash = key.find('-', dash + 1)) {
      const std::string a = key.substr(0, dash), b = key.substr(dash + 1);
      const LinkPtr y = web.LinkTable.Item(LinkKey(b, a));
      if (y && !moves(*y) && y->Nd1->Key == b && y->Nd2->Key == a) return ReverseExists(b, a);
    }
  }
  return std::nullopt;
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
  if (!web_.LinkTable.Add(link->Key, link)) return LinkResult::Duplicate;
  if (!Task1->Links.Add(link->Key, link)) {
    web_.LinkTable.Remove(link->Key);
    return LinkResult::Duplicate;
  }
  try {
    web_.Order.AddLink(Task1.get(), Task2.get());
  } catch (...) {  // out of memory: the web stays as the Order knows it
    Task1->Links.Remove(link->Key);
    web_.LinkTable.Remove(link->Key);
    throw;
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
    // Should memory run out here, the Order keeps a link more than the web: its loop test may
    // then refuse more, never less.
    web_.Order.RemoveLink(l->Nd1.get(), l->Nd2.get());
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
  web_.Order.RemoveNode(Nd.get());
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
  const NodePtr st = dummy(kStartKey, home.Start, true);
  const NodePtr fn = dummy(kFinishKey, home.Finish, false);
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
