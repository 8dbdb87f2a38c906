#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "display/SideBySide.h"
#include "display/Surface.h"
#include "model/KeyedTable.h"
#include "model/Link.h"
#include "model/Node.h"

namespace tarnel {

// The items of a table that nothing changes meanwhile, as plain pointers in insertion order,
// for a walk that needs each item's number (the Gantt chart's rows); other walks go by place
// (DrawEachInParts). The views walk them without taking shared references. The list is the
// calling thread's own and is kept from one walk to the next of the same kind of item, since
// fresh memory is slow to touch: it holds until the thread's next walk of such a table.
template <typename T>
const std::vector<const T*>& Walk(const KeyedTable<T>& table) {
  thread_local std::vector<const T*> items;
  items.clear();
  items.reserve(table.Count());
  table.ForEach([](const std::shared_ptr<T>& item) { items.push_back(item.get()); });
  return items;
}

// On a large web nearly every node and link misses the cache: the walks fetch a few ahead,
// the fields they read rather than the objects' first bytes, which may lie a line before.
inline constexpr std::size_t kFetchAhead = 8;

// A node's key and position, which the walks read.
inline void FetchNode(const Node* node) {
  __builtin_prefetch(node);
  __builtin_prefetch(&node->Y);
}

inline void FetchAhead(const std::vector<const Node*>& nodes, std::size_t k) {
  if (k + kFetchAhead < nodes.size()) FetchNode(nodes[k + kFetchAhead]);
}

// Items a part must have at least before a walk is split over parts of the surface.
inline constexpr std::size_t kItemsPerPart = 512;
// Parts a walk is split into at most: twice the threads, so that a thread that is held up
// leaves its second part to the others.
inline std::size_t MostParts() {
  return 2 * static_cast<std::size_t>(SideBySideLimit());
}

// Calls draw(surface, part, begin, end) for consecutive ranges that cover 0 ... count - 1 in
// order: on parts of s side by side when s offers them and count is large enough, else once
// on s itself (part 0). Either way the picture is the same, as long as draw reads nothing
// that another range's draw writes. Returns how many ranges the calls that show came from.
template <typename Draw>
std::size_t DrawInParts(Surface& s, std::size_t count, Draw&& draw) {
  const std::size_t wanted = std::min(count / kItemsPerPart, MostParts());
  std::vector<Surface*> parts;
  if (wanted >= 2) parts = s.Parts(static_cast<int>(wanted));
  if (!parts.empty()) {
    const std::size_t n = parts.size();
    try {
      RunSideBySide(static_cast<int>(n), [&](int k) {
        const auto part = static_cast<std::size_t>(k);
        draw(*parts[part], part, count * part / n, count * (part + 1) / n);
      });
    } catch (...) {
      s.Join();
      throw;
    }
    if (s.Join()) return n;
  }
  draw(s, std::size_t{0}, std::size_t{0}, count);
  return 1;
}

// Fetches ahead of place k of a table walked place by place, as FetchAhead does for a list.
inline void FetchAhead(const KeyedTable<Link>& links, std::size_t k, std::size_t end) {
  if (k + 2 * kFetchAhead < end) {
    if (const Link* later = links.At(k + 2 * kFetchAhead)) {
      __builtin_prefetch(&later->Nd1);
      __builtin_prefetch(&later->Length);
    }
  }
  if (k + kFetchAhead < end) {
    if (const Link* next = links.At(k + kFetchAhead)) {
      __builtin_prefetch(&next->Nd1->X);
      __builtin_prefetch(&next->Nd2->X);
    }
  }
}

inline void FetchAhead(const KeyedTable<Node>& nodes, std::size_t k, std::size_t end) {
  if (k + kFetchAhead < end) {
    if (const Node* next = nodes.At(k + kFetchAhead)) FetchNode(next);
  }
}

// Calls draw(surface, item) for every item of a table that nothing changes meanwhile, in
// insertion order, through DrawInParts over ranges of the table's places: the parts walk the
// table themselves, so no list of its items is made first.
template <typename T, typename Draw>
void DrawEachInParts(Surface& s, const KeyedTable<T>& table, Draw&& draw) {
  DrawInParts(s, table.Places(), [&](Surface& p, std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      FetchAhead(table, k, end);
      if (const T* item = table.At(k)) draw(p, *item);
    }
  });
}

}  // namespace tarnel
