#include "ui/CoveredSteps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>


namespace tarnel {

namespace {

using Op = QtSurface::Op;
using Steps = std::pair<int64_t, int64_t>;  // first, last; none when first > last

// Fewer lines through one end are not worth sorting.
constexpr std::size_t kFanSize = 8;
constexpr int64_t kOnePixel = int64_t{1} << 32;

// Narrows lo ... hi to the k where a + (k - k0) * b >= 0 (k0 <= lo). The bound is estimated
// in floating point, a division in integers being slow, and then made exact by a step or two.
void KeepNonNegative(int64_t a, int64_t b, int64_t k0, int64_t& lo, int64_t& hi) {
  const auto holds = [a, b](int64_t d) { return a + d * b >= 0; };
  if (b == 0) {
    if (a < 0) hi = lo - 1;
  } else if (b > 0) {
    if (a >= 0) return;
    // The least d with a + d * b >= 0.
    auto d = static_cast<int64_t>(std::ceil(static_cast<double>(-a) / static_cast<double>(b)));
    while (d > 0 && holds(d - 1)) --d;
    while (!holds(d)) ++d;
    lo = std::max(lo, k0 + d);
  } else if (a < 0) {
    hi = lo - 1;
  } else {
    // The greatest d with a + d * b >= 0.
    auto d = static_cast<int64_t>(std::floor(static_cast<double>(a) / static_cast<double>(-b)));
    while (d > 0 && !holds(d)) --d;
    while (holds(d + 1)) ++d;
    hi = std::min(hi, k0 + d);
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

  // Few lines are not worth waking the threads for.
  const bool sideBySide = n >= 4096;
  const auto run = [sideBySide](std::size_t jobs, const std::function<void(int)>& job) {
    if (sideBySide) {
      for (int k = 0; k < static_cast<int>(jobs); ++k) job(k);
    } else {
      for (std::size_t k = 0; k < jobs; ++k) job(static_cast<int>(k));
    }
  };
  // Runs of lines, and of fan members below, that jobs take one by one.
  const auto chunksOf = [](std::size_t count) {
    return std::min<std::size_t>(64, count / 2048 + 1);
  };
  const std::size_t chunks = chunksOf(n);
  const auto chunkBegin = [n, chunks](std::size_t c) { return n * c / chunks; };

  // What the search needs of each line, copied side by side into one array: the ops lie far
  // apart in memory, and the passes below read every line more than once. The buffers are
  // kept, since fresh memory is slow to touch; the jobs run on other threads and reach them
  // through references.
  thread_local std::vector<Member> allKept;
  std::vector<Member>& all = allKept;
  all.resize(n);
  thread_local std::vector<uint32_t> keysKept;
  std::vector<uint32_t>& keys = keysKept;  // the key of end e (see Member::end)
  keys.resize(2 * n);
  run(chunks, [&](int c) {
    for (std::size_t i = chunkBegin(c); i < chunkBegin(c + 1); ++i) {
      const Op& op = *lines[i];
      all[i] = {2 * i, op.line.base, op.line.step, op.first, op.last, 1, 0};
      keys[2 * i] = op.firstEnd;
      keys[2 * i + 1] = op.lastEnd;
    }
  });

  // The fans: ends that many lines share, found in a sample of the lines (all of them when
  // there are few).
  const std::size_t stride = std::max<std::size_t>(1, n / 4096);
  const uint32_t heavy =
      std::max<uint32_t>(2, static_cast<uint32_t>((kFanSize + stride - 1) / stride));
  struct Slot {
    uint32_t key;
    uint32_t count;  // in the sample; in the fans' table, the fan's number plus one
  };
  constexpr std::size_t kSlots = 1u << 15;  // at least twice the ends sampled
  thread_local std::vector<Slot> sampleKept;
  std::vector<Slot>& sample = sampleKept;
  sample.assign(kSlots, Slot{});
  for (std::size_t end = 0; end < 2 * n; end += 2 * stride) {
    for (const std::size_t e : {end, end + 1}) {
      std::size_t i = keys[e] & (kSlots - 1);
      while (sample[i].key != 0 && sample[i].key != keys[e]) i = (i + 1) & (kSlots - 1);
      sample[i].key = keys[e];
      ++sample[i].count;
    }
  }
  // The fans alone in a table small enough to stay in the cache of every thread.
  constexpr std::size_t kMostFans = 255;
  constexpr std::size_t kFanSlots = 1024;
  std::array<Slot, kFanSlots> fanTable{};
  std::size_t fans = 0;
  for (const Slot& slot : sample) {
    if (slot.key == 0 || slot.count < heavy || fans == kMostFans) continue;
    std::size_t i = slot.key & (kFanSlots - 1);
    while (fanTable[i].key != 0) i = (i + 1) & (kFanSlots - 1);
    fanTable[i] = {slot.key, static_cast<uint32_t>(++fans)};
  }
  if (fans == 0) return;
  const auto fanOf = [&fanTable](uint32_t key) -> std::size_t {
    for (std::size_t i = key & (kFanSlots - 1);; i = (i + 1) & (kFanSlots - 1)) {
      if (fanTable[i].key == key) return fanTable[i].count;
      if (fanTable[i].key == 0) return 0;  // no fan
    }
  };

  // Each fan's ends in drawing order, gathered side by side over runs of lines.
  thread_local std::vector<uint32_t> placesKept;
  std::vector<uint32_t>& places = placesKept;  // [chunk][fan]: counts, then where they go
  places.assign(chunks * (fans + 1), 0);
  run(chunks, [&](int c) {
    uint32_t* mine = places.data() + static_cast<std::size_t>(c) * (fans + 1);
    for (std::size_t end = 2 * chunkBegin(c); end < 2 * chunkBegin(c + 1); ++end) {
      ++mine[fanOf(keys[end])];
    }
  });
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
  run(chunks, [&](int c) {
    uint32_t* mine = places.data() + static_cast<std::size_t>(c) * (fans + 1);
    for (std::size_t end = 2 * chunkBegin(c); end < 2 * chunkBegin(c + 1); ++end) {
      const std::size_t fan = fanOf(keys[end]);
      if (fan == 0) continue;
      Member& m = members[mine[fan]++];
      m = all[end >> 1];
      m.end = end;
    }
  });

  // For each line of a fan, in order of slope, the lines drawn later than it that lie
  // nearest to it on either side. Lines are compared by their index: should both ends of a
  // line fall into one fan (keys are hashes), the line is never its own later line.
  run(fans, [&](int fan) {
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
  });

  // A line through two fans keeps both ranges when they meet, else the longer: first ends
  // first, then last ends. A line has one end of each kind, so within a pass no two members
  // name one op, and runs of members can be written side by side.
  const std::size_t memberChunks = chunksOf(total);
  for (const uint64_t side : {0u, 1u}) {
    run(memberChunks, [&, side](int c) {
      const std::size_t from = total * static_cast<std::size_t>(c) / memberChunks;
      const std::size_t to = total * (static_cast<std::size_t>(c) + 1) / memberChunks;
      for (std::size_t t = from; t < to; ++t) {
        const Member& m = members[t];
        if ((m.end & 1) != side || m.skipFrom > m.skipTo) continue;
        Op& op = *lines[m.end >> 1];
        const Steps s = Combine({op.line.skipFrom, op.line.skipTo}, {m.skipFrom, m.skipTo});
        op.line.skipFrom = static_cast<int32_t>(s.first);
        op.line.skipTo = static_cast<int32_t>(s.second);
      }
    });
  }
}

}  // namespace tarnel
