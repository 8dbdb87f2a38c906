#pragma once

#include <optional>
#include <string>

#include "app/Frame.h"
#include "app/PictureOutput.h"
#include "app/Prompts.h"
#include "app/WindowState.h"
#include "display/ViewPicture.h"
#include "model/Web.h"

namespace tarnel {

// The File menu's "Export Picture..." and "Print...": the view the window shows now, drawn
// whole (ViewPicture), as a PNG, SVG or PDF file or on a printer. Neither changes the web, its
// file name, WebModified or the caption.

// What the window shows now: in Edit Mode the edit view with the selection's colours; in
// Analyse Mode the ticked view as the last refresh's analysis left the web, or the cleared
// surface for an empty web and for an analysis that stopped.
ViewPicture ShownPicture(const Frame& frame, const WindowState& state, const Web& web);

// The format that a file name's extension names (".png", ".svg", ".pdf", in any case).
std::optional<PictureFormat> FormatOfName(const std::string& path);

// Asks for a file (starting in the web file's folder, or in dialogFolder while the web has no
// file), makes the picture in the format of the name's extension, or of the chosen filter for
// a name without one of the three (the extension is then added), and writes it as webs are
// written: whole or not at all. A failure shows "Cannot export <file name>: <reason>". A
// cancelled dialog does nothing.
void ExportPicture(const Frame& frame, Prompts& prompts, PictureOutput& output,
                   const WindowState& state, const Web& web, const std::string& dialogFolder);

// Prints the picture through the print dialog; a printer's failure shows
// "Cannot print: <reason>". A cancelled dialog does nothing.
void PrintPicture(const Frame& frame, Prompts& prompts, PictureOutput& output,
                  const WindowState& state, const Web& web);

}  // namespace tarnel
