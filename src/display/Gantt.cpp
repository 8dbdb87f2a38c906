#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "display/ShiftedSurface.h"
#include "display/Views.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr int64_t kMinPitch = 100;
constexpr int64_t kAll = std::numeric_limits<int64_t>::max();
constexpr int64_t kWindowReach = std::numeric_limits<int16_t>::max();
constexpr int64_t kPictureReach = std::numeric_limits<int32_t>::max();

// How far a chart reaches. The window's chart places everything at 16-bit twips, as it always
// has, and draws what lies past the window too; a picture's chart places at 32-bit twips and
// draws the rows and time units that its canvas holds, nothing past the canvas's edges.
struct Reach {
  int64_t Largest = kWindowReach;  // the largest position or size placed
  int64_t Rows = kAll;             // task rows drawn, in NodeTable order
  int64_t TimeUnits = kAll;        // time unit numbers drawn
  bool OnCanvas = false;           // nothing past Right and Bottom
  double Right = 0;
  double Bottom = 0;
};

// v as a position when it lies in -(largest + 1) ... largest.
std::optional<int64_t> Place(int64_t v, int64_t largest) {
  if (v < -largest - 1 || v > largest) return std::nullopt;
  return v;
}

// v rounded (half to even) as a position, when it lies in range and is a number.
std::optional<int64_t> PlaceRounded(double v, int64_t largest) {
  if (std::isnan(v)) return std::nullopt;
  const double r = RoundHalfEven(v);
  if (r < static_cast<double>(-largest - 1) || r > static_cast<double>(largest)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(r);
}

// v rounded (half to even) into the range lo ... hi; a value that is not a number gives lo.
int64_t RoundClamped(double v, int64_t lo, int64_t hi) {
  if (!(v == v)) return lo;
  const double r = RoundHalfEven(v);
  if (r <= static_cast<double>(lo)) return lo;
  if (r >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(r);
}

// px() and py(): a twip length as whole pixels, half to even.
int Px(const Surface& s, double twips) {
  return static_cast<int>(RoundClamped(s.TwipsToPixelsX(static_cast<float>(twips)),
                                       std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}
int Py(const Surface& s, double twips) {
  return static_cast<int>(RoundClamped(s.TwipsToPixelsY(static_cast<float>(twips)),
                                       std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// The pixels from one edge to a later one; none when it comes before.
int PixelsBetween(int from, int to) {
  return static_cast<int>(std::max<int64_t>(0, int64_t{to} - from));
}

// The layout, shared by the chart and the plan of its picture.
int64_t RowHeightOf(float Height, int32_t N, int64_t largest) {
  return RoundClamped((Height - 500.0f) / static_cast<float>(N), kMinPitch, largest);
}

// The key column, less its 100, after a key of width w: the widest so far, rounded.
int64_t WiderKeyColumn(int64_t label, float w, int64_t largest) {
  return w > label ? RoundClamped(w, 0, largest - kMinPitch) : label;
}

int64_t ColumnWidthOf(float Width, int64_t LabelWidth, int32_t F, int64_t largest) {
  const int32_t columns = F < 0 ? 1 : F + 1;
  const auto room = static_cast<int32_t>(RoundClamped(Width - static_cast<float>(LabelWidth),
                                                      std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
  return std::clamp<int64_t>(DivToZero(room, columns), kMinPitch, largest);
}

// The width of a task's bar: the length of its first link in time units, for the links of a
// task carry its length; a task that lost its links still shows its own length.
std::optional<int64_t> BarWidth(const Node& Nd, int64_t ColumnWidth, int64_t largest) {
  LinkPtr firstLink;
  Nd.Links.ForEach([&firstLink](const LinkPtr& L) {
    if (!firstLink) firstLink = L;
  });
  if (firstLink) {
    return PlaceRounded(static_cast<float>(ColumnWidth) * firstLink->Length, largest);
  }
  if (const auto length = ToInt32(Nd.Length)) return Place(int64_t{*length} * ColumnWidth, largest);
  return std::nullopt;
}

// A row or a bar whose position or width leaves the reach is not drawn. Layout values that
// would leave it (a row height or column width past the largest, a key column wider than that)
// are held at the largest that fits.
// The chart's layout as drawn.
struct ChartLayout {
  int64_t RowHeight = 0;
  int64_t LabelWidth = 0;
  int64_t ColumnWidth = 0;
  int32_t F = 0;
};

ChartLayout DrawChart(Surface& s, float Width, float Height, const Web& web, const Reach& reach) {
  s.ForeColor = kBlack;

  const auto N = static_cast<int32_t>(web.NodeTable.Count());
  const int64_t RowHeight = RowHeightOf(Height, N, reach.Largest);

  const NodePtr finish = web.FinishNode();
  assert(finish && "the chart is drawn after St and Fn are built");
  const int32_t F = finish ? web.Distance(*finish) : 0;
  assert(F >= 0);

  // Both passes walk this one snapshot, with the same row numbers.
  const std::vector<NodePtr> nodes = web.NodeTable.Items();
  int64_t LabelWidth = 0;
  int64_t tasks = 0;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const Node& Nd = *nodes[k];
    if (IsReservedKey(Nd.Key)) continue;
    if (tasks++ < reach.Rows) {
      if (const auto top = Place((static_cast<int64_t>(k) + 1) * RowHeight, reach.Largest)) {
        s.PrintText(50, static_cast<float>(*top), Nd.Key);
      }
    }
    LabelWidth = WiderKeyColumn(LabelWidth, s.MeasureText(Nd.Key).Width, reach.Largest);
  }
  LabelWidth += kMinPitch;
  const int64_t ColumnWidth = ColumnWidthOf(Width, LabelWidth, F, reach.Largest);

  // The window's background runs past its right and bottom edges; a picture's ends at its own.
  s.FillColor = kInfoBackground;
  if (reach.OnCanvas) {
    const int left = Px(s, static_cast<double>(LabelWidth));
    const int top = Py(s, static_cast<double>(RowHeight));
    s.FillPixelRect(left, top, PixelsBetween(left, Px(s, reach.Right)),
                    PixelsBetween(top, Py(s, reach.Bottom)));
  } else {
    s.FillPixelRect(Px(s, static_cast<double>(LabelWidth)), Py(s, static_cast<double>(RowHeight)),
                    Px(s, Width), Py(s, Height - static_cast<float>(RowHeight)));
  }

  const int64_t units = std::min<int64_t>(F, reach.TimeUnits);
  auto x = static_cast<float>(LabelWidth);
  for (int64_t k = 1; k <= units; ++k) {
    s.PrintText(x + 25, 25, std::to_string(k));
    x += static_cast<float>(ColumnWidth);
  }

  const int right = reach.OnCanvas ? Px(s, reach.Right) : 0;
  tasks = 0;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const Node* Nd = nodes[k].get();
    const auto rowTop = Place((static_cast<int64_t>(k) + 1) * RowHeight, reach.Largest);
    // Past the last row that can be placed nothing more can be.
    if (!rowTop) break;
    if (IsReservedKey(Nd->Key)) continue;
    if (tasks++ >= reach.Rows) break;
    const auto span = Place(int64_t{web.Distance(*Nd)} * ColumnWidth, reach.Largest);
    const auto left = span ? Place(*span + LabelWidth, reach.Largest) : std::nullopt;
    if (!left) continue;
    const float top = static_cast<float>(*rowTop) + 0.25f * static_cast<float>(RowHeight);
    const std::optional<int64_t> width = BarWidth(*Nd, ColumnWidth, reach.Largest);
    if (!width) continue;
    const auto height = static_cast<int>(RowHeight / 2);

    const int pixelsLeft = Px(s, static_cast<double>(*left));
    int pixelsWide = Px(s, static_cast<double>(*width));
    if (reach.OnCanvas) {
      if (pixelsLeft >= right) continue;
      pixelsWide = std::min(pixelsWide, PixelsBetween(pixelsLeft, right));
    }
    // A task without InLink (not reached from "St") is drawn like any task off the path.
    const Link* in = web.InLink(*Nd);
    s.FillColor = (in && web.Critical(*in)) ? kRed : kBlue;
    s.FillPixelRect(pixelsLeft, Py(s, top), pixelsWide, Py(s, height));
  }

  const ChartLayout layout{RowHeight, LabelWidth, ColumnWidth, F};
  if (!reach.OnCanvas) {
    DrawGrid(s, Width, Height, static_cast<int16_t>(RowHeight), static_cast<int16_t>(ColumnWidth),
             static_cast<int16_t>(LabelWidth), 0);
    return layout;
  }
  // The window's grid, as far as the canvas reaches.
  const auto lastLine = [](double end, double edge) {
    return std::min(RoundClamped(end, std::numeric_limits<int32_t>::min(), kAll),
                    static_cast<int64_t>(std::floor(edge)));
  };
  GridLines g;
  g.Left = LabelWidth;
  g.ColumnPitch = ColumnWidth;
  g.RowPitch = RowHeight;
  g.LastColumn = lastLine(Width, reach.Right);
  g.LastRow = lastLine(Height - static_cast<float>(RowHeight), reach.Bottom);
  g.ColumnsEnd = std::min(Height - 500.0f, static_cast<float>(reach.Bottom));
  g.RowsEnd = std::min(Width, static_cast<float>(reach.Right));
  DrawGridLines(s, g);
  return layout;
}

Reach PictureReach(const GanttArea& area) {
  Reach reach;
  reach.Largest = kPictureReach;
  reach.Rows = area.Extent.Rows;
  reach.TimeUnits = area.Extent.TimeUnits;
  reach.OnCanvas = true;
  reach.Right = area.Right;
  reach.Bottom = area.Bottom;
  return reach;
}

}  // namespace

void DrawGantt(Surface& s, float Width, float Height, const Web& web) {
  DrawChart(s, Width, Height, web, Reach{});
}

GanttArea PlanGanttPicture(Surface& s, const Web& web, float Width, float Height, double largest) {
  const NodePtr finish = web.FinishNode();
  assert(finish && "the chart is drawn after St and Fn are built");
  const auto N = static_cast<int32_t>(web.NodeTable.Count());
  const int32_t F = finish ? std::max<int32_t>(0, web.Distance(*finish)) : 0;

  GanttArea a;
  a.Height = std::max(Height, static_cast<float>(500 + kMinPitch * N));
  const int64_t RowHeight = RowHeightOf(a.Height, N, kPictureReach);

  // The numbers across the top, as tall as the keys.
  const double header = 25.0 + s.MeasureText("1").Height;
  double whole = std::max<double>(a.Height - 500.0f, header);  // where the rows end
  double shown = header;
  bool cut = false;
  int64_t LabelWidth = 0;
  int64_t position = 0;
  web.NodeTable.ForEach([&](const NodePtr& Nd) {
    const int64_t top = ++position * RowHeight;
    if (IsReservedKey(Nd->Key)) return;
    ++a.Extent.AllRows;
    const TextSize key = s.MeasureText(Nd->Key);
    LabelWidth = WiderKeyColumn(LabelWidth, key.Width, kPictureReach);
    // The row, and its key where it is taller.
    const double bottom = static_cast<double>(top) + std::max<double>(RowHeight, key.Height);
    whole = std::max(whole, bottom);
    cut = cut || bottom > largest;
    if (!cut) {
      ++a.Extent.Rows;
      shown = std::max(shown, bottom);
    }
  });
  a.Bottom = whole <= largest ? whole : shown;
  LabelWidth += kMinPitch;

  a.Width = std::max(Width, static_cast<float>(LabelWidth + kMinPitch * (int64_t{F} + 1)));
  const int64_t ColumnWidth = ColumnWidthOf(a.Width, LabelWidth, F, kPictureReach);
  // Where the number of time unit k ends.
  const auto numberEnd = [&](int32_t k) {
    return static_cast<double>(LabelWidth) + 25 + static_cast<double>(k - 1) * ColumnWidth +
           s.MeasureText(std::to_string(k)).Width;
  };
  a.Extent.AllTimeUnits = F;
  const double wholeRight = std::max<double>(a.Width, F > 0 ? numberEnd(F) : 0);
  if (wholeRight <= largest) {
    a.Extent.TimeUnits = F;
    a.Right = wholeRight;
  } else {
    // The time units whose columns and numbers fit; numbers widen with their digits.
    int32_t units = static_cast<int32_t>(std::clamp<double>(
        std::floor((largest - static_cast<double>(LabelWidth)) / ColumnWidth), 0, F));
    while (units > 0 && numberEnd(units) > largest) --units;
    a.Extent.TimeUnits = units;
    a.Right = std::max(static_cast<double>(LabelWidth + units * ColumnWidth),
                       units > 0 ? numberEnd(units) : 0);
  }
  return a;
}

void DrawGanttPicture(Surface& s, const Web& web, const GanttArea& area) {
  DrawChart(s, area.Width, area.Height, web, PictureReach(area));
}

GanttArea PlanGanttView(Surface& s, const Web& web, float Width, float Height, float ClientWidth,
                        float ClientHeight) {
  // Rows as tall as a key at least, as many as there are nodes.
  const int64_t readable =
      std::max<int64_t>(kMinPitch, static_cast<int64_t>(std::ceil(s.MeasureText("1").Height)));
  const auto N = static_cast<double>(web.NodeTable.Count());
  const auto tall = static_cast<float>(500 + static_cast<double>(readable) * N);
  GanttArea a = PlanGanttPicture(s, web, Width, std::max(Height, tall), kPictureReach);
  a.Right = std::max<double>(a.Right, ClientWidth);
  a.Bottom = std::max<double>(a.Bottom, ClientHeight);
  return a;
}

void DrawGanttView(Surface& s, const Web& web, const GanttArea& area, double Left, double Top,
                   float ClientWidth) {
  ChartLayout layout;
  {
    ShiftedSurface moved(s, static_cast<float>(-Left), static_cast<float>(-Top));
    layout = DrawChart(moved, area.Width, area.Height, web, PictureReach(area));
  }
  if (Top <= 0) return;
  // The header band over the rows that scrolled under it: its background, the numbers of the
  // time units and the grid's lines there.
  const Colour fill = s.FillColor;
  s.FillColor = s.BackColor;
  s.FillPixelRect(0, 0, Px(s, ClientWidth), Py(s, static_cast<double>(layout.RowHeight)));
  s.FillColor = fill;
  ShiftedSurface header(s, static_cast<float>(-Left), 0);
  const int64_t units = std::min<int64_t>(layout.F, area.Extent.TimeUnits);
  // Only the numbers that can show: those from the column at the left edge on.
  const int64_t firstUnit = std::max<int64_t>(
      1, static_cast<int64_t>(std::floor((Left - static_cast<double>(layout.LabelWidth)) /
                                         static_cast<double>(layout.ColumnWidth))));
  const double right = Left + ClientWidth;
  for (int64_t k = firstUnit; k <= units; ++k) {
    const double x = static_cast<double>(layout.LabelWidth) +
                     static_cast<double>(k - 1) * static_cast<double>(layout.ColumnWidth);
    if (x > right) break;
    header.ForeColor = kBlack;
    header.PrintText(static_cast<float>(x + 25), 25, std::to_string(k));
  }
  GridLines g;
  g.Left = layout.LabelWidth;
  g.ColumnPitch = layout.ColumnWidth;
  g.RowPitch = layout.RowHeight;
  g.LastColumn = std::min(RoundClamped(area.Width, std::numeric_limits<int32_t>::min(), kAll),
                          static_cast<int64_t>(std::floor(area.Right)));
  g.LastRow = layout.RowHeight;
  g.ColumnsEnd = static_cast<float>(layout.RowHeight);
  g.RowsEnd = std::min(area.Width, static_cast<float>(std::min(area.Right, right)));
  DrawGridLines(header, g);
  s.ForeColor = header.ForeColor;
}

}  // namespace tarnel
