#include "display/Views.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/Walk.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr float kNodeRadius = 160;  // also the disc that clears a link's label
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

// The text of a link's length. Lengths repeat across a web (they are whole numbers more often
// than not), so each thread keeps the texts it made lately.
const std::string& LengthText(float v) {
  struct Made {
    uint32_t bits = 0;
    bool set = false;
    std::string text;
  };
  thread_local std::array<Made, 64> made;
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  Made& m = made[(bits * 0x9E3779B1u) >> 26];
  if (!m.set || m.bits != bits) {
    m.bits = bits;
    m.set = true;
    m.text = FormatNumber(v);
  }
  return m.text;
}

// Writes text centred on (x, y).
void PrintCentred(Surface& s, float x, float y, const std::string& text) {
  const TextSize size = s.MeasureText(text);
  s.PrintText(x - size.Width / 2, y - size.Height / 2, text);
}

// Every node in NodeTable order as a disc with its key centred on it; paint(surface, node)
// sets FillColor and ForeColor for the node first.
template <typename Paint>
void DrawNodes(Surface& s, const Web& web, Paint paint) {
  DrawEachInParts(s, web.NodeTable, [&](Surface& p, const Node& N) {
    paint(p, &N);
    p.DrawCircle(N.X, N.Y, kNodeRadius);
    PrintCentred(p, N.X, N.Y, N.Key);
  });
}

}  // namespace

void DrawGrid(Surface& s, float Width, float Height, int16_t RowPitch, int16_t ColumnPitch,
              int16_t GridLeft, int16_t GridTop) {
  assert(RowPitch > 0 && ColumnPitch > 0 && "a grid pitch of 0 never ends");
  if (RowPitch <= 0 || ColumnPitch <= 0) return;
  const Colour fore = s.ForeColor;
  const int width = s.DrawWidth;
  s.DrawWidth = 1;
  s.ForeColor = kAppWorkspace;

  const int64_t xEnd = GridEnd(Width);
  const float bottom = Height - 500.0f;
  for (int64_t x = GridLeft; x <= xEnd; x += ColumnPitch) {
    s.DrawLine(static_cast<float>(x), GridTop, static_cast<float>(x), bottom);
  }
  const int64_t yEnd = GridEnd(Height - static_cast<float>(RowPitch));
  for (int64_t y = GridTop; y <= yEnd; y += RowPitch) {
    s.DrawLine(0, static_cast<float>(y), Width, static_cast<float>(y));
  }

  s.DrawWidth = width;
  s.ForeColor = fore;
}

void DrawEditWeb(Surface& s, float Width, float Height, const Web& web, const NodePtr& first,
                 const NodePtr& second) {
  s.Clear();
  DrawGrid(s, Width, Height, 500, 500, 0, 0);
  s.ForeColor = kBlack;
  s.FillColor = s.BackColor;
  s.DrawWidth = 1;

  // The walks change no table, so they need no snapshot of shared references.
  DrawEachInParts(s, web.LinkTable, [&](Surface& p, const Link& L) {
    const Node& from = *L.Nd1;
    const Node& to = *L.Nd2;
    p.DrawLine(from.X, from.Y, to.X, to.Y);

    const std::optional<float> MX = LabelCoordinate(from.X, to.X);
    const std::optional<float> MY = LabelCoordinate(from.Y, to.Y);
    if (MX && MY) {
      // A disc of the background colour wipes out the line under the label.
      p.DrawStyle = kInvisible;
      p.DrawCircle(*MX, *MY, kNodeRadius);
      p.DrawStyle = kSolid;
      PrintCentred(p, *MX, *MY, LengthText(L.Length));
    }

    const float dx = to.X - from.X;
    const float dy = to.Y - from.Y;
    const auto DX = static_cast<float>(from.X + dx * kDotPosition);
    const auto DY = static_cast<float>(from.Y + dy * kDotPosition);
    p.FillColor = kGreen;
    p.DrawCircle(DX, DY, kDotRadius);
    p.FillColor = p.BackColor;
  });
  s.DrawStyle = kSolid;

  const Node* start = web.StartNode().get();
  const Node* finish = web.FinishNode().get();
  DrawNodes(s, web, [&](Surface& p, const Node* N) {
    p.FillColor = kWhite;
    p.ForeColor = kBlack;
    if (N == first.get()) {
      p.FillColor = kGreen;
    } else if (N == second.get()) {
      p.FillColor = kRed;
    }
    // By identity: a task whose Key merely reads "St" or "Fn" is an ordinary node.
    if (N == finish || N == start) {
      p.FillColor = kBlue;
      p.ForeColor = kWhite;
    }
  });
}

void DrawCriticalTree(Surface& s, const Web& web) {
  s.ForeColor = kBlack;
  DrawEachInParts(s, web.LinkTable, [&](Surface& p, const Link& L) {
    p.ForeColor = kBlack;
    p.DrawWidth = 1;
    if (L.Critical) {
      p.ForeColor = kRed;
      p.DrawWidth = 2;
    } else if (L.InTree) {
      p.ForeColor = kBlue;
      p.DrawWidth = 2;
    }
    p.DrawLine(L.Nd1->X, L.Nd1->Y, L.Nd2->X, L.Nd2->Y);
  });
  s.DrawWidth = 1;

  const Node* start = web.StartNode().get();
  const Node* finish = web.FinishNode().get();
  DrawNodes(s, web, [&](Surface& p, const Node* N) {
    p.FillColor = kWhite;
    p.ForeColor = kBlack;
    if (N == start || N == finish) {
      p.FillColor = kRed;
      p.ForeColor = kWhite;
    }
  });
}

}  // namespace tarnel
