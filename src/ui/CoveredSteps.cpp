#include "ui/CoveredSteps.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "display/SideBySide.h"

namespace tarnel {

namespace {

using Op = QtSurface::Op;
using Steps = std::pair<int64_t, int64_t>;  // first, last; none when first > last

// Fewer lines through one end are not worth sorting.
constexpr std::size_t kFanSize = 8;
constexpr int64_t kOnePixel = int64_t{1} << 32;

// Narrows lo ... hi to the k where a + (k - k0) * b >= 0 (k0 <= lo).
void KeepNonNegative(int64_t a, int64_t b, int64_t k0, int64_t& lo, int64_t& hi) {
  if (b == 0) {
    if (a < 0) hi = lo - 1;
  } else if (b > 0) {
    if (a < 0) lo = std::max(lo, k0 + (-a + b - 1) / b);
  } else if (a < 0) {
    hi = lo - 1;
  } else {
    hi = std::min(hi, k0 + a / -b);
  }
}

// One end of a line in a fan, with what the search needs of the line: the ops themselves lie
// far apart in memory.
struct Member {
  uint64_t end;  // the line's index times two, plus one for its last end
  int64_t base, step;
  int64_t first, last;
  int64_t skipFrom, skipTo;
};

int64_t FixedAt(const Member& o, int64_t k) {
  return o.base + (k - o.first) * o.step;
}

// The steps of j where p's first covered pixel <= j's <= q's and q's < p's + 1 pixel, all in
// 32.32 fixed point: there j's first covered row (or column) is p's or q's, and with the same
// width so are all its pixels. Each difference is linear in the step, so the steps form one
// range, found exactly in integers.
Steps Covered(const Member& j, const Member& p, const Member& q) {
  int64_t lo = std::max({j.first, p.first, q.first});
  int64_t hi = std::min({j.last, p.last, q.last});
  if (hi < lo) return {1, 0};
  const int64_t k0 = lo;
  const int64_t fj = FixedAt(j, k0), fp = FixedAt(p, k0), fq = FixedAt(q, k0);
  KeepNonNegative(fj - fp, j.step - p.step, k0, lo, hi);
  KeepNonNegative(fq - fj, q.step - j.step, k0, lo, hi);
  KeepNonNegative(kOnePixel - 1 - (fq - fp), p.step - q.step, k0, lo, hi);
  return {lo, hi};
}

int64_t Count(const Steps& s) {
  return s.second >= s.first ? s.second - s.first + 1 : 0;
}

// One range from two: their union when they meet, else the longer.
Steps Combine(const Steps& a, const Steps& b) {
  if (Count(a) == 0) return b;
  if (Count(b) == 0) return a;
  if (b.first <= a.second + 1 && a.first <= b.second + 1) {
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
  }
  return Count(a) >= Count(b) ? a : b;
}

}  // namespace

uint32_t LineEndKey(double x, double y, int width, bool level, bool last) {
  uint64_t a = 0;
  uint64_t b = 0;
  std::memcpy(&a, &x, sizeof a);
  std::memcpy(&b, &y, sizeof b);
  const uint64_t kind = (static_cast<uint64_t>(width) << 2) | (level ? 2u : 0u) | (last ? 1u : 0u);
  uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull)) + kind * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  const auto key = static_cast<uint32_t>(h >> 32);
  return key == 0 ? 1 : key;
}

