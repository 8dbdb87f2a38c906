#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "model/KeyedTable.h"
#include "model/Link.h"
#include "model/Node.h"

namespace tarnel {

// The items of a table that nothing changes meanwhile, as plain pointers in insertion order:
// the views walk them without taking shared references.
template <typename T>
std::vector<const T*> Walk(const KeyedTable<T>& table) {
  std::vector<const T*> items;
  items.reserve(table.Count());
  table.ForEach([&items](const std::shared_ptr<T>& item) { items.push_back(item.get()); });
  return items;
}

// On a large web nearly every node and link misses the cache: the walks fetch a few ahead.
inline constexpr std::size_t kFetchAhead = 8;

inline void FetchAhead(const std::vector<const Link*>& links, std::size_t k) {
  if (k + 2 * kFetchAhead < links.size()) __builtin_prefetch(links[k + 2 * kFetchAhead]);
  if (k + kFetchAhead < links.size()) {
    __builtin_prefetch(links[k + kFetchAhead]->Nd1.get());
    __builtin_prefetch(links[k + kFetchAhead]->Nd2.get());
  }
}

inline void FetchAhead(const std::vector<const Node*>& nodes, std::size_t k) {
  if (k + kFetchAhead < nodes.size()) __builtin_prefetch(nodes[k + kFetchAhead]);
}

}  // namespace tarnel
