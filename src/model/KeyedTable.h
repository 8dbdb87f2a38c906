#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnel {

// An insertion-ordered table of shared items under unique, exactly compared string keys.
// Removing an entry takes it out of the order; adding the key again puts it at the end.
//
// The items stand in a vector in insertion order; a removed entry leaves an empty place there,
// and the places are closed up once they outnumber the entries. A hash map from each key to
// its place finds an entry, so removing thousands of entries from a large table (deleting
// "St" removes a link to every task) stays linear.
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
    const auto [at, added] = places_.try_emplace(std::string(key), items_.size());
    if (!added) return false;
    try {
      items_.push_back(std::move(item));
    } catch (...) {
      places_.erase(at);
      throw;
    }
    return true;
  }

  bool Exists(std::string_view key) const { return Find(key) != places_.end(); }

  // The item under the key, or an empty reference when the key is absent. Never adds an entry.
  ItemPtr Item(std::string_view key) const {
    const auto at = Find(key);
    return at == places_.end() ? nullptr : items_[at->second];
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
    for (const ItemPtr& item : items_) {
      if (item) f(item);
    }
  }

  // Removes the entry of the key; an absent key does nothing.
  void Remove(std::string_view key) {
    const auto at = Find(key);
    if (at == places_.end()) return;
    items_[at->second].reset();
    places_.erase(at);
    const std::size_t gaps = items_.size() - places_.size();
    if (gaps > kFewGaps && gaps > places_.size()) CloseGaps();
  }

  // Files the entry of oldKey under newKey, keeping its place in the order. Returns false, and
  // changes nothing, when oldKey is absent or newKey is held by another entry.
  bool Rename(std::string_view oldKey, std::string_view newKey) {
    const auto at = Find(oldKey);
    if (at == places_.end()) return false;
    if (oldKey == newKey) return true;
    if (Exists(newKey)) return false;
    auto entry = places_.extract(at);
    entry.key() = std::string(newKey);
    places_.insert(std::move(entry));
    return true;
  }

  void RemoveAll() {
    items_.clear();
    places_.clear();
  }

  std::size_t Count() const { return places_.size(); }

 private:
  // Removed places are left until there are more of them than this and than entries.
  static constexpr std::size_t kFewGaps = 16;

  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  using Places = std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>>;

  typename Places::const_iterator Find(std::string_view key) const { return places_.find(key); }
  typename Places::iterator Find(std::string_view key) { return places_.find(key); }

  // Moves the items together in their order and files each key at its new place.
  void CloseGaps() {
    std::vector<std::size_t> moved(items_.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!items_[i]) continue;
      moved[i] = kept;
      items_[kept++] = std::move(items_[i]);
    }
    items_.resize(kept);
    for (auto& [key, place] : places_) place = moved[place];
  }

  std::vector<ItemPtr> items_;  // in insertion order; empty where an entry was removed
  Places places_;               // key -> its place in items_
};

}  // namespace tarnel
