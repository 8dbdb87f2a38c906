#pragma once

#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnel {

// An insertion-ordered table of shared items under unique, exactly compared string keys.
// Removing an entry takes it out of the order; adding the key again puts it at the end.
//
// The entries stand in insertion order; a removed entry leaves an empty place, and the places
// are closed up once they outnumber the entries. A small table (most nodes' Links) is searched
// entry by entry; a larger one keeps a hash map from each key to its place, so that removing
// thousands of entries from a large table (deleting "St" removes a link to every task) stays
// linear.
template <typename T>
class KeyedTable {
 public:
  using ItemPtr = std::shared_ptr<T>;

  KeyedTable() = default;
  KeyedTable(const KeyedTable&) = delete;
  KeyedTable& operator=(const KeyedTable&) = delete;

  // Appends an entry. Returns false (the duplicate-key failure) when the key is present; the
  // table is then unchanged. An entry always holds an item.
  bool Add(std::string_view key, ItemPtr item) {
    assert(item && "KeyedTable holds no empty entries");
    if (!item) return false;
    // Out of memory part of the way, the table stays as it was.
    if (indexed()) {
      const auto [at, added] = places_.try_emplace(std::string(key), entries_.size());
      if (!added) return false;
      try {
        entries_.push_back(Entry{std::string(key), std::move(item)});
      } catch (...) {
        places_.erase(at);
        throw;
      }
    } else {
      if (Find(key) != kNone) return false;
      entries_.push_back(Entry{std::string(key), std::move(item)});
      if (count_ + 1 > kSmall) {
        try {
          Index(count_ + 1);
        } catch (...) {
          entries_.pop_back();
          throw;
        }
      }
    }
    ++count_;
    return true;
  }

  bool Exists(std::string_view key) const { return Find(key) != kNone; }

  // The item under the key, or an empty reference when the key is absent. Never adds an entry.
  ItemPtr Item(std::string_view key) const {
    const std::size_t at = Find(key);
    return at == kNone ? nullptr : entries_[at].item;
  }

  // A snapshot of the items in insertion order, independent of later changes to the table.
  std::vector<ItemPtr> Items() const {
    std::vector<ItemPtr> out;
    out.reserve(count_);
    ForEach([&out](const ItemPtr& item) { out.push_back(item); });
    return out;
  }

  // Walks the items in insertion order without taking a snapshot. f must not change the table.
  template <typename F>
  void ForEach(F&& f) const {
    for (const Entry& e : entries_) {
      if (e.item) f(e.item);
    }
  }

  // Removes the entry of the key; an absent key does nothing.
  void Remove(std::string_view key) {
    std::size_t at = kNone;
    if (indexed()) {
      const auto found = places_.find(key);
      if (found == places_.end()) return;
      at = found->second;
      places_.erase(found);
    } else {
      at = Find(key);
      if (at == kNone) return;
    }
    entries_[at] = Entry{};
    --count_;
    const std::size_t gaps = entries_.size() - count_;
    if (gaps > kSmall && gaps > count_) CloseGaps();
  }

  // Files the entry of oldKey under newKey, keeping its place in the order. Returns false, and
  // changes nothing, when oldKey is absent or newKey is held by another entry.
  bool Rename(std::string_view oldKey, std::string_view newKey) {
    const std::size_t at = Find(oldKey);
    if (at == kNone) return false;
    if (oldKey == newKey) return true;
    if (Exists(newKey)) return false;
    if (indexed()) {
      auto node = places_.extract(places_.find(oldKey));
      node.key() = std::string(newKey);
      places_.insert(std::move(node));
    }
    entries_[at].key = std::string(newKey);
    return true;
  }

  void RemoveAll() {
    entries_.clear();
    places_.clear();
    count_ = 0;
  }

  std::size_t Count() const { return count_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Tables of up to this many entries are searched entry by entry.
  static constexpr std::size_t kSmall = 8;

  struct Entry {
    std::string key;
    ItemPtr item;  // empty: the entry was removed
  };

  bool indexed() const { return !places_.empty(); }

  std::size_t Find(std::string_view key) const {
    if (indexed()) {
      const auto at = places_.find(key);
      return at == places_.end() ? kNone : at->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].item && entries_[i].key == key) return i;
    }
    return kNone;
  }

  // Files every entry's key at its place, for a table of `count` entries; a table that has
  // become small again goes without. The index is made whole before it takes the old one's
  // place.
  void Index(std::size_t count) {
    if (count <= kSmall) {
      places_.clear();
      return;
    }
    decltype(places_) places;
    places.max_load_factor(0.5f);
    places.reserve(count);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].item) places.emplace(entries_[i].key, i);
    }
    places_.swap(places);
  }

  // Moves the entries together in their order and files each key at its new place.
  void CloseGaps() {
    std::vector<std::size_t> placeOf;
    try {
      placeOf.resize(entries_.size());
    } catch (const std::bad_alloc&) {
      return;  // the gaps stay until there is room to close them
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].item) continue;
      placeOf[i] = kept;
      if (i != kept) entries_[kept] = std::move(entries_[i]);
      ++kept;
    }
    entries_.resize(kept);
    if (count_ <= kSmall) {
      places_.clear();
    } else {
      for (auto& [key, place] : places_) place = placeOf[place];
    }
  }

  // Finds a std::string key from a string_view without making a string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>()(key);
    }
  };

  std::vector<Entry> entries_;
  // Key -> place in entries_, kept while the table holds more than kSmall entries.
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> places_;
  std::size_t count_ = 0;
};

}  // namespace tarnel
