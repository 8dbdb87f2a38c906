#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarnel {

// An insertion-ordered table of shared items under unique, exactly compared string keys. An
// item's key is its own Key (a std::string member), which the table reads and does not copy;
// whoever changes the Key of an item in a table files it again (Refile). Removing an entry takes
// it out of the order; adding the key again puts it at the end.
//
// The entries stand in insertion order; a removed entry leaves an empty place, and the places
// are closed up once they outnumber the entries. A small table (most nodes' Links) is searched
// entry by entry; a larger one keeps an index: a hash set of slots, each holding the place of
// one entry and found by the entry's key. Every place has a pointer to its slot, so entries
// move (when places close up, when entries are put in at places, when some move to the end)
// without a key being hashed again: removing or putting back thousands of entries of a large
// table (deleting "St" removes a link to every task) stays linear.
template <typename T>
class KeyedTable {
 public:
  using ItemPtr = std::shared_ptr<T>;

  KeyedTable() = default;
  KeyedTable(const KeyedTable&) = delete;
  KeyedTable& operator=(const KeyedTable&) = delete;

  // Appends an entry for the item, under its Key, which key must be. Returns false (the
  // duplicate-key failure) when the key is present; the table is then unchanged. An entry always
  // holds an item. Out of memory part of the way, the table stays as it was.
  bool Add(std::string_view key, ItemPtr item) {
    assert(item && "KeyedTable holds no empty entries");
    assert((!item || key == item->Key) && "an item is filed under its own Key");
    if (!item || key != item->Key || (!index_ && Find(key) != kNone)) return false;
    if (index_) RoomFor(index_->slotAt);
    entries_.push_back(std::move(item));
    try {
      if (index_) {
        // Filing the new entry's slot finds a present key.
        const auto [at, added] = index_->set.insert(Slot{entries_.size() - 1});
        if (!added) {
          entries_.pop_back();
          return false;
        }
        index_->slotAt.push_back(&*at);
      } else if (Count() > kSmall) {
        Index();
      }
    } catch (...) {
      entries_.pop_back();
      throw;
    }
    return true;
  }

  // An entry to put in at a place: the number of entries that count (see AddAt) before it once
  // all are in.
  struct Placed {
    std::size_t Place = 0;
    ItemPtr Item;  // filed under its Key
  };

