#include "model/Editor.h"

#include <cassert>
#include <unordered_set>
#include <vector>

#include "model/Grid.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {
std::string NodeExistsText(const std::string& key) {
  return "The Node ' " + key + " ' already exists";
}
std::string ReservedText(const std::string& key) {
  return "The Key ' " + key + " ' is reserved";
}
constexpr const char* kDuplicateLinkTitle = "Ignoring Duplicate Link";

// LinkKey(a, b) in one allocation at most (none for short keys).
std::string JoinedKey(const std::string& a, const std::string& b) {
  std::string key;
  key.reserve(a.size() + 1 + b.size());
  key.append(a).append(1, '-').append(b);
  return key;
}
}  // namespace

void Editor::MarkChanged() {
  web_.WebModified = true;
  state_.DirtyWeb = true;
}

bool Editor::PositionTaken(float X, float Y) const {
  bool taken = false;
  web_.NodeTable.ForEach([&](const NodePtr& n) {
    if (n->X == X && n->Y == Y) taken = true;
  });
  return taken;
}

bool Editor::InsertNode(float X, float Y, const std::string& Key, float Length) {
  if (IsReservedTaskKey(Key)) {
    ShowError(prompts_, ReservedText(Key));
    return false;
  }
  auto nd = std::make_shared<Node>();
  nd->X = X;
  nd->Y = Y;
  nd->Key = Key;
  nd->Length = Length;
  if (!web_.NodeTable.Add(Key, nd)) {
    ShowError(prompts_, NodeExistsText(Key));
    return false;
  }
  MarkChanged();
  return true;
}

bool Editor::UpdateNode(const NodePtr& Nd, const std::string& Key, float Length) {
  if (!Nd) return false;
  const std::string oldKey = Nd->Key;
  if (Key != oldKey) {
    if (IsReservedTaskKey(Key)) {
      ShowError(prompts_, ReservedText(Key));
      return false;
    }
    if (web_.NodeTable.Exists(Key)) {
      ShowError(prompts_, NodeExistsText(Key));
      return false;
    }
  }
  // The links that touch Nd, with their new keys; all are checked before anything changes.
  struct Rekey {
    LinkPtr link;
    std::string newKey;
  };
  std::vector<Rekey> rekeys;
  if (Key != oldKey) {
    std::unordered_set<std::string> leaving, arriving;
    web_.LinkTable.ForEach([&](const LinkPtr& l) {
      if (l->Nd1 != Nd && l->Nd2 != Nd) return;
      const std::string& a = l->Nd1 == Nd ? Key : l->Nd1->Key;
      const std::string& b = l->Nd2 == Nd ? Key : l->Nd2->Key;
      rekeys.push_back({l, LinkKey(a, b)});
      leaving.insert(l->Key);
    });
    for (const Rekey& r : rekeys) {
      const bool heldByOther = web_.LinkTable.Exists(r.newKey) && !leaving.count(r.newKey);
      if (heldByOther || !arriving.insert(r.newKey).second) {
        ShowError(prompts_, "The Link ' " + r.newKey + " ' already exists", kDuplicateLinkTitle);
        return false;
      }
    }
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
  return true;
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

LinkResult Editor::TryAddLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length,
                              bool checkLoop) {
  if (!Task1 || !Task2) return LinkResult::MissingNode;
  if (web_.LinkTable.Exists(JoinedKey(Task2->Key, Task1->Key))) return LinkResult::Reverse;
  const bool fromStart = Task1->Key == kStartKey;
  const bool toFinish = Task2->Key == kFinishKey;
  // A link from "St" or to "Fn" can't close a loop (nothing enters "St", nothing leaves "Fn"),
  // unless it links the node to itself.
  const bool cannotLoop = (fromStart || toFinish) && Task1 != Task2;
  if (checkLoop && !cannotLoop && Reaches(Task2, Task1)) return LinkResult::Loop;
  auto link = std::make_shared<Link>();
  link->Key = JoinedKey(Task1->Key, Task2->Key);
  link->Length = static_cast<float>(Length);
  link->Nd1 = Task1;
  link->Nd2 = Task2;
  if (!web_.LinkTable.Add(link->Key, link)) return LinkResult::Duplicate;
  if (!Task1->Links.Add(link->Key, link)) {
    web_.LinkTable.Remove(link->Key);
    return LinkResult::Duplicate;
  }
  if (!fromStart) Task2->Initiator = false;
  if (!toFinish) Task1->Terminator = false;
  MarkChanged();
  return LinkResult::Added;
}

void Editor::ShowLinkRefusal(LinkResult result, const NodePtr& Task1, const NodePtr& Task2) const {
  switch (result) {
    case LinkResult::Reverse:
      ShowError(prompts_,
                "The Reverse Link ' " + Task2->Key + " - " + Task1->Key + " ' already exists",
                kDuplicateLinkTitle);
      break;
    case LinkResult::Duplicate:
      ShowError(prompts_, "The Link ' " + LinkKey(Task1->Key, Task2->Key) + " ' already exists",
                kDuplicateLinkTitle);
      break;
    case LinkResult::Loop:
      ShowError(prompts_, "The Link ' " + LinkKey(Task1->Key, Task2->Key) + " ' would make a loop",
                "Ignoring Looping Link");
      break;
    case LinkResult::Added:
    case LinkResult::MissingNode:
      break;
  }
}

LinkResult Editor::AddLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length) {
  const LinkResult r = TryAddLink(Task1, Task2, Length);
  ShowLinkRefusal(r, Task1, Task2);
  return r;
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
  state_.ClearSelection();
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
  state_.ClearSelection();
  MarkChanged();
}

void Editor::AddDummyNodes() {
  if (web_.NodeTable.Exists(kStartKey)) {
    DeleteNode(web_.NodeTable.Item(kStartKey));
    DeleteNode(web_.NodeTable.Item(kFinishKey));
  }
  const HomePositions home = ComputeHomePositions(frame_.Width(), frame_.Height());
  auto st = std::make_shared<Node>();
  st->X = home.Start.X;
  st->Y = home.Start.Y;
  st->Key = kStartKey;
  st->Initiator = st->Terminator = false;
  web_.NodeTable.Add(kStartKey, st);
  auto fn = std::make_shared<Node>();
  fn->X = home.Finish.X;
  fn->Y = home.Finish.Y;
  fn->Key = kFinishKey;
  fn->Initiator = fn->Terminator = false;
  web_.NodeTable.Add(kFinishKey, fn);
  // The links go into LinkTable and Links tables only, so NodeTable can be walked directly.
  web_.NodeTable.ForEach([&](const NodePtr& n) {
    if (n->Initiator) TryAddLink(st, n, 0, false);
    if (n->Terminator) {
      TryAddLink(n, fn, LinkLengthOf(n->Length), false);
    }
  });
  state_.DirtyWeb = false;
}

}  // namespace tarnel
