#pragma once

#include <string>
#include <vector>

#include "app/MenuItem.h"
#include "app/ScheduleRows.h"
#include "display/SchedulePages.h"

namespace tarnel {

// One scroll bar of the client area, in client twips: the length of all there is to see, the
// part of it the client area shows, and how far from its start that part begins. Shown while
// Length passes Page.
struct ScrollBar {
  double Length = 0;
  double Page = 0;
  double Position = 0;
  bool Shown() const { return Length > Page; }
  friend bool operator==(const ScrollBar&, const ScrollBar&) = default;
};
struct ScrollBars {
  ScrollBar Horizontal;
  ScrollBar Vertical;
  friend bool operator==(const ScrollBars&, const ScrollBars&) = default;
};

// The main window's frame as the core sees it: the outer size in twips (frame, caption and
// menu bar included; read afresh at each use), and the caption, the tick marks and the enabled
// states of the menus, which the session tells it. Implemented by the Qt window and by a fake
// in tests.
class Frame {
 public:
  virtual ~Frame() = default;

  virtual float Width() const = 0;
  virtual float Height() const = 0;
  virtual void SetWidth(float twips) = 0;
  virtual void SetHeight(float twips) = 0;
  // The client area's size in twips: the part of the window that shows the views' picture.
  virtual float ClientWidth() const = 0;
  virtual float ClientHeight() const = 0;

  virtual void SetCaption(const std::string& caption) = 0;
  // The caption of a menu item whose caption changes ("Undo Add Node").
  virtual void SetItemCaption(MenuItem item, const std::string& caption) = 0;

  // The tick marks and enabled states mirror the session's state: they are set, never read.
  virtual void SetChecked(MenuItem item, bool checked) = 0;
  virtual void SetEnabled(MenuItem item, bool enabled) = 0;

  // What the client area shows: the drawing surface's picture (as the window starts), or the
  // Schedule view's table with these rows (in NodeTable's order) shown in this order, which it
  // keeps until it is told again.
  virtual void ShowPicture() = 0;
  // The client area's scroll bars, over the picture.
  virtual void SetScrollBars(const ScrollBars& bars) = 0;
  virtual void ShowSchedule(std::vector<ScheduleRow> rows, const ScheduleOrder& order) = 0;

  // Closes the window (the program ends when it has closed). Closing a window that is already
  // closed or closing does nothing.
  virtual void Close() = 0;
};

}  // namespace tarnel
