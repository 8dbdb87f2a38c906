#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <cstdint>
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
// entry by entry; a larger one keeps an index: an open-addressed hash table of cells, each
// holding the place of one entry and its key's hash, found by the entry's key (8 bytes a cell,
// where a node-based hash set takes ~50 an entry: the index is most of what a large web's
// tables hold). Every place knows its cell, so entries move (when places close up, when entries
// are put in at places, when some move to the end) without a key being hashed again: removing
// or putting back thousands of entries of a large table (deleting "St" removes a link to every
// task) stays linear.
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
    if (!item || key != item->Key || Find(key) != kNone) return false;
    if (index_) {
      index_->Reserve(index_->size() + 1);
      RoomFor(index_->slotAt);
    }
    entries_.push_back(std::move(item));
    try {
      if (index_) {
        // Nothing here allocates: the room was made above.
        index_->slotAt.push_back(index_->Insert(entries_.size() - 1, Slots::Hash(key)));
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
    std::vector<uint32_t> asideSlots;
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
        index_->slotAt[first + k] = kNoCell;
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
      index_->Reserve(total);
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
      const uint32_t found = index_->FindKey(key);
      if (found == kNoCell) return;
      at = index_->PlaceOf(found);
      index_->Erase(found);
      index_->slotAt[at] = kNoCell;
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
    uint32_t slot = kNoCell;
    if (index_) {
      slot = index_->FindItem(oldKey, &item);
      if (slot == kNoCell) return false;
      at = index_->PlaceOf(slot);
      // The item's own cell is filed under the old key's hash, so this finds another entry.
      const uint32_t other = index_->FindKey(item.Key);
      taken = other != kNoCell && other != slot;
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
    // The cell is filed again under the new key; the cell it leaves is free for it, so the index
    // does not grow.
    index_->Erase(slot);
    index_->slotAt[at] = index_->Insert(at, Slots::Hash(item.Key));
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
    std::vector<uint32_t> asideSlots;
    if (index_) asideSlots.reserve(staying.size());
    // Nothing below allocates.
    for (const std::size_t i : staying) {
      aside.push_back(std::move(entries_[i]));
      if (index_) {
        asideSlots.push_back(index_->slotAt[i]);
        index_->slotAt[i] = kNoCell;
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
      if (index_) index_->slotAt[i] = kNoCell;
    }
    if (index_) Renumber(from, entries_.size());
  }

  void RemoveAll() {
    entries_.clear();
    index_.reset();
  }

  // The number of places: the entries and the gaps that removed ones left (at least Count(); the
  // same where none was removed since the places were last closed up). Reads no entry.
  std::size_t Places() const { return entries_.size(); }

  // The number of entries: the index's, or a walk of a small table's few places (the table
  // keeps no count of its own, which keeps a node's Links at 32 bytes).
  std::size_t Count() const {
    if (index_) return index_->size();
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

  static constexpr uint32_t kNoCell = static_cast<uint32_t>(-1);

  // The index: cells in a power-of-two array, probed one after another from a key's hash. A
  // cell holds an entry's place + 1 (0: never used; kRemoved: its entry left, the probe goes on)
  // and the hash of the key the entry is filed under, kept so that growing reads no key (an
  // item's Key may change while it waits to be filed again: Refile). At most three quarters of
  // the cells are in use or removed; more, and the index grows (only where room is made).
  class Slots {
   public:
    explicit Slots(const std::vector<Entry>* entries) : entries_(entries) {}

    static uint32_t Hash(std::string_view key) {
      return static_cast<uint32_t>(std::hash<std::string_view>()(key));
    }
    std::size_t size() const { return used_; }
    std::size_t PlaceOf(uint32_t cell) const { return cells_[cell].place - 1; }
    void SetPlace(uint32_t cell, std::size_t place) {
      cells_[cell].place = static_cast<uint32_t>(place + 1);
    }
    // The cell of the entry whose item's Key is key, or kNoCell.
    uint32_t FindKey(std::string_view key) const {
      return Probe(Hash(key), [&](std::size_t place) { return (*entries_)[place]->Key == key; });
    }
    // The cell of item, filed under key (whatever its Key says now), or kNoCell.
    uint32_t FindItem(std::string_view key, const T* item) const {
      return Probe(Hash(key), [&](std::size_t place) { return (*entries_)[place].get() == item; });
    }
    // Makes room for n entries, so that Insert cannot fail; growing gives every filed place its
    // new cell (slotAt). Out of memory, the index stays as it was.
    void Reserve(std::size_t n) {
      if (4 * (std::max(n, used_) + removed_ + 1) <= 3 * cells_.size()) return;
      std::size_t size = 16;
      while (2 * (std::max(n, used_) + 1) > size) size *= 2;  // half used at most
      std::vector<Cell> grown(size);
      const std::size_t mask = size - 1;
      for (const Cell& c : cells_) {
        if (c.place == 0 || c.place == kRemoved) continue;
        std::size_t i = c.hash & mask;
        while (grown[i].place != 0) i = (i + 1) & mask;
        grown[i] = c;
        slotAt[c.place - 1] = static_cast<uint32_t>(i);
      }
      cells_.swap(grown);
      removed_ = 0;
    }
    // Files the entry at place under hash; the room was made (Reserve), or a cell was just
    // erased. Returns its cell.
    uint32_t Insert(std::size_t place, uint32_t hash) {
      const std::size_t mask = cells_.size() - 1;
      std::size_t i = hash & mask;
      while (cells_[i].place != 0 && cells_[i].place != kRemoved) i = (i + 1) & mask;
      if (cells_[i].place == kRemoved) --removed_;
      cells_[i] = Cell{static_cast<uint32_t>(place + 1), hash};
      ++used_;
      return static_cast<uint32_t>(i);
    }
    void Erase(uint32_t cell) {
      cells_[cell].place = kRemoved;
      --used_;
      ++removed_;
    }

    std::vector<uint32_t> slotAt;  // by place: its cell; kNoCell where the entry was removed

   private:
    static constexpr uint32_t kRemoved = static_cast<uint32_t>(-1);
    struct Cell {
      uint32_t place = 0;
      uint32_t hash = 0;
    };
    // The first cell from hash on whose entry `is` holds, or kNoCell at a never used cell (or
    // after every cell).
    template <typename Is>
    uint32_t Probe(uint32_t hash, Is is) const {
      if (cells_.empty()) return kNoCell;
      const std::size_t mask = cells_.size() - 1;
      std::size_t i = hash & mask;
      for (std::size_t n = 0; n < cells_.size(); ++n, i = (i + 1) & mask) {
        const Cell& c = cells_[i];
        if (c.place == 0) return kNoCell;
        if (c.place != kRemoved && c.hash == hash && is(c.place - 1)) return static_cast<uint32_t>(i);
      }
      return kNoCell;
    }
    const std::vector<Entry>* entries_;
    std::vector<Cell> cells_;
    std::size_t used_ = 0;
    std::size_t removed_ = 0;
  };

  // Makes room in v for one more element, growing it as push_back would, so that the
  // push_back that follows cannot fail.
  template <typename V>
  static void RoomFor(V& v) {
    if (v.capacity() == v.size()) v.reserve(2 * v.size() + 8);
  }

  std::size_t Find(std::string_view key) const {
    if (index_) {
      const uint32_t at = index_->FindKey(key);
      return at == kNoCell ? kNone : index_->PlaceOf(at);
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i] && entries_[i]->Key == key) return i;
    }
    return kNone;
  }

  // Files every entry's key at its place. The index is made whole before the table takes it.
  void Index() {
    auto made = std::make_unique<Slots>(&entries_);
    made->slotAt.assign(entries_.size(), kNoCell);
    made->Reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i]) made->slotAt[i] = made->Insert(i, Slots::Hash(entries_[i]->Key));
    }
    index_ = std::move(made);
  }

  // Tells the slots of the places [from, to) their entries' places after entries moved.
  void Renumber(std::size_t from = 0, std::size_t to = kNone) {
    to = std::min(to, index_->slotAt.size());
    for (std::size_t i = from; i < to; ++i) {
      if (index_->slotAt[i] != kNoCell) index_->SetPlace(index_->slotAt[i], i);
    }
  }

  // Moves the entry at `from` (perhaps a gap) to the place `to`, which it leaves a gap.
  void Move(std::size_t from, std::size_t to) {
    if (from == to) return;
    entries_[to] = std::move(entries_[from]);
    entries_[from] = nullptr;
    if (index_) {
      index_->slotAt[to] = index_->slotAt[from];
      index_->slotAt[from] = kNoCell;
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
