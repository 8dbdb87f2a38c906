#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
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

  KeyedTable() = default;
  KeyedTable(const KeyedTable&) = delete;
  KeyedTable& operator=(const KeyedTable&) = delete;

  // Appends an entry. Returns false (the duplicate-key failure) when the key is present; the
  // table is then unchanged. An entry always holds an item: an empty one is a programmer error
  // and is not filed.
  bool Add(const std::string& key, ItemPtr item) {
    assert(item && "KeyedTable holds no empty entries");
    if (!item) return false;
    if (indexed_) {
      if (!index_.try_emplace(key, entries_.size()).second) return false;
      entries_.push_back(Entry{key, std::move(item)});
    } else {
      if (Find(key) != kNone) return false;
      entries_.push_back(Entry{key, std::move(item)});
      if (entries_.size() > kLinearLimit) BuildIndex();
    }
    ++count_;
    return true;
  }

  bool Exists(const std::string& key) const { return Find(key) != kNone; }

  // The item under the key, or an empty reference when the key is absent. Never adds an entry.
  ItemPtr Item(const std::string& key) const {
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

  // Removes the entry of the key; an absent key does nothing.
  void Remove(const std::string& key) {
    std::size_t i = kNone;
    if (indexed_) {
      auto it = index_.find(key);
      if (it == index_.end()) return;
      i = it->second;
      index_.erase(it);
    } else {
      i = Find(key);
      if (i == kNone) return;
    }
    entries_[i].item.reset();
    entries_[i].key.clear();
    --count_;
    if (entries_.size() - count_ > kLinearLimit && entries_.size() > 2 * count_) Compact();
  }

  // Files the entry of oldKey under newKey, keeping its place in the order. Returns false, and
  // changes nothing, when oldKey is absent or newKey is held by another entry.
  bool Rename(const std::string& oldKey, const std::string& newKey) {
    const std::size_t i = Find(oldKey);
    if (i == kNone) return false;
    if (oldKey == newKey) return true;
    if (Find(newKey) != kNone) return false;
    if (indexed_) {
      index_.erase(oldKey);
      index_.emplace(newKey, i);
    }
    entries_[i].key = newKey;
    return true;
  }

  void RemoveAll() {
    entries_.clear();
    index_.clear();
    indexed_ = false;
    count_ = 0;
  }

  std::size_t Count() const { return count_; }

 private:
  struct Entry {
    std::string key;
    ItemPtr item;  // empty: the entry was removed
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Small tables (most nodes' Links) are searched linearly; larger ones get a hash index.
  static constexpr std::size_t kLinearLimit = 8;

  std::size_t Find(const std::string& key) const {
    if (indexed_) {
      auto it = index_.find(key);
      return it == index_.end() ? kNone : it->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].item && entries_[i].key == key) return i;
    }
    return kNone;
  }

  void BuildIndex() {
    index_.clear();
    index_.reserve(entries_.size() * 2);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].item) index_.emplace(entries_[i].key, i);
    }
    indexed_ = true;
  }

  // Closes the gaps of removed entries in place; the index follows the entries that move.
  void Compact() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].item) continue;
      if (i != kept) {
        entries_[kept] = std::move(entries_[i]);
        if (indexed_) index_.find(entries_[kept].key)->second = kept;
      }
      ++kept;
    }
    entries_.resize(kept);
    if (entries_.size() <= kLinearLimit) {
      index_.clear();
      indexed_ = false;
    }
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
  bool indexed_ = false;
  std::size_t count_ = 0;
};

}  // namespace tarnel
