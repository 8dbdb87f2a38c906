#include "display/Views.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr float kDotRadius = 32;
constexpr double kDotPosition = 0.75;

// The last line position of a grid: v rounded to a 32-bit integer. A value beyond that range
// draws up to the range's end; a value that is not a number draws no line.
int64_t GridEnd(float v) {
  if (const auto r = ToInt32(v)) return *r;
  if (v > 0) return std::numeric_limits<int32_t>::max();
  return std::numeric_limits<int64_t>::min();
}

// One coordinate of a link's label point: the sum of the two ends rounded to an integer (half
// to even), halved with the remainder dropped. Empty when the sum leaves the 32-bit range.
std::optional<float> LabelCoordinate(float a, float b) {
  const auto sum = ToInt32(b + a);
  if (!sum) return std::nullopt;
  return static_cast<float>(DivToZero(*sum, 2));
}

// Writes text centred on (x, y).
void PrintCentred(Surface& s, float x, float y, const std::string& text) {
  const TextSize size = s.MeasureText(text);
  s.PrintText(x - size.Width / 2, y - size.Height / 2, text);
}

// Every node in NodeTable order as a disc with its key centred on it; paint(node) sets
// FillColor and ForeColor for the node first.
template <typename Paint>
void DrawNodes(Surface& s, const Web& web, Paint paint) {
  web.NodeTable.ForEach([&](const NodePtr& N) {
    paint(N.get());
    DrawNodeDisc(s, *N, true);
  });
}

}  // namespace

void DrawGrid(Surface& s, float Width, float Height, int16_t RowPitch, int16_t ColumnPitch,
              int16_t GridLeft, int16_t GridTop) {
  GridLines g;
  g.Left = GridLeft;
  g.Top = GridTop;
  g.ColumnPitch = ColumnPitch;
  g.RowPitch = RowPitch;
  g.LastColumn = GridEnd(Width);
  g.LastRow = GridEnd(Height - static_cast<float>(RowPitch));
  g.ColumnsEnd = Height - 500.0f;
  g.RowsEnd = Width;
  DrawGridLines(s, g);
}

void DrawGridLines(Surface& s, const GridLines& g) {
  assert(g.RowPitch > 0 && g.ColumnPitch > 0 && "a grid pitch of 0 never ends");
  if (g.RowPitch <= 0 || g.ColumnPitch <= 0) return;
  const Colour fore = s.ForeColor;
  const int width = s.DrawWidth;
  s.DrawWidth = 1;
  s.ForeColor = kAppWorkspace;

  const float top = g.ColumnsStart.value_or(static_cast<float>(g.Top));
  for (int64_t x = g.Left; x <= g.LastColumn; x += g.ColumnPitch) {
    s.DrawLine(static_cast<float>(x), top, static_cast<float>(x), g.ColumnsEnd);
  }
  for (int64_t y = g.Top; y <= g.LastRow; y += g.RowPitch) {
    s.DrawLine(g.RowsStart, static_cast<float>(y), g.RowsEnd, static_cast<float>(y));
  }

  s.DrawWidth = width;
  s.ForeColor = fore;
}

void DrawEditLink(Surface& s, const Link& L, bool labelled) {
  const Node& from = *L.Nd1;
  const Node& to = *L.Nd2;
  s.DrawLine(from.X, from.Y, to.X, to.Y);
  if (!labelled) return;

  const std::optional<float> MX = LabelCoordinate(from.X, to.X);
  const std::optional<float> MY = LabelCoordinate(from.Y, to.Y);
  if (MX && MY) {
    // A disc of the background colour wipes out the line under the label.
    s.DrawStyle = kInvisible;
    s.DrawCircle(*MX, *MY, kNodeRadius);
    s.DrawStyle = kSolid;
    PrintCentred(s, *MX, *MY, FormatNumber(L.Length));
  }

  const float dx = to.X - from.X;
  const float dy = to.Y - from.Y;
  const auto DX = static_cast<float>(from.X + dx * kDotPosition);
  const auto DY = static_cast<float>(from.Y + dy * kDotPosition);
  s.FillColor = kGreen;
  s.DrawCircle(DX, DY, kDotRadius);
  s.FillColor = s.BackColor;
}

void SetEditNodeColours(Surface& s, const Node* N, const Node* first, const Node* second,
                        const Node* start, const Node* finish) {
  s.FillColor = kWhite;
  s.ForeColor = kBlack;
  if (N == first) {
    s.FillColor = kGreen;
  } else if (N == second) {
    s.FillColor = kRed;
  }
  // By identity: a task whose Key merely reads "St" or "Fn" is an ordinary node.
  if (N == finish || N == start) {
    s.FillColor = kBlue;
    s.ForeColor = kWhite;
  }
}

void SetCriticalNodeColours(Surface& s, const Node* N, const Node* start, const Node* finish) {
  s.FillColor = kWhite;
  s.ForeColor = kBlack;
  if (N == start || N == finish) {
    s.FillColor = kRed;
    s.ForeColor = kWhite;
  }
}

void SetCriticalLinkPen(Surface& s, const Web& web, const Link& L) {
  s.ForeColor = kBlack;
  s.DrawWidth = 1;
  if (web.Critical(L)) {
    s.ForeColor = kRed;
    s.DrawWidth = 2;
  } else if (web.InTree(L)) {
    s.ForeColor = kBlue;
    s.DrawWidth = 2;
  }
}

void DrawNodeDisc(Surface& s, const Node& N, bool keyed) {
  s.DrawCircle(N.X, N.Y, kNodeRadius);
  if (keyed) PrintCentred(s, N.X, N.Y, N.Key);
}

void DrawEditWeb(Surface& s, float Width, float Height, const Web& web, const NodePtr& first,
                 const NodePtr& second) {
  s.Clear();
  DrawGrid(s, Width, Height, 500, 500, 0, 0);
  s.ForeColor = kBlack;
  s.FillColor = s.BackColor;
  s.DrawWidth = 1;

  // The walks change no table, so they need no snapshot.
  web.LinkTable.ForEach([&](const LinkPtr& L) { DrawEditLink(s, *L, true); });
  s.DrawStyle = kSolid;

  const Node* start = web.StartNode().get();
  const Node* finish = web.FinishNode().get();
  DrawNodes(s, web, [&](const Node* N) {
    SetEditNodeColours(s, N, first.get(), second.get(), start, finish);
  });
}

void DrawCriticalTree(Surface& s, const Web& web) {
  s.ForeColor = kBlack;
  web.LinkTable.ForEach([&](const LinkPtr& L) {
    SetCriticalLinkPen(s, web, *L);
    s.DrawLine(L->Nd1->X, L->Nd1->Y, L->Nd2->X, L->Nd2->Y);
  });
  s.DrawWidth = 1;

  const Node* start = web.StartNode().get();
  const Node* finish = web.FinishNode().get();
  DrawNodes(s, web, [&](const Node* N) { SetCriticalNodeColours(s, N, start, finish); });
}

}  // namespace tarnel
