#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel {

// An insertion-ordered table of shared items under unique, exactly compared string keys.
// Removing an entry takes it out of the order; adding the key again puts it at the end.
// Removal is O(1) amortised (entries are tombstoned and compacted now and then), so deleting
// many entries from a large table stays linear.
template <typename T>
class KeyedTable {
 public:
  using ItemPtr = std::shared_ptr<T>;

  // One entry of the table, as AddDistinct takes it ready made.
  struct Entry {
    std::string key;
    ItemPtr item;      // empty: the entry was removed
    std::size_t hash;  // of key (HashOf), while the table is indexed
  };

  // The hash the table files a key under.
  static std::size_t HashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

  KeyedTable() = default;
  KeyedTable(const KeyedTable&) = delete;
  KeyedTable& operator=(const KeyedTable&) = delete;

  // Appends an entry. Returns false (the duplicate-key failure) when the key is present; the
  // table is then unchanged. An entry always holds an item: an empty one is a programmer error
  // and is not filed.
  bool Add(std::string_view key, ItemPtr item) {
    assert(item && "KeyedTable holds no empty entries");
    if (!item) return false;
    if (indexed_) {
      const std::size_t hash = HashOf(key);
      const std::size_t slot = FreeSlotFor(key, hash);
      if (slot == kNone) return false;
      slots_[slot] = SlotOf(hash, entries_.size());
      entries_.push_back(Entry{std::string(key), std::move(item), hash});
      ++count_;
      if (2 * count_ > slots_.size()) BuildIndex(2 * count_);
    } else {
      if (FindLinear(key) != kNone) return false;
      entries_.push_back(Entry{std::string(key), std::move(item), 0});
      ++count_;
      if (entries_.size() > kLinearLimit) {
        for (Entry& e : entries_) e.hash = HashOf(e.key);
        BuildIndex(std::max(count_, reserved_));
      }
    }
    return true;
  }

  // Appends ready-made entries in their order, as many Adds would but at once: each holds an
  // item and its key's hash (HashOf), and no two keys, of the batch or of the table, are the
  // same (a programmer error). Into an empty table the batch moves whole, so that entries made
  // elsewhere, on any thread, are filed without a copy.
  void AddDistinct(std::vector<Entry> batch) {
    if (batch.empty()) return;
    const std::size_t added = batch.size();
    if (!indexed_) {
      for (Entry& e : entries_) e.hash = HashOf(e.key);
    }
    if (entries_.empty() && entries_.capacity() <= batch.capacity()) {
      entries_ = std::move(batch);
    } else {
      entries_.reserve(entries_.size() + added);
      for (Entry& e : batch) entries_.push_back(std::move(e));
    }
    count_ += added;
    if (indexed_ || entries_.size() > kLinearLimit) BuildIndex(std::max(count_, reserved_));
#ifndef NDEBUG
    for (std::size_t i = entries_.size() - added; i < entries_.size(); ++i) {
      assert(entries_[i].item && entries_[i].hash == HashOf(entries_[i].key));
      assert(Find(entries_[i].key) == i && "the keys are distinct");
    }
#endif
  }

  bool Exists(std::string_view key) const {
    return Find(key) != kNone;
  }

  // The item under the key, or an empty reference when the key is absent. Never adds an entry.
  ItemPtr Item(std::string_view key) const {
    const std::size_t i = Find(key);
    return i == kNone ? nullptr : entries_[i].item;
  }

  // A snapshot of the items in insertion order, independent of later changes to the table.
  std::vector<ItemPtr> Items() const {
    std::vector<ItemPtr> out;
    out.reserve(count_);
    for (const Entry& e : entries_) {
      if (e.item) out.push_back(e.item);
    }
    return out;
  }

  // Walks the items in insertion order without taking a snapshot. The callback must not
  // change this table.
  template <typename F>
  void ForEach(F&& f) const {
    for (const Entry& e : entries_) {
      if (e.item) f(e.item);
    }
  }

  // The places of the entries in insertion order, those of removed entries among them
  // (until the table closes its gaps): Places() of them, and the item at each, nullptr where
  // the entry was removed. Ranges of places can be walked side by side, and ahead.
  std::size_t Places() const {
    return entries_.size();
  }
  const T* At(std::size_t place) const {
    return entries_[place].item.get();
  }

  // Removes the entry of the key; an absent key does nothing.
  void Remove(std::string_view key) {
    std::size_t i = kNone;
    if (indexed_) {
      const std::size_t slot = SlotOfKey(key, HashOf(key));
      if (slot == kNone) return;
      i = IndexIn(slots_[slot]);
      EraseSlot(slot);
    } else {
      i = FindLinear(key);
      if (i == kNone) return;
    }
    entries_[i].item.reset();
    entries_[i].key.clear();
    --count_;
    if (entries_.size() - count_ > kLinearLimit && entries_.size() > 2 * count_) Compact();
  }

