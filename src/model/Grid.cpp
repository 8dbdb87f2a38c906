/*
 * Rounds twip coordinates to grid points, and derives the start and finish positions from a
 * window's size through the same snapping.
 */
#include "model/Grid.h"

#include <algorithm>
#include <cmath>

#include "model/Numbers.h"

namespace tarnel {

float SnapCoordinate(float v) {
  // NaN fails both limit tests below, and its cast to int32_t would be undefined.
  if (std::isnan(v)) return 0;
  if (v >= kGridLimit) return kGridLimit;
  if (v <= -kGridLimit) return -kGridLimit;
  const auto r = static_cast<int32_t>(RoundHalfEven(v));
  const int32_t base = DivToZero(r, 500) * 500;
  // 751 has base 500 and goes to 1000; -700 has base -500, already above it, and stays there.
  const int32_t snapped = (v > static_cast<float>(base) + 250) ? base + 500 : base;
  const auto limit = static_cast<int32_t>(kGridLimit);
  return static_cast<float>(std::clamp<int32_t>(snapped, -limit, limit));
}

void SnapToGrid(float& X, float& Y) {
  X = SnapCoordinate(X);
  Y = SnapCoordinate(Y);
}

HomePositions ComputeHomePositions(float Width, float Height) {
  const float h = Height - 500.0f;
  const double r = RoundHalfEven(h);
  // A window can't be anywhere near 2^31 twips; clamp so the halving is always defined.
  const auto whole = static_cast<int32_t>(std::clamp(std::isnan(r) ? 0.0 : r, -2.0e9, 2.0e9));
  HomePositions hp;
  hp.Start.X = 500;
  // Height 8000 leaves 7500, halved to 3750: a tie, which snaps down to 3500.
  hp.Start.Y = static_cast<float>(DivToZero(whole, 2));
  SnapToGrid(hp.Start.X, hp.Start.Y);
  hp.Finish.X = Width - 500.0f;
  hp.Finish.Y = hp.Start.Y;
  SnapToGrid(hp.Finish.X, hp.Finish.Y);
  return hp;
}

}  // namespace tarnel
