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

  // An entry to put in at a place: the number of entries before it once all are in.
  struct Placed {
    std::size_t Place = 0;
    std::string Key;
    ItemPtr Item;
  };

  // Puts the entries in, each at its place, the others keeping their order: taken out together
  // and given back with the places they had, they stand as before. The places ascend. Returns
  // false, and changes nothing, when a key is present or given twice or a place lies beyond
  // the end. One pass over the table.
  bool AddAt(std::vector<Placed> entries) {
    if (entries.empty()) return true;
    const std::size_t total = count_ + entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Placed& e = entries[i];
      assert(e.Item && "KeyedTable holds no empty entries");
      if (!e.Item || e.Place >= total || (i > 0 && e.Place <= entries[i - 1].Place) ||
          Exists(e.Key)) {
        return false;
      }
    }
    // Everything that can fail comes first: the room for the entries, then the index of the
    // new keys, which also finds a key given twice.
    std::vector<Entry> merged;
    merged.reserve(total);
    const bool index = total > kSmall;
    decltype(places_) fresh;  // for a table that was searched entry by entry
    if (index && indexed()) {
      if (!IndexNewKeys(entries)) return false;
    } else if (index) {
      fresh.max_load_factor(0.5f);
      fresh.reserve(total);
      const auto add = [&](const std::string& key) { fresh.emplace(key, fresh.size()); };
      InOrder(
          entries, [&](Placed& p) { add(p.Key); }, [&](Entry& e) { add(e.key); });
      if (fresh.size() != total) return false;
    } else {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (entries[i].Key == entries[j].Key) return false;
        }
      }
    }
    // Nothing below allocates.
    InOrder(
        entries,
        [&](Placed& p) {
          merged.push_back(Entry{std::move(p.Key), std::move(p.Item)});
        },
        [&](Entry& e) { merged.push_back(std::move(e)); });
    entries_.swap(merged);
    count_ = total;
    if (!index) {
      places_.clear();
    } else if (!fresh.empty()) {
      places_.swap(fresh);
    } else {
      for (std::size_t i = 0; i < entries_.size(); ++i) places_.find(entries_[i].key)->second = i;
    }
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

  // Files the keys of entries in the index, their places still to be set. False, with the
  // index as it was, when a key is given twice; likewise when memory runs out, which throws.
  bool IndexNewKeys(const std::vector<Placed>& entries) {
    std::size_t filed = 0;
    const auto undo = [&] {
      for (std::size_t i = 0; i < filed; ++i) places_.erase(entries[i].Key);
    };
    try {
      for (; filed < entries.size(); ++filed) {
        if (!places_.emplace(entries[filed].Key, kNone).second) {
          undo();
          return false;
        }
      }
    } catch (...) {
      undo();
      throw;
    }
    return true;
  }

  // Walks the entries in the order the table has once `entries` are in at their places: put
  // for each of those, keep for each entry of the table.
  template <typename Put, typename Keep>
  void InOrder(std::vector<Placed>& entries, Put&& put, Keep&& keep) {
    std::size_t next = 0, at = 0;
    for (Entry& e : entries_) {
      if (!e.item) continue;
      for (; next < entries.size() && entries[next].Place == at; ++next, ++at) put(entries[next]);
      keep(e);
      ++at;
    }
    for (; next < entries.size(); ++next) put(entries[next]);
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
