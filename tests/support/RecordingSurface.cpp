/*
 * Turns drawing calls into log entries that tests can compare, count and print. Each drawing or
 * measuring call goes through one recorder, which appends the call to the log together with the
 * colours, width and style set at that moment. The queries return copies or counts and leave the
 * log as it is, and Clear is logged like the rest, so earlier calls stay readable.
 */
#include "support/RecordingSurface.h"

#include <algorithm>
#include <utility>

namespace tarnel::test {

std::ostream& operator<<(std::ostream& os, const SurfaceCall& c) {
  os << c.Op << "(";
  for (std::size_t i = 0; i < c.Args.size(); ++i) os << (i ? ", " : "") << c.Args[i];
  // An empty text is left out, quotes included; otherwise a call reads like PrintText(10, 20,
  // "A").
  if (!c.Text.empty()) os << (c.Args.empty() ? "" : ", ") << '"' << c.Text << '"';
  return os << ") fore=" << c.ForeColor << " fill=" << c.FillColor << " back=" << c.BackColor
            << " width=" << c.DrawWidth << " style=" << c.DrawStyle;
}

void RecordingSurface::Record(std::string op, std::vector<float> args, std::string text) {
  Log.push_back(SurfaceCall{std::move(op), std::move(args), std::move(text), ForeColor, FillColor,
                            BackColor, DrawWidth, DrawStyle});
}

void RecordingSurface::Clear() {
  Record("Clear", {});
}

void RecordingSurface::DrawLine(float x1, float y1, float x2, float y2) {
  Record("DrawLine", {x1, y1, x2, y2});
}

void RecordingSurface::DrawCircle(float x, float y, float radius) {
  Record("DrawCircle", {x, y, radius});
}

TextSize RecordingSurface::MeasureText(const std::string& text) {
  Record("MeasureText", {}, text);
  // Looked up with find, so measuring an unlisted text adds no entry to the widths.
  const auto it = TextWidths.find(text);
  // With the defaults and a TextScale of 2, an unlisted text measures 200 by 360.
  const float width = it == TextWidths.end() ? DefaultTextWidth : it->second;
  // Texts of a scaled font measure in proportion.
  return TextSize{static_cast<float>(width * TextScale),
                  static_cast<float>(TextHeight * TextScale)};
}

void RecordingSurface::PrintText(float x, float y, const std::string& text) {
  Record("PrintText", {x, y}, text);
}

void RecordingSurface::FillPixelRect(int left, int top, int width, int height) {
  Record("FillPixelRect", {static_cast<float>(left), static_cast<float>(top),
                           static_cast<float>(width), static_cast<float>(height)});
}

std::vector<SurfaceCall> RecordingSurface::Calls(std::string_view op) const {
  std::vector<SurfaceCall> out;
  for (const SurfaceCall& c : Log) {
    if (c.Op == op) out.push_back(c);
  }
  return out;
}

std::vector<SurfaceCall> RecordingSurface::SinceClear() const {
  const auto last =
      std::find_if(Log.rbegin(), Log.rend(), [](const SurfaceCall& c) { return c.Op == "Clear"; });
  // The base of a reverse iterator is the element after the one found, so the Clear itself is
  // excluded: Clear, DrawLine, Clear, PrintText gives PrintText alone.
  return std::vector<SurfaceCall>(last == Log.rend() ? Log.begin() : last.base(), Log.end());
}

int RecordingSurface::Count(std::string_view op) const {
  return static_cast<int>(
      std::count_if(Log.begin(), Log.end(), [op](const SurfaceCall& c) { return c.Op == op; }));
}

}  // namespace tarnel::test
