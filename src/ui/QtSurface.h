#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPalette>
#include <QSize>

#include "display/Surface.h"

namespace tarnel {

// The drawing surface of the main window: a persistent picture in a QImage
// (Format_ARGB32_Premultiplied, device pixels, devicePixelRatio set) that the window shows in
// its paint event. Twips become logical pixels by the logical DPI; the font is Verdana 6.75 pt
// (the system's fallback where it is missing); the system colours come from the application's
// palette.
//
// Every view is drawn in full at every refresh, during a drag once per grid step, so drawing
// must be cheap on webs of 32k tasks. The surface therefore skips whatever lies wholly outside
// the picture, renders each text once into a coverage mask that later draws reuse, and
// collects the calls until the picture is asked for: then it rasterises them itself (solid,
// not antialiased lines and discs; antialiased text), in horizontal bands side by side on
// several threads. Every pixel is a function of the call that covers it alone, so the picture
// is the same whatever the bands or the skipped calls. The views may also make their calls on
// parts of the surface side by side (Parts and Join): each part collects calls of its own,
// and Join puts them after this surface's in the parts' order.
class QtSurface : public Surface {
 public:
  QtSurface();
  ~QtSurface() override;
  QtSurface(const QtSurface&) = delete;
  QtSurface& operator=(const QtSurface&) = delete;

  // The client area's size in logical pixels, its device pixel ratio and logical DPI. Keeps
  // what it can of the picture; new area shows BackColor.
  void SetSize(QSize logicalPixels, qreal devicePixelRatio, double logicalDpiX, double logicalDpiY);
  // The picture, with every call so far drawn on it.
  const QImage& Image() const;

  // The colour that a Colour stands for: an RGB value, or a system colour by its role.
  QColor ToQColor(Colour c) const;

  void Clear() override;
  void DrawLine(float x1, float y1, float x2, float y2) override;
  void DrawCircle(float x, float y, float radius) override;
  TextSize MeasureText(const std::string& text) override;
  void PrintText(float x, float y, const std::string& text) override;
  void FillPixelRect(int left, int top, int width, int height) override;
  double TwipsToPixelsX(float twips) const override { return twips * dpiX_ / 1440.0; }
  double TwipsToPixelsY(float twips) const override { return twips * dpiY_ / 1440.0; }
  std::vector<Surface*> Parts(int n);
  bool Join();

  // Whether Parts hands out parts (it does unless told otherwise).
  void SetSideBySide(bool on) { sideBySide_ = on; }
  // Whether the rasteriser skips the steps of lines that later lines cover (it does not
  // unless told to; the picture is the same either way). Finding them costs about what it
  // saves on the views of large webs, and more where threads are shared with other work.
  void SetSkipCovered(bool on) { skipCovered_ = on; }

  // A text's coverage: one byte a device pixel, the text's top-left corner at (Left, Top). The
  // mask is cut to the pixels the text covers; Spans holds, for each row, the columns from its
  // first covered pixel to past its last.
  struct TextMask {
    int Width = 0;
    int Height = 0;
    int Left = 0;  // offset of the mask from the text's top-left corner, device pixels
    int Top = 0;
    std::vector<uint8_t> Alpha;
    std::vector<std::pair<int, int>> Spans;
  };
  // One collected call in device pixels, one to a cache line: the bands read them scattered
  // over the list.
  struct alignas(64) Op {
    enum Kind : uint8_t { kFill, kRect, kLine, kDisc, kText } kind = kFill;
    bool level = false;   // a line closer to level than upright
    int16_t width = 0;    // line width; a disc's outline width, 0 for none
    uint32_t colour = 0;  // the fill, line or text colour (premultiplied ARGB, opaque)
    union {
      uint32_t outline = 0;  // a disc's outline colour
      uint32_t firstEnd;     // a line's key of its first end (see LineEndKey), 0: none
    };
    int32_t top = 0;  // the rows the op can touch: top ... bottom - 1
    int32_t bottom = 0;
    // A line steps from its first to its last column (level) or row (upright); the other
    // coordinate of its first covered pixel is base + (k - first) * step, in 32.32 fixed point.
    int32_t first = 0;
    int32_t last = 0;
    uint32_t lastEnd = 0;  // a line's key of its last end, 0: none
    struct LineData {
      int64_t base, step;
      double inverse;  // steps per unit of the other coordinate: 2^32 / step (0 when level)
      // Steps skipped because later lines cover their pixels; none when skipFrom > skipTo.
      int32_t skipFrom, skipTo;
    };
    struct ShapeData {
      double a, b, c, d;  // disc cx cy rx ry; rect l t r b
    };
    struct TextData {
      double x, y;  // the text's top-left corner
      const TextMask* mask;
    };
    union {
      LineData line;
      ShapeData shape{};
      TextData text;
    };
  };

