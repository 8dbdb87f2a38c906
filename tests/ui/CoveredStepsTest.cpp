#include "ui/CoveredSteps.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tarnel::test {
namespace {

using Op = QtSurface::Op;
constexpr int64_t kOne = int64_t{1} << 32;

Op LevelLine(int64_t base, int64_t step, uint32_t firstEnd, uint32_t lastEnd) {
  Op op;
  op.kind = Op::kLine;
  op.level = true;
  op.width = 1;
  op.first = 0;
  op.last = 999;
  op.firstEnd = firstEnd;
  op.lastEnd = lastEnd;
  op.line.base = base;
  op.line.step = step;
  op.line.inverse = 0;
  op.line.skipFrom = 1;
  op.line.skipTo = 0;
  return op;
}

int64_t RowAt(const Op& op, int64_t k) {
  return (op.line.base + (k - op.first) * op.line.step) >> 32;
}

std::vector<Op*> Pointers(std::vector<Op>& ops) {
  std::vector<Op*> out;
  for (Op& op : ops) out.push_back(&op);
  return out;
}

TEST(CoveredSteps, EverySkippedStepIsDrawnOverByALaterLine) {
  // Fans through one end with slopes close together, in random drawing order: at every
  // skipped step some line drawn later covers the same pixel.
  std::mt19937 random(3);
  for (int round = 0; round < 20; ++round) {
    std::vector<Op> ops;
    for (int k = 0; k < 300; ++k) {
      const int64_t step = static_cast<int64_t>(random() % 4096) * (kOne >> 14) - kOne / 8;
      ops.push_back(LevelLine(kOne * 50 + static_cast<int64_t>(random() % 64), step, 7,
                              100 + static_cast<uint32_t>(k)));
    }
    SkipCoveredSteps(Pointers(ops));
    int64_t skipped = 0;
    for (std::size_t j = 0; j < ops.size(); ++j) {
      for (int64_t k = ops[j].line.skipFrom; k <= ops[j].line.skipTo; ++k) {
        bool covered = false;
        for (std::size_t later = j + 1; later < ops.size() && !covered; ++later) {
          covered = RowAt(ops[later], k) == RowAt(ops[j], k);
        }
        ASSERT_TRUE(covered) << "line " << j << " step " << k;
        ++skipped;
      }
    }
    EXPECT_GT(skipped, 1000);  // the fan's lines do share most of their pixels
  }
}

TEST(CoveredSteps, ALineIsNeverItsOwnLaterLine) {
  // Keys are hashes, so both ends of one line may fall into one fan. The line drawn last but
  // one lies just above a later line and has nothing later above it: none of its steps is
  // covered, whatever its own other end says.
  std::vector<Op> ops;
  for (int k = 0; k < 8; ++k)
    ops.push_back(LevelLine(kOne / 2, -(k + 1) * (kOne >> 6), 7, 100 + k));
  ops.push_back(LevelLine(kOne / 2, 0, 7, 7));     // both ends under the fan's key
  ops.push_back(LevelLine(kOne / 2, -1, 7, 200));  // drawn last, just below it
  SkipCoveredSteps(Pointers(ops));
  EXPECT_GT(ops[8].line.skipFrom, ops[8].line.skipTo);
}

}  // namespace
}  // namespace tarnel::test
