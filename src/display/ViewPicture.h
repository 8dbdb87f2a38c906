#pragma once

#include <vector>

#include "display/SchedulePages.h"
#include "display/Surface.h"
#include "display/Views.h"
#include "model/Node.h"
#include "model/Progress.h"
#include "model/Web.h"

namespace tarnel {

// What the window shows: one of the three views, the schedule's table, or the cleared surface
// (Analyse Mode with an empty web, or an analysis that stopped on a limit).
enum class PictureView { Edit, CriticalTree, Gantt, Cleared, Schedule };

// The main window's sizes in twips: the outer size that the views take as Width and Height,
// and the client area that their picture fills.
struct WindowSize {
  float Width = 0;
  float Height = 0;
  float ClientWidth = 0;
  float ClientHeight = 0;
};

// Where a picture's canvas lies among the views' twips, and how the view is drawn on it.
struct Canvas {
  double Left = 0;   // the views' x and y at the canvas's top-left corner: 0, or a multiple of
  double Top = 0;    // 500 below it when nodes stand left of or above the window's origin
  double Width = 0;  // the canvas's size in twips
  double Height = 0;
  float ViewWidth = 0;  // the Width and Height that the view is drawn with
  float ViewHeight = 0;
  // The Gantt chart's rows and time units that the canvas holds, of all there are, or the
  // schedule's rows and the time units of its bars; zero for the other views, which always hold
  // the whole web.
  ChartExtent Chart;
  // The schedule's table: its layout and the rows that the canvas holds.
  TableLayout Table;
};

// The largest canvas side a picture is made for (a thousand inches); a web spread wider than
// that makes no picture.
inline constexpr double kLargestCanvasTwips = 1440000;

// The view that the window shows, drawn whole for export and printing: by the same view code
// as the window, on a canvas that holds the whole web instead of the client area.
//
// The edit view and the critical path view cover the client area and every node's circle and
// key: where these reach past the client area, the canvas follows them with a margin of one
// grid step (left of and above the window's origin by whole grid steps). Nodes keep their
// places, "St" and "Fn" too; the edit view's grid covers the whole canvas. The Gantt chart is laid
// out as for a window tall enough for a row of 100 twips per node and wide enough for a time unit
// of 100 twips, never smaller than the window, with 32-bit positions where the window's chart
// has 16-bit ones; its canvas holds every task's key and bar and every time unit's number, and
// the chart draws nothing past the canvas. Where the whole chart would pass kLargestCanvasTwips,
// the canvas ends there and holds the first rows and time units that fit (Canvas::Chart). The
// schedule's canvas is its table with every row, the header row at the top; where that would be
// taller than kLargestCanvasTwips, it holds the first rows that fit (Canvas::Chart), and printed
// it takes as many pages as it needs (Pages).
//
// The web and the nodes must outlive the picture.
class ViewPicture {
 public:
  ViewPicture(const Web& web, PictureView view, WindowSize window, NodePtr first = {},
              NodePtr second = {});
  // The schedule's table of these rows.
  ViewPicture(const Web& web, std::vector<ScheduleRow> rows, WindowSize window);

  PictureView View() const { return view_; }

  // True for a picture that is printed on as many pages as it takes (the schedule's table),
  // false for one that is scaled down onto one page.
  bool Paged() const { return view_ == PictureView::Schedule; }
  // The canvases of the pages of a paged picture, planned as whole, when a page holds height
  // twips of it: every row once and in order, the header row on each page, as many rows as fit
  // below it and at least one. Of a picture that is not paged, whole alone.
  std::vector<Canvas> Pages(const Canvas& whole, double height) const;

  // True for a picture whose canvas holds the first rows and time units that fit when the whole
  // is too large (the Gantt chart, the schedule's table); the other views hold the whole web.
  bool Cuts() const { return view_ == PictureView::Gantt || view_ == PictureView::Schedule; }

  // The canvas, with the texts measured on s: the surface the picture will be drawn on. largest
  // is where a picture that Cuts ends its sides. Progress, when given, hears now and then how
  // far the measuring has come; when it asks to stop, nothing more is measured and the canvas
  // is to be thrown away.
  Canvas Plan(Surface& s, double largest = kLargestCanvasTwips,
              const Progress& progress = {}) const;

  // The whole picture on s, the canvas's top-left corner at (0, 0) of s; s is cleared first.
  // Progress, when given, hears now and then how far the drawing has come; when it asks to
  // stop, nothing more reaches s and Draw returns false: the picture on s is then unfinished,
  // to be thrown away. Without progress, or when it never asks to stop, s gets the very same
  // calls and Draw returns true.
  bool Draw(Surface& s, const Canvas& canvas, const Progress& progress = {}) const;

 private:
  Canvas NodeCanvas(Surface& s) const;
  Canvas GanttCanvas(Surface& s, double largest) const;
  Canvas TableCanvas(Surface& s, double largest) const;
  Canvas PlanView(Surface& s, double largest) const;
  // About how many texts the plan measures.
  double ExpectedMeasures() const;
  // About how many calls the view makes on the canvas.
  double ExpectedCalls(const Canvas& c) const;
  void DrawView(Surface& s, const Canvas& canvas) const;

  const Web& web_;
  PictureView view_;
  WindowSize window_;
  NodePtr first_;                  // the edit view's selection: filled green
  NodePtr second_;                 // filled red
  std::vector<ScheduleRow> rows_;  // the schedule's
};

}  // namespace tarnel