 private:
  class Part;
  struct TextEntry {
    qreal Width = 0;                 // logical pixels
    std::unique_ptr<TextMask> Mask;  // made when the text is first drawn
  };
  // The measured texts; their places never move, and TextIndex finds them.
  using TextItem = std::pair<const std::string, TextEntry>;
  using TextCache = std::deque<TextItem>;
  // A hash of a text, never 0.
  static uint64_t TextHash(const std::string& text);
  // The texts looked up lately, by hash: link labels repeat a few texts thousands of times,
  // between keys that are each met once.
  class RecentTexts {
   public:
    TextItem* Find(const std::string& text, uint64_t hash) const {
      const Slot& slot = slots_[hash & (kSlots - 1)];
      return slot.hash == hash && slot.item->first == text ? slot.item : nullptr;
    }
    void Put(uint64_t hash, TextItem* item) { slots_[hash & (kSlots - 1)] = {hash, item}; }
    void Forget() { slots_.fill(Slot{}); }

   private:
    static constexpr std::size_t kSlots = 256;
    struct Slot {
      uint64_t hash = 0;
      TextItem* item = nullptr;
    };
    std::array<Slot, kSlots> slots_{};
  };
  // The measured texts by hash, for the parts. A slot holds the text's width and, for a short
  // text, its bytes: measuring a text that never shows reads that one slot.
  class TextIndex {
   public:
    // The text's item, nullptr when it has not been measured; width is set when found.
    TextItem* Find(const std::string& text, uint64_t hash, qreal& width) const;
    void Add(uint64_t hash, TextItem* item);
    void Clear();

   private:
    struct Slot {
      uint64_t hash = 0;  // 0: empty
      TextItem* item = nullptr;
      qreal width = 0;
      uint32_t length = 0;
      char head[12] = {};
    };
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
  };
  // The collected calls: ops and, for the binning, the rows each can touch; where the lines
  // are among them.
  struct Ops {
    std::vector<Op> List;
    std::vector<std::pair<int, int>> Rows;
    std::vector<uint32_t> Lines;
    void Push(const Op& op) {
      if (op.kind == Op::kLine) Lines.push_back(static_cast<uint32_t>(List.size()));
      List.push_back(op);
      Rows.emplace_back(op.top, op.bottom);
    }
    void Clear() {
      List.clear();
      Rows.clear();
      Lines.clear();
    }
  };

  void Flush() const;
  Ops& Open() const;       // the segment that takes this surface's calls
  Ops TakeSpare() const;   // an empty segment
  void DropCalls() const;  // forgets every collected call
  void SetResolution(double dpiX, double dpiY);
  void ReadPalette();
  TextEntry& Text(const std::string& text);
  void ForgetTexts();  // every measured text and its mask
  const TextMask& MaskOf(const std::string& text, TextEntry& entry);
  uint32_t Pixel(Colour c) const;
  int DeviceWidth(int pixels) const;
  // What each call adds, on this surface or a part: state is the caller's drawing state.
  void LineOp(Ops& out, const Surface& state, float x1, float y1, float x2, float y2) const;
  void CircleOp(Ops& out, const Surface& state, float x, float y, float radius) const;
  void RectOp(Ops& out, const Surface& state, int left, int top, int width, int height) const;
  // Where a text would go: false when nothing of a text there could show.
  bool TextMayShow(double px, double py) const;
  bool TextOp(Op& op, const Surface& state, double px, double py, qreal width) const;

  mutable QImage image_;
  // The collected calls in drawing order, in segments: the parts' calls join as segments of
  // their own, and calls on this surface go to the last one.
  mutable std::vector<Ops> segments_;
  mutable std::vector<Ops> spare_;  // emptied segments, kept for their room
  int width_ = 0;                   // image_'s size in device pixels
  int height_ = 0;
  bool sideBySide_ = true;
  bool skipCovered_ = false;
  std::vector<std::unique_ptr<Part>> parts_;
  int partsOut_ = 0;               // handed out by the last Parts, not yet joined
  uint32_t systemPixels_[4] = {};  // window text, active border, workspace, info background
  qreal ratio_ = 1;
  double dpiX_ = 96;
  double dpiY_ = 96;
  double scaleX_ = 96.0 / 1440;  // device pixels per twip
  double scaleY_ = 96.0 / 1440;
  QPalette palette_;
  QFont font_;
  std::optional<QFontMetricsF> metrics_;  // at the picture's resolution
  qreal textHeight_ = 0;                  // logical pixels, the same for every text
  TextCache texts_;
  TextIndex index_;  // of texts_
  RecentTexts recent_;
};

}  // namespace tarnel
