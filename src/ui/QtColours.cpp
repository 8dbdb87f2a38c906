/*
 * Turns a Colour into a QColor, reading system colours from the palette's Active group, so they
 * stay the same when the window loses focus.
 */
#include "ui/QtColours.h"

namespace tarnel {

QColor ColourOf(const QPalette& palette, Colour c) {
  if (IsSystemColour(c)) {
    switch (c) {
      case kActiveBorder:
        return palette.color(QPalette::Active, QPalette::Window);
      case kInfoBackground:
        return palette.color(QPalette::Active, QPalette::ToolTipBase);
      case kAppWorkspace:
        return palette.color(QPalette::Active, QPalette::Dark);
      default:
        return palette.color(QPalette::Active, QPalette::WindowText);
    }
  }
  // 0xFF8000 gives red 0, green 128, blue 255.
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace tarnel
