#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "display/Views.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr int16_t kMinPitch = 100;
constexpr int16_t kInt16Max = std::numeric_limits<int16_t>::max();

std::optional<int16_t> Fit16(int64_t v) {
  if (v < std::numeric_limits<int16_t>::min() || v > kInt16Max) return std::nullopt;
  return static_cast<int16_t>(v);
}

// v rounded (half to even) into the range lo ... hi; a value that is not a number gives lo.
int32_t RoundClamped(double v, int32_t lo, int32_t hi) {
  if (!(v == v)) return lo;
  const double r = RoundHalfEven(v);
  if (r <= lo) return lo;
  if (r >= hi) return hi;
  return static_cast<int32_t>(r);
}

// px() and py(): a twip length as whole pixels, half to even.
int Px(const Surface& s, double twips) {
  return RoundClamped(s.TwipsToPixelsX(static_cast<float>(twips)),
                      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
int Py(const Surface& s, double twips) {
  return RoundClamped(s.TwipsToPixelsY(static_cast<float>(twips)),
                      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

}  // namespace

// Positions are 16-bit twips as the chart has always had them: a row or a bar whose position
// or width leaves that range is not drawn. Layout values that would leave it (a row height or
// column width over 32767, a key column wider than that) are held at the largest that fits.
void DrawGantt(Surface& s, float Width, float Height, const Web& web) {
  s.ForeColor = kBlack;

  const auto N = static_cast<int32_t>(web.NodeTable.Count());
  const auto RowHeight = static_cast<int16_t>(
      RoundClamped((Height - 500.0f) / static_cast<float>(N), kMinPitch, kInt16Max));

  const NodePtr finish = web.FinishNode();
  assert(finish && "the chart is drawn after St and Fn are built");
  const int32_t F = finish ? finish->Distance : 0;
  assert(F >= 0);

  // Both passes walk this one snapshot, with the same row numbers.
  const std::vector<NodePtr> nodes = web.NodeTable.Items();
  int16_t LabelWidth = 0;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const Node& Nd = *nodes[k];
    if (IsReservedKey(Nd.Key)) continue;
    if (const auto top = Fit16((static_cast<int64_t>(k) + 1) * RowHeight)) {
      s.PrintText(50, *top, Nd.Key);
    }
    const float w = s.MeasureText(Nd.Key).Width;
    if (w > LabelWidth) LabelWidth = static_cast<int16_t>(RoundClamped(w, 0, kInt16Max - 100));
  }
  LabelWidth = static_cast<int16_t>(LabelWidth + 100);

  const int32_t columns = F < 0 ? 1 : F + 1;
  const int32_t room =
      RoundClamped(Width - static_cast<float>(LabelWidth), std::numeric_limits<int32_t>::min(),
                   std::numeric_limits<int32_t>::max());
  const int32_t q = DivToZero(room, columns);
  const int16_t ColumnWidth = q < kMinPitch ? kMinPitch : (q > kInt16Max ? kInt16Max : q);

  s.FillColor = kInfoBackground;
  s.FillPixelRect(Px(s, LabelWidth), Py(s, RowHeight), Px(s, Width),
                  Py(s, Height - static_cast<float>(RowHeight)));

  float x = LabelWidth;
  for (int32_t k = 1; k <= F; ++k) {
    s.PrintText(x + 25, 25, std::to_string(k));
    x += static_cast<float>(ColumnWidth);
  }

  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const Node* Nd = nodes[k].get();
    const auto rowTop = Fit16((static_cast<int64_t>(k) + 1) * RowHeight);
    // Past the 16-bit rows nothing more can be placed.
    if (!rowTop) break;
    if (IsReservedKey(Nd->Key)) continue;
    const auto span = Fit16(int32_t{Nd->Distance} * ColumnWidth);
    const auto left = span ? Fit16(int32_t{*span} + LabelWidth) : std::nullopt;
    if (!left) continue;
    const float top = static_cast<float>(*rowTop) + 0.25f * static_cast<float>(RowHeight);

    LinkPtr firstLink;
    Nd->Links.ForEach([&firstLink](const LinkPtr& L) {
      if (!firstLink) firstLink = L;
    });
    std::optional<int16_t> width;
    if (firstLink) {
      // The links of a task carry its length.
      width = ToInt16(static_cast<float>(ColumnWidth) * firstLink->Length);
    } else if (const auto length = ToInt32(Nd->Length)) {
      // A task that lost its links still shows its own length.
      width = Fit16(int64_t{*length} * ColumnWidth);
    }
    if (!width) continue;
    const int height = RowHeight / 2;

    // A task without InLink (not reached from "St") is drawn like any task off the path.
    s.FillColor = (Nd->InLink && Nd->InLink->Critical) ? kRed : kBlue;
    s.FillPixelRect(Px(s, *left), Py(s, top), Px(s, *width), Py(s, height));
  }

  DrawGrid(s, Width, Height, RowHeight, ColumnWidth, LabelWidth, 0);
}

}  // namespace tarnel
