#include "ui/CoveredSteps.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
  uint32_t key;
  uint32_t end;  // the line's index times two, plus one for its last end
  int64_t base, step;
  int64_t first, last;
  int64_t skipFrom, skipTo;
};
using Stepping = Member;

int64_t FixedAt(const Stepping& o, int64_t k) {
  return o.base + (k - o.first) * o.step;
}

// The steps of j where p's first covered pixel <= j's <= q's and q's < p's + 1 pixel, all in
// 32.32 fixed point: there j's first covered row (or column) is p's or q's, and with the same
// width so are all its pixels. Each difference is linear in the step, so the steps form one
// range, found exactly in integers.
Steps Covered(const Stepping& j, const Stepping& p, const Stepping& q) {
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
  // The buffers are kept, since fresh memory is slow to touch, and every pass but the sorting
  // walks its memory in order.
  thread_local std::vector<uint32_t> keysKept;
  std::vector<uint32_t>& keys = keysKept;  // a line's first end, then its last
  keys.resize(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    keys[2 * i] = lines[i]->firstEnd;
    keys[2 * i + 1] = lines[i]->lastEnd;
  }
  // Ends by the top bits of their key: ends that many lines share fall into a heavy bucket.
  constexpr int kBucketBits = 16;
  const auto bucketOf = [](uint32_t key) { return key >> (32 - kBucketBits); };
  thread_local std::vector<uint32_t> bucketsKept;
  std::vector<uint32_t>& buckets = bucketsKept;  // counts, then the heavy ones' places
  buckets.assign(std::size_t{1} << kBucketBits, 0);
  for (const uint32_t key : keys) ++buckets[bucketOf(key)];
  constexpr uint32_t kLight = 0xFFFFFFFFu;
  thread_local std::vector<std::pair<uint32_t, uint32_t>> fansKept;
  std::vector<std::pair<uint32_t, uint32_t>>& fans = fansKept;  // start, count
  fans.clear();
  uint32_t total = 0;
  for (uint32_t& b : buckets) {
    if (b < kFanSize) {
      b = kLight;
      continue;
    }
    fans.emplace_back(total, b);
    const uint32_t count = b;
    b = total;
    total += count;
  }
  if (fans.empty()) return;
  thread_local std::vector<Member> membersKept;
  std::vector<Member>& members = membersKept;
  members.resize(total);
  for (std::size_t end = 0; end < 2 * n; ++end) {
    uint32_t& place = buckets[bucketOf(keys[end])];
    if (place == kLight) continue;
    const Op& op = *lines[end >> 1];
    members[place++] = {
        keys[end], static_cast<uint32_t>(end), op.line.base, op.line.step, op.first, op.last, 1, 0};
  }

  thread_local std::vector<Steps> coveredKept;
  std::vector<Steps>& covered = coveredKept;  // by end
  covered.assign(2 * n, Steps{1, 0});
  const auto solve = [&](int fan) {
    Member* const all = members.data() + fans[static_cast<std::size_t>(fan)].first;
    Member* const stop = all + fans[static_cast<std::size_t>(fan)].second;
    // By key, then in order of slope; for each line, the lines through the same end drawn
    // later than it that lie nearest to it on either side.
    std::sort(all, stop, [](const Member& a, const Member& b) {
      if (a.key != b.key) return a.key < b.key;
      return a.step != b.step ? a.step < b.step : a.end < b.end;
    });
    thread_local std::vector<int64_t> below, above, stack;
    for (Member* m = all; m != stop;) {
      std::size_t c = 1;
      while (m + c != stop && m[c].key == m->key) ++c;
      below.assign(c, -1);
      above.assign(c, -1);
      stack.clear();
      for (std::size_t t = 0; t < c; ++t) {
        while (!stack.empty() && m[stack.back()].end < m[t].end) stack.pop_back();
        if (!stack.empty()) below[t] = stack.back();
        stack.push_back(static_cast<int64_t>(t));
      }
      stack.clear();
      for (std::size_t t = c; t-- > 0;) {
        while (!stack.empty() && m[stack.back()].end < m[t].end) stack.pop_back();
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
      m += c;
    }
  };
  for (std::size_t fan = 0; fan < fans.size(); ++fan) solve(static_cast<int>(fan));
  // A line through two fans keeps both ranges when they meet, else the longer. The results
  // are gathered by end first, so that the ops are written in order.
  for (const Member& m : members) covered[m.end] = {m.skipFrom, m.skipTo};
  for (std::size_t i = 0; i < n; ++i) {
    const Steps s = Combine(covered[2 * i], covered[2 * i + 1]);
    if (Count(s) == 0) continue;
    lines[i]->line.skipFrom = static_cast<int32_t>(s.first);
    lines[i]->line.skipTo = static_cast<int32_t>(s.second);
  }
}

}  // namespace tarnel
