#pragma once

namespace tarnel {

inline constexpr float kGridPitch = 500;
// The largest grid value: the last multiple of 500 below 2^24, the largest whole number of twips
// that a single holds exactly, so that every grid point the view can show can be pressed and
// saved. SnapToGrid clamps to it.
inline constexpr float kGridLimit = 16777000;

// Moves the point onto the 500-twip grid: a coordinate of 0 or more to the nearest multiple of
// 500 (an exact tie going down), a negative one to the multiple next toward zero. Coordinates
// beyond the grid clamp to -kGridLimit ... kGridLimit.
void SnapToGrid(float& X, float& Y);
float SnapCoordinate(float v);

struct Point {
  float X = 0;
  float Y = 0;
};

struct HomePositions {
  Point Start;   // "St"
  Point Finish;  // "Fn"
};

// The home positions of "St" and "Fn" for a main window of this outer size in twips.
HomePositions ComputeHomePositions(float Width, float Height);

}  // namespace tarnel