  // Files the entry of oldKey under newKey, keeping its place in the order. Returns false, and
  // changes nothing, when oldKey is absent or newKey is held by another entry.
  bool Rename(std::string_view oldKey, std::string_view newKey) {
    const std::size_t i = Find(oldKey);
    if (i == kNone) return false;
    if (oldKey == newKey) return true;
    if (Find(newKey) != kNone) return false;
    if (indexed_) {
      const std::size_t hash = HashOf(newKey);
      EraseSlot(SlotOfKey(oldKey, entries_[i].hash));
      slots_[FreeSlotFor(newKey, hash)] = SlotOf(hash, i);
      entries_[i].hash = hash;
    }
    entries_[i].key = newKey;
    return true;
  }

  void RemoveAll() {
    entries_.clear();
    slots_.clear();
    indexed_ = false;
    count_ = 0;
    reserved_ = 0;
  }

  // Makes room for count entries in all, so that filling the table up to there moves nothing.
  void Reserve(std::size_t count) {
    entries_.reserve(count);
    reserved_ = std::max(reserved_, count);
    if (indexed_ && 2 * count > slots_.size()) BuildIndex(count);
  }

  std::size_t Count() const {
    return count_;
  }

  // Brings what a lookup of the key reads first into the cache, ahead of the lookup itself:
  // its slot in a large table, the entries of a small one.
  void Prefetch(std::string_view key) const {
    if (indexed_) {
      __builtin_prefetch(&slots_[HashOf(key) & mask_]);
    } else if (!entries_.empty()) {
      __builtin_prefetch(entries_.data());
    }
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Small tables (most nodes' Links) are searched linearly; larger ones get a hash index.
  static constexpr std::size_t kLinearLimit = 8;

  // The index is open addressing with linear probing over one array of slots, at most half
  // full. A slot holds the low 32 bits of its key's hash and 1 + the entry's place (0: empty),
  // so that a probe reads the slot array alone until a hash matches.
  using Slot = std::uint64_t;

  static Slot SlotOf(std::size_t hash, std::size_t index) {
    assert(index < 0xFFFFFFFFu);
    return static_cast<Slot>(static_cast<std::uint32_t>(hash)) << 32 | (index + 1);
  }
  static std::size_t IndexIn(Slot s) {
    return static_cast<std::uint32_t>(s) - std::size_t{1};
  }
  static std::uint32_t HashIn(Slot s) {
    return static_cast<std::uint32_t>(s >> 32);
  }
  bool Holds(Slot s, std::string_view key, std::size_t hash) const {
    return HashIn(s) == static_cast<std::uint32_t>(hash) && entries_[IndexIn(s)].key == key;
  }

  // The slot that holds the key, or kNone.
  std::size_t SlotOfKey(std::string_view key, std::size_t hash) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot s = slots_[i];
      if (s == 0) return kNone;
      if (Holds(s, key, hash)) return i;
    }
  }

  // The empty slot where the key would go, or kNone when the key is there already.
  std::size_t FreeSlotFor(std::string_view key, std::size_t hash) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot s = slots_[i];
      if (s == 0) return i;
      if (Holds(s, key, hash)) return kNone;
    }
  }

  // Empties a slot and moves later slots of the same run back, so that no probe meets a gap.
  void EraseSlot(std::size_t gap) {
    for (std::size_t j = (gap + 1) & mask_; slots_[j] != 0; j = (j + 1) & mask_) {
      const std::size_t home = HashIn(slots_[j]) & mask_;
      // The slot at j may move back to the gap unless its home lies cyclically in (gap, j].
      const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
      if (stays) continue;
      slots_[gap] = slots_[j];
      gap = j;
    }
    slots_[gap] = 0;
  }

  std::size_t FindLinear(std::string_view key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].item && entries_[i].key == key) return i;
    }
    return kNone;
  }

  std::size_t Find(std::string_view key) const {
    if (!indexed_) return FindLinear(key);
    const std::size_t slot = SlotOfKey(key, HashOf(key));
    return slot == kNone ? kNone : IndexIn(slots_[slot]);
  }

  // Files every live entry afresh in slots for at least `room` entries.
  void BuildIndex(std::size_t room) {
    std::size_t size = 32;
    while (size < 2 * room) size *= 2;
    slots_.assign(size, 0);
    mask_ = size - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].item) continue;
      std::size_t s = entries_[i].hash & mask_;
      while (slots_[s] != 0) s = (s + 1) & mask_;
      slots_[s] = SlotOf(entries_[i].hash, i);
    }
    indexed_ = true;
  }

  // Closes the gaps of removed entries in place, then files the entries at their new places.
  void Compact() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].item) continue;
      if (i != kept) entries_[kept] = std::move(entries_[i]);
      ++kept;
    }
    entries_.resize(kept);
    if (entries_.size() <= kLinearLimit) {
      slots_.clear();
      indexed_ = false;
    } else if (indexed_) {
      BuildIndex(count_);
    }
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  bool indexed_ = false;
  std::size_t count_ = 0;
  std::size_t reserved_ = 0;  // the room asked for, given to the index when it is built
};

}  // namespace tarnel