  // Puts the entries in, each at its place, the others keeping their order: taken out together
  // and given back with the places they had, they stand as before. The places ascend. Places
  // are counted among the entries whose item `counts` holds for, the new ones among them; an
  // entry goes right after the entry that counts before it, so entries that do not count keep
  // their places after it. counts(key, item) is asked of each entry in the table. Returns false,
  // and changes nothing, when a key is present or given twice or a place lies beyond the end.
  // One pass over the table.
  template <typename Counts>
  bool AddAt(std::vector<Placed> entries, Counts counts) {
    if (entries.empty()) return true;
    std::size_t counted = 0;
    ForEachEntry([&](std::string_view key, const ItemPtr& item) { counted += counts(key, item); });
    const std::size_t total = counted + entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Placed& e = entries[i];
      assert(e.Item && "KeyedTable holds no empty entries");
      if (!e.Item || e.Place >= total || (i > 0 && e.Place <= entries[i - 1].Place) ||
          Exists(e.Item->Key)) {
        return false;
      }
    }
    // Everything that can fail comes first: each entry added at the end, which also finds a
    // key given twice, and the room for where each goes.
    std::vector<std::size_t> after(entries.size());  // the place of the entry it follows, + 1
    std::vector<ItemPtr> aside;
    aside.reserve(entries.size());
    std::vector<const Slot*> asideSlots;
    std::size_t added = 0;
    const auto takeBack = [&] {
      for (std::size_t i = added; i-- > 0;) Remove(entries[i].Item->Key);
    };
    try {
      for (; added < entries.size(); ++added) {
        if (!Add(entries[added].Item->Key, entries[added].Item)) {
          takeBack();
          return false;
        }
      }
      if (index_) asideSlots.reserve(entries.size());
    } catch (...) {
      takeBack();
      throw;
    }
    // Nothing below allocates. The new entries stand at the end, in the order given; each goes
    // right after the entry that counts before it (after[k] - 1), or first.
    const std::size_t first = entries_.size() - entries.size();
    std::size_t k = 0, at = 0;  // at: the entries that count so far, new ones included
    const auto follow = [&](std::size_t place) {
      for (; k < entries.size() && entries[k].Place == at; ++k, ++at) after[k] = place;
    };
    follow(0);
    for (std::size_t i = 0; i < first && k < entries.size(); ++i) {
      if (!entries_[i] || !counts(std::string_view(entries_[i]->Key), entries_[i])) continue;
      ++at;
      follow(i + 1);
    }
    for (; k < entries.size(); ++k) after[k] = first;
    // The new entries are taken aside; from the back, the entries behind the first new place
    // move up and the new ones drop in.
    for (k = 0; k < entries.size(); ++k) {
      aside.push_back(std::move(entries_[first + k]));
      entries_[first + k] = nullptr;
      if (index_) {
        asideSlots.push_back(index_->slotAt[first + k]);
        index_->slotAt[first + k] = nullptr;
      }
    }
    std::size_t to = entries_.size(), old = first;
    for (k = entries.size(); k-- > 0;) {
      for (; old > after[k]; --old) Move(old - 1, --to);
      entries_[--to] = std::move(aside[k]);
      if (index_) index_->slotAt[to] = asideSlots[k];
    }
    if (index_) Renumber(after[0], entries_.size());
    return true;
  }
  bool AddAt(std::vector<Placed> entries) {
    return AddAt(std::move(entries), [](std::string_view, const ItemPtr&) { return true; });
  }

  // Makes room for `more` entries to come, so that a table whose size is known grows once. Out
  // of memory, the table stays as it was.
  void Reserve(std::size_t more) {
    const std::size_t total = entries_.size() + more;
    if (total > kSmall && !index_) Index();
    entries_.reserve(total);
    if (index_) {
      index_->slotAt.reserve(total);
      index_->set.reserve(total);
    }
  }

  bool Exists(std::string_view key) const { return Find(key) != kNone; }

  // The item under the key, or an empty reference when the key is absent. Never adds an entry.
  ItemPtr Item(std::string_view key) const {
    const std::size_t at = Find(key);
    return at == kNone ? nullptr : entries_[at];
  }

  // A snapshot of the items in insertion order, independent of later changes to the table.
  std::vector<ItemPtr> Items() const {
    std::vector<ItemPtr> out;
    out.reserve(Count());
    ForEach([&out](const ItemPtr& item) { out.push_back(item); });
    return out;
  }

  // Walks the items in insertion order without taking a snapshot. f must not change the table.
  template <typename F>
  void ForEach(F&& f) const {
    for (const ItemPtr& e : entries_) {
      if (e) f(e);
    }
  }

  // Walks the entries in insertion order, each as f(key, item), without taking a snapshot. f
  // must not change the table.
  template <typename F>
  void ForEachEntry(F&& f) const {
    for (const ItemPtr& e : entries_) {
      if (e) f(std::string_view(e->Key), e);
    }
  }

  // Removes the entry of the key; an absent key does nothing.
  void Remove(std::string_view key) {
    std::size_t at = kNone;
    if (index_) {
      const auto found = index_->set.find(key);
      if (found == index_->set.end()) return;
      at = found->place;
      index_->set.erase(found);
      index_->slotAt[at] = nullptr;
    } else {
      at = Find(key);
      if (at == kNone) return;
    }
    entries_[at] = nullptr;  // key may be the item's own Key: not read from here on
    const std::size_t count = Count();
    const std::size_t gaps = entries_.size() - count;
    if (gaps > kSmall && gaps > count) CloseGaps();
  }

  // Files the entry of the item under its Key, which the caller has just changed from oldKey
  // (the key it was filed under), keeping its place in the order. Returns false, and changes
  // nothing in the table, when the table holds no entry of the item or another entry holds its
  // new Key. An item held in several tables (a link in LinkTable and in its From node's Links)
  // is filed again in each.
  bool Refile(std::string_view oldKey, const T& item) {
    std::size_t at = kNone;
    bool taken = false;  // the new key held by another entry
    typename std::unordered_set<Slot, SlotHash, SlotEqual>::const_iterator slot;
    if (index_) {
      slot = index_->set.find(Filed{oldKey, &item});
      if (slot == index_->set.end()) return false;
      at = slot->place;
      // The item's own slot is filed under the old key's hash, so this finds another entry.
      const auto other = index_->set.find(std::string_view(item.Key));
      taken = other != index_->set.end() && other != slot;
    } else {
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].get() == &item) {
          at = i;
        } else if (entries_[i] && entries_[i]->Key == item.Key) {
          taken = true;
        }
      }
      if (at == kNone) return false;
    }
    if (taken) return false;
    if (!index_ || oldKey == item.Key) return true;
    // The slot is filed again under the new key; the table keeps its size, so the set does not
    // grow.
    auto extracted = index_->set.extract(slot);
    const auto filed = index_->set.insert(std::move(extracted));
    index_->slotAt[at] = &*filed.position;
    return true;
  }

  // Moves the entries for which last(key, item) holds behind all the others; each group keeps
  // its order. Only the entries from the first that moves on are touched. Out of memory, the
  // table stays as it was.
  template <typename Last>
  void MoveToEnd(Last last) {
    const auto moves = [&](std::size_t i) {
      return entries_[i] && last(std::string_view(entries_[i]->Key), entries_[i]);
    };
    std::size_t from = 0;
    while (from < entries_.size() && !moves(from)) ++from;
    // The entries behind `from` that stay, kept aside while the others close up at the end.
    std::vector<std::size_t> staying;
    for (std::size_t i = from; i < entries_.size(); ++i) {
      if (entries_[i] && !moves(i)) staying.push_back(i);
    }
    if (staying.empty()) return;
    std::vector<ItemPtr> aside;
    aside.reserve(staying.size());
    std::vector<const Slot*> asideSlots;
    if (index_) asideSlots.reserve(staying.size());
    // Nothing below allocates.
    for (const std::size_t i : staying) {
      aside.push_back(std::move(entries_[i]));
      if (index_) {
        asideSlots.push_back(index_->slotAt[i]);
        index_->slotAt[i] = nullptr;
      }
    }
    std::size_t to = entries_.size();
    for (std::size_t i = entries_.size(); i-- > from;) {
      if (entries_[i]) Move(i, --to);
    }
    // What is left between `from` and `to` are gaps; the staying entries go first.
    for (std::size_t j = 0; j < aside.size(); ++j) {
      entries_[from + j] = std::move(aside[j]);
      if (index_) index_->slotAt[from + j] = asideSlots[j];
    }
    for (std::size_t i = from + aside.size(); i < to; ++i) {
      entries_[i] = nullptr;
      if (index_) index_->slotAt[i] = nullptr;
    }
    if (index_) Renumber(from, entries_.size());
  }

  void RemoveAll() {
    entries_.clear();
    index_.reset();
  }

  // The number of entries: the index's, or a walk of a small table's few places (the table
  // keeps no count of its own, which keeps a node's Links at 32 bytes).
  std::size_t Count() const {
    if (index_) return index_->set.size();
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const Entry& e) { return e != nullptr; }));
  }

  // The item of the last entry, or nullptr for an empty table.
  const T* Back() const {
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
      if (*e) return e->get();
    }
    return nullptr;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Tables of up to this many entries are searched entry by entry.
  static constexpr std::size_t kSmall = 8;

  // An entry is its item; an empty one was removed.
  using Entry = ItemPtr;

  // One entry's filing in the index: its place, which changes when the entry moves.
  struct Slot {
    mutable std::size_t place;
  };
  // The slot of an item filed under `key`, found by the item whatever its Key says now.
  struct Filed {
    std::string_view key;
    const T* item;
  };
  // A slot is hashed and compared by its entry's key, read from the item; a key is looked up
  // without making a string. The hash of every slot is kept in the set (the hash function may
  // throw), so the set never reads a key but to look one up or to file a slot: an item's Key may
  // change while its slot waits to be filed again (Refile).
  struct SlotHash {
    using is_transparent = void;
    const std::vector<Entry>* entries;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>()(key);
    }
    std::size_t operator()(const Filed& f) const { return (*this)(f.key); }
    std::size_t operator()(const Slot& s) const { return (*this)((*entries)[s.place]->Key); }
  };
  struct SlotEqual {
    using is_transparent = void;
    const std::vector<Entry>* entries;
    std::string_view KeyOf(const Slot& s) const { return (*entries)[s.place]->Key; }
    bool operator()(const Slot& a, const Slot& b) const { return KeyOf(a) == KeyOf(b); }
    bool operator()(std::string_view key, const Slot& s) const { return key == KeyOf(s); }
    bool operator()(const Slot& s, std::string_view key) const { return key == KeyOf(s); }
    bool operator()(const Filed& f, const Slot& s) const {
      return (*entries)[s.place].get() == f.item;
    }
    bool operator()(const Slot& s, const Filed& f) const { return (*this)(f, s); }
  };
  struct Slots {
    explicit Slots(const std::vector<Entry>* entries)
        : set(0, SlotHash{entries}, SlotEqual{entries}) {}
    // Files the entry at `place`, whose key no other entry holds.
    const Slot* File(std::size_t place) {
      const auto [at, added] = set.insert(Slot{place});
      assert(added);
      return &*at;
    }
    std::unordered_set<Slot, SlotHash, SlotEqual> set;
    std::vector<const Slot*> slotAt;  // by place; nullptr where the entry was removed
  };

  // Makes room in v for one more element, growing it as push_back would, so that the
  // push_back that follows cannot fail.
  template <typename V>
  static void RoomFor(V& v) {
    if (v.capacity() == v.size()) v.reserve(2 * v.size() + 8);
  }

  std::size_t Find(std::string_view key) const {
    if (index_) {
      const auto at = index_->set.find(key);
      return at == index_->set.end() ? kNone : at->place;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i] && entries_[i]->Key == key) return i;
    }
    return kNone;
  }

  // Files every entry's key at its place. The index is made whole before the table takes it.
  void Index() {
    auto made = std::make_unique<Slots>(&entries_);
    made->set.reserve(entries_.size());
    made->slotAt.assign(entries_.size(), nullptr);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i]) made->slotAt[i] = made->File(i);
    }
    index_ = std::move(made);
  }

  // Tells the slots of the places [from, to) their entries' places after entries moved.
  void Renumber(std::size_t from = 0, std::size_t to = kNone) {
    to = std::min(to, index_->slotAt.size());
    for (std::size_t i = from; i < to; ++i) {
      if (index_->slotAt[i]) index_->slotAt[i]->place = i;
    }
  }

  // Moves the entry at `from` (perhaps a gap) to the place `to`, which it leaves a gap.
  void Move(std::size_t from, std::size_t to) {
    if (from == to) return;
    entries_[to] = std::move(entries_[from]);
    entries_[from] = nullptr;
    if (index_) {
      index_->slotAt[to] = index_->slotAt[from];
      index_->slotAt[from] = nullptr;
    }
  }

  // Moves the entries together in their order; a table that has become small again goes without
  // its index.
  void CloseGaps() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i]) continue;
      if (i != kept) {
        entries_[kept] = std::move(entries_[i]);
        if (index_) index_->slotAt[kept] = index_->slotAt[i];
      }
      ++kept;
    }
    entries_.resize(kept);
    if (kept <= kSmall) {
      index_.reset();
    } else if (index_) {
      index_->slotAt.resize(kept);
      Renumber();
    }
  }

  std::vector<Entry> entries_;
  std::unique_ptr<Slots> index_;  // kept while more than kSmall entries are held or reserved
};

}  // namespace tarnel
