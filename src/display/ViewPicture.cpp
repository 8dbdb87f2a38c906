#include "display/ViewPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "display/ProgressSurface.h"
#include "display/ShiftedSurface.h"
#include "display/Views.h"
#include "display/WebView.h"

namespace tarnel {

namespace {

constexpr double kGridStep = 500;
constexpr double kMargin = 500;  // one grid step around the outermost nodes

float AsFloat(double v) {
  return static_cast<float>(
      std::clamp<double>(v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max()));
}

}  // namespace

ViewPicture::ViewPicture(const Web& web, PictureView view, WindowSize window, NodePtr first,
                         NodePtr second)
    : web_(web),
      view_(view),
      window_(window),
      first_(std::move(first)),
      second_(std::move(second)) {}

ViewPicture::ViewPicture(const Web& web, std::vector<ScheduleRow> rows, WindowSize window)
    : web_(web), view_(PictureView::Schedule), window_(window), rows_(std::move(rows)) {}

Canvas ViewPicture::Plan(Surface& s, double largest, const Progress& progress) const {
  if (!progress) return PlanView(s, largest);
  ProgressSurface counted(s, progress, ExpectedMeasures());
  const Canvas c = PlanView(counted, largest);
  counted.Finish();
  return c;
}

double ViewPicture::ExpectedMeasures() const {
  // A key for every node; a key and a length for every row of the table.
  if (view_ == PictureView::Schedule) return 2.0 * static_cast<double>(rows_.size());
  return static_cast<double>(web_.NodeTable.Count());
}

Canvas ViewPicture::PlanView(Surface& s, double largest) const {
  if (view_ == PictureView::Schedule) return TableCanvas(s, largest);
  const bool drawn =
      web_.NodeTable.Count() > 0 && (view_ != PictureView::Gantt || web_.FinishNode());
  if (view_ == PictureView::Edit || (view_ == PictureView::CriticalTree && drawn)) {
    return NodeCanvas(s);
  }
  if (view_ == PictureView::Gantt && drawn) return GanttCanvas(s, largest);
  // The cleared surface as the window shows it.
  Canvas c;
  c.Width = std::max(0.0f, window_.ClientWidth);
  c.Height = std::max(0.0f, window_.ClientHeight);
  c.ViewWidth = window_.Width;
  c.ViewHeight = window_.Height;
  return c;
}

Canvas ViewPicture::NodeCanvas(Surface& s) const {
  // Where nodes reach past the client area, the canvas follows them with a margin.
  const Rect r = WebCanvas(NodesReach(web_, s), window_.ClientWidth, window_.ClientHeight);
  Canvas c;
  c.Left = r.Left;
  c.Top = r.Top;
  c.Width = r.Width();
  c.Height = r.Height();
  // The grid's horizontal lines run to Width, its vertical ones to Height - 500.
  c.ViewWidth = std::max(window_.Width, AsFloat(r.Right));
  c.ViewHeight = std::max(window_.Height, AsFloat(r.Bottom + 500));
  return c;
}

Canvas ViewPicture::GanttCanvas(Surface& s, double largest) const {
  const GanttArea area = PlanGanttPicture(s, web_, window_.Width, window_.Height, largest);
  Canvas c;
  c.ViewWidth = area.Width;
  c.ViewHeight = area.Height;
  c.Width = std::max<double>(window_.ClientWidth, area.Right);
  c.Height = std::max<double>(window_.ClientHeight, area.Bottom);
  c.Chart = area.Extent;
  return c;
}

Canvas ViewPicture::TableCanvas(Surface& s, double largest) const {
  Canvas c;
  c.Table = PlanScheduleTable(s, rows_, largest);
  c.Width = c.Table.Width();
  c.Height = c.Table.Height();
  c.ViewWidth = AsFloat(c.Width);
  c.ViewHeight = AsFloat(c.Height);
  const auto all = static_cast<int32_t>(rows_.size());
  c.Chart = ChartExtent{c.Table.Rows, all, c.Table.Span.Units(), c.Table.Span.Units()};
  return c;
}

std::vector<Canvas> ViewPicture::Pages(const Canvas& whole, double height) const {
  if (!Paged() || whole.Table.RowHeight <= 0) return {whole};
  const auto all = static_cast<int32_t>(rows_.size());
  const double fit = std::floor(height / whole.Table.RowHeight) - 1;
  const int32_t perPage = fit >= all ? std::max(all, 1) : std::max(1, static_cast<int32_t>(fit));
  std::vector<Canvas> pages;
  for (int32_t first = 0; first < all || pages.empty(); first += perPage) {
    Canvas page = whole;
    page.Table.FirstRow = first;
    page.Table.Rows = std::min(perPage, all - first);
    page.Height = page.Table.Height();
    page.ViewHeight = AsFloat(page.Height);
    page.Chart.Rows = page.Table.Rows;
    pages.push_back(std::move(page));
  }
  return pages;
}

double ViewPicture::ExpectedCalls(const Canvas& c) const {
  const auto nodes = static_cast<double>(web_.NodeTable.Count());
  const auto links = static_cast<double>(web_.LinkTable.Count());
  switch (view_) {
    case PictureView::Edit: {
      // The grid, twice where the canvas reaches left of or above the views' origin; a line,
      // a disc, a label and a dot for every link; a disc and a key for every node.
      const double grid =
          (c.ViewWidth + c.ViewHeight) / kGridStep * (c.Left < 0 || c.Top < 0 ? 2 : 1);
      return grid + 5 * links + 3 * nodes;
    }
    case PictureView::CriticalTree:
      return links + 3 * nodes;
    case PictureView::Gantt:
      // A key, its measure and a bar for every row, a number and a grid line for every time unit,
      // a grid line for every row.
      return 4.0 * c.Chart.Rows + 2.0 * c.Chart.TimeUnits;
    case PictureView::Schedule:
      // A key, a length and six times, each measured and written, two bars and a line a row.
      return 19.0 * c.Table.Rows;
    case PictureView::Cleared:
      break;
  }
  return 1;
}

bool ViewPicture::Draw(Surface& s, const Canvas& canvas, const Progress& progress) const {
  if (!progress) {
    DrawView(s, canvas);
    return true;
  }
  ProgressSurface counted(s, progress, ExpectedCalls(canvas));
  DrawView(counted, canvas);
  return counted.Finish();
}

void ViewPicture::DrawView(Surface& s, const Canvas& canvas) const {
  const bool empty = web_.NodeTable.Count() == 0;
  switch (view_) {
    case PictureView::Edit: {
      ShiftedSurface moved(s, AsFloat(-canvas.Left), AsFloat(-canvas.Top));
      if (canvas.Left < 0 || canvas.Top < 0) {
        // The view's grid starts at the views' origin; the same lattice (the shift is whole
        // grid steps) goes under the whole canvas first.
        moved.AfterClear = [&canvas](Surface& inner) {
          DrawGrid(inner, AsFloat(canvas.Width), AsFloat(canvas.Height + 500), 500, 500, 0, 0);
        };
      }
      DrawEditWeb(moved, canvas.ViewWidth, canvas.ViewHeight, web_, first_, second_);
      return;
    }
    case PictureView::CriticalTree: {
      ShiftedSurface moved(s, AsFloat(-canvas.Left), AsFloat(-canvas.Top));
      moved.Clear();
      if (!empty) DrawCriticalTree(moved, web_);
      return;
    }
    case PictureView::Gantt:
      s.Clear();
      if (!empty && web_.FinishNode()) {
        DrawGanttPicture(s, web_,
                         GanttArea{canvas.ViewWidth, canvas.ViewHeight, canvas.Width, canvas.Height,
                                   canvas.Chart});
      }
      return;
    case PictureView::Schedule:
      DrawScheduleTable(s, rows_, canvas.Table);
      return;
    case PictureView::Cleared:
      s.Clear();
      return;
  }
}

}  // namespace tarnel
