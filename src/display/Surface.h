#pragma once

#include <cstdint>
#include <string>

namespace tarnel {

// A colour: a 24-bit RGB value with red in the low byte, or, with the high bit set, a
// reference to a system colour by role.
using Colour = uint32_t;
inline constexpr Colour kBlack = 0;
inline constexpr Colour kRed = 255;
inline constexpr Colour kGreen = 65280;
inline constexpr Colour kBlue = 16711680;
inline constexpr Colour kWhite = 16777215;
inline constexpr Colour kWindowText = 0x80000008;      // the toolkit's default text colour
inline constexpr Colour kActiveBorder = 0x8000000A;    // active window border
inline constexpr Colour kAppWorkspace = 0x8000000C;    // application workspace
inline constexpr Colour kInfoBackground = 0x80000018;  // info (tool-tip) background
inline constexpr bool IsSystemColour(Colour c) {
  return (c & 0x80000000u) != 0;
}

inline constexpr int kSolid = 0;      // DrawStyle: solid outline
inline constexpr int kInvisible = 5;  // DrawStyle: no outline

struct TextSize {
  float Width = 0;   // twips
  float Height = 0;  // twips
};

// The drawing surface of the main window, in twips with the origin at the top-left corner of
// the client area. The drawing state is public and read by every operation.
class Surface {
 public:
  virtual ~Surface() = default;

  Colour ForeColor = kWindowText;
  Colour FillColor = kInfoBackground;
  Colour BackColor = kActiveBorder;
  int DrawWidth = 1;  // pixels
  int DrawStyle = kSolid;
  // The size of texts as a part of the surface font's (1: the font as it is): MeasureText and
  // PrintText use the font at that size. A zoomed view sets it; everything else leaves it at 1.
  double TextScale = 1;

  // The whole surface becomes BackColor.
  virtual void Clear() = 0;
  // A straight line in ForeColor, DrawWidth pixels wide.
  virtual void DrawLine(float x1, float y1, float x2, float y2) = 0;
  // Interior in FillColor; outline in ForeColor and DrawWidth unless DrawStyle is 5.
  virtual void DrawCircle(float x, float y, float radius) = 0;
  // Width and height of the text in the surface font, in twips.
  virtual TextSize MeasureText(const std::string& text) = 0;
  // The text with its top-left corner at (x, y), in ForeColor, on a transparent background.
  virtual void PrintText(float x, float y, const std::string& text) = 0;
  // A rectangle in whole pixels filled solid with FillColor.
  virtual void FillPixelRect(int left, int top, int width, int height) = 0;
  // A length in twips as pixels at the display's resolution.
  virtual double TwipsToPixelsX(float twips) const = 0;
  virtual double TwipsToPixelsY(float twips) const = 0;
};

}  // namespace tarnel