void SkipCoveredSteps(const std::vector<Op*>& lines) {
  const std::size_t n = lines.size();
  if (n < kFanSize) return;
  const auto keyOf = [&lines](std::size_t end) {
    const Op& op = *lines[end >> 1];
    return (end & 1) != 0 ? op.lastEnd : op.firstEnd;
  };

  // The fans: ends that many lines share, found in a sample of the lines (all of them when
  // there are few). The buffers are kept, since fresh memory is slow to touch; the jobs below
  // run on other threads and reach them through references.
  const std::size_t stride = std::max<std::size_t>(1, n / 8192);
  const uint32_t heavy =
      std::max<uint32_t>(2, static_cast<uint32_t>((kFanSize + stride - 1) / stride));
  struct Slot {
    uint32_t key;
    uint32_t count;  // in the sample, then the fan's number plus one
  };
  constexpr std::size_t kSlots = 1u << 15;
  thread_local std::vector<Slot> tableKept;
  std::vector<Slot>& table = tableKept;
  table.assign(kSlots, Slot{});
  const auto slotOf = [&table](uint32_t key) -> Slot& {
    std::size_t i = key & (kSlots - 1);
    while (table[i].key != 0 && table[i].key != key) i = (i + 1) & (kSlots - 1);
    return table[i];
  };
  for (std::size_t i = 0; i < n; i += stride) {
    for (std::size_t end = 2 * i; end < 2 * i + 2; ++end) {
      Slot& slot = slotOf(keyOf(end));
      slot.key = keyOf(end);
      ++slot.count;
    }
  }
  constexpr std::size_t kMostFans = 255;
  std::size_t fans = 0;
  for (Slot& slot : table) {
    if (slot.key != 0 && slot.count >= heavy && fans < kMostFans) {
      slot.count = static_cast<uint32_t>(++fans);
    } else {
      slot.count = 0;
    }
  }
  if (fans == 0) return;
  const auto fanOf = [&slotOf](uint32_t key) -> std::size_t {
    const Slot& slot = slotOf(key);
    return slot.key == key ? slot.count : 0;  // 0: no fan
  };

  // Few lines are not worth waking the threads for.
  const bool sideBySide = n >= 4096;
  const auto run = [sideBySide](std::size_t jobs, const std::function<void(int)>& job) {
    if (sideBySide) {
      RunSideBySide(static_cast<int>(jobs), job);
    } else {
      for (std::size_t k = 0; k < jobs; ++k) job(static_cast<int>(k));
    }
  };

  // Each fan's ends in drawing order, gathered side by side over runs of lines.
  const std::size_t chunks = std::min<std::size_t>(64, n / 2048 + 1);
  const auto chunkBegin = [n, chunks](std::size_t c) { return n * c / chunks; };
  thread_local std::vector<uint32_t> placesKept;
  std::vector<uint32_t>& places = placesKept;  // [chunk][fan]: counts, then where they go
  places.assign(chunks * (fans + 1), 0);
  const auto count = [&](int c) {
    uint32_t* mine = places.data() + static_cast<std::size_t>(c) * (fans + 1);
    for (std::size_t end = 2 * chunkBegin(c); end < 2 * chunkBegin(c + 1); ++end) {
      ++mine[fanOf(keyOf(end))];
    }
  };
  run(chunks, count);
  thread_local std::vector<std::pair<uint32_t, uint32_t>> spansKept;
  std::vector<std::pair<uint32_t, uint32_t>>& spans = spansKept;  // each fan's start, count
  spans.assign(fans + 1, {0, 0});
  uint32_t total = 0;
  for (std::size_t fan = 1; fan <= fans; ++fan) {
    spans[fan].first = total;
    for (std::size_t c = 0; c < chunks; ++c) {
      uint32_t& place = places[c * (fans + 1) + fan];
      const uint32_t here = place;
      place = total;
      total += here;
    }
    spans[fan].second = total - spans[fan].first;
  }
  thread_local std::vector<Member> membersKept;
  std::vector<Member>& members = membersKept;
  members.resize(total);
  const auto gather = [&](int c) {
    uint32_t* mine = places.data() + static_cast<std::size_t>(c) * (fans + 1);
    for (std::size_t end = 2 * chunkBegin(c); end < 2 * chunkBegin(c + 1); ++end) {
      const std::size_t fan = fanOf(keyOf(end));
      if (fan == 0) continue;
      const Op& op = *lines[end >> 1];
      members[mine[fan]++] = {end, op.line.base, op.line.step, op.first, op.last, 1, 0};
    }
  };
  run(chunks, gather);

  // For each line of a fan, in order of slope, the lines drawn later than it that lie
  // nearest to it on either side. Lines are compared by their index: should both ends of a
  // line fall into one fan (keys are hashes), the line is never its own later line.
  const auto solve = [&](int fan) {
    Member* const m = members.data() + spans[static_cast<std::size_t>(fan) + 1].first;
    const std::size_t c = spans[static_cast<std::size_t>(fan) + 1].second;
    std::sort(m, m + c, [](const Member& a, const Member& b) {
      return a.step != b.step ? a.step < b.step : a.end < b.end;
    });
    thread_local std::vector<int64_t> below, above, stack;
    below.assign(c, -1);
    above.assign(c, -1);
    stack.clear();
    for (std::size_t t = 0; t < c; ++t) {
      while (!stack.empty() && (m[stack.back()].end >> 1) <= (m[t].end >> 1)) stack.pop_back();
      if (!stack.empty()) below[t] = stack.back();
      stack.push_back(static_cast<int64_t>(t));
    }
    stack.clear();
    for (std::size_t t = c; t-- > 0;) {
      while (!stack.empty() && (m[stack.back()].end >> 1) <= (m[t].end >> 1)) stack.pop_back();
      if (!stack.empty()) above[t] = stack.back();
      stack.push_back(static_cast<int64_t>(t));
    }
    for (std::size_t t = 0; t < c; ++t) {
      if (below[t] < 0 || above[t] < 0) continue;
      const Member& p = m[below[t]];
      const Member& q = m[above[t]];
      const Steps a = Covered(m[t], p, q);
      const Steps b = Covered(m[t], q, p);
      const Steps best = Count(a) >= Count(b) ? a : b;
      m[t].skipFrom = best.first;
      m[t].skipTo = best.second;
    }
  };
  run(fans, solve);

  // A line through two fans keeps both ranges when they meet, else the longer: first ends
  // first, then last ends, so that no two jobs write one op at once.
  for (const uint32_t side : {0u, 1u}) {
    const auto write = [&, side](int fan) {
      const Member* const m = members.data() + spans[static_cast<std::size_t>(fan) + 1].first;
      const std::size_t c = spans[static_cast<std::size_t>(fan) + 1].second;
      for (std::size_t t = 0; t < c; ++t) {
        if ((m[t].end & 1) != side || m[t].skipFrom > m[t].skipTo) continue;
        Op& op = *lines[m[t].end >> 1];
        const Steps s = Combine({op.line.skipFrom, op.line.skipTo}, {m[t].skipFrom, m[t].skipTo});
        op.line.skipFrom = static_cast<int32_t>(s.first);
        op.line.skipTo = static_cast<int32_t>(s.second);
      }
    };
    run(fans, write);
  }
}

}  // namespace tarnel
