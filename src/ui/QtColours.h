#pragma once

#include <QColor>
#include <QPalette>

#include "display/Surface.h"

namespace tarnel {

// The colour that a Colour stands for: an RGB value (red in the low byte), or a system colour
// by its role in the palette: the active window border is the window's background, the info
// background the tool-tip base, the application workspace the dark shade, and the window text
// colour (and any other role) the window's text.
QColor ColourOf(const QPalette& palette, Colour c);

}  // namespace tarnel
