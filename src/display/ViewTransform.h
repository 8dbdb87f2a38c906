#pragma once

#include <algorithm>

namespace tarnel {

// A rectangle in twips, edges included; empty when Right < Left or Bottom < Top.
struct Rect {
  double Left = 0;
  double Top = 0;
  double Right = -1;
  double Bottom = -1;

  bool Empty() const { return !(Left <= Right && Top <= Bottom); }
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  bool Meets(const Rect& r) const {
    return !Empty() && !r.Empty() && Left <= r.Right && r.Left <= Right && Top <= r.Bottom &&
           r.Top <= Bottom;
  }
  // Grown by d on every side.
  Rect Grown(double d) const { return Empty() ? *this : Rect{Left - d, Top - d, Right + d, Bottom + d}; }
  // The smallest rectangle that holds both; an empty one adds nothing.
  Rect United(const Rect& r) const {
    if (r.Empty()) return *this;
    if (Empty()) return r;
    return {std::min(Left, r.Left), std::min(Top, r.Top), std::max(Right, r.Right),
            std::max(Bottom, r.Bottom)};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// How the window's view shows the web: the web's point (Left, Top) at the top-left corner of
// the client area, and Scale client twips for every twip of the web (1 is 100 %). The web's
// point (x, y) shows at ((x - Left) * Scale, (y - Top) * Scale) of the client area.
struct ViewTransform {
  double Left = 0;
  double Top = 0;
  double Scale = 1;

  double ViewX(double x) const { return (x - Left) * Scale; }
  double ViewY(double y) const { return (y - Top) * Scale; }
  double WebX(double x) const { return x / Scale + Left; }
  double WebY(double y) const { return y / Scale + Top; }
  // The web's part that a client area of this size shows.
  Rect Shown(double ClientWidth, double ClientHeight) const {
    return {Left, Top, WebX(ClientWidth), WebY(ClientHeight)};
  }
  bool Identity() const { return Left == 0 && Top == 0 && Scale == 1; }
  friend bool operator==(const ViewTransform&, const ViewTransform&) = default;
};

}  // namespace tarnel
