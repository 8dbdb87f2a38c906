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
// file name, WebModified, the caption or the selection.

// What the window shows now, as the plan: in Edit Mode the edit view as if nothing were
// selected (the selection's colours are the window's, not the plan's); in Analyse Mode the
// ticked view as the last refresh's analysis left the web, or the cleared surface for an empty
// web and for an analysis that stopped.
ViewPicture ShownPicture(const Frame& frame, const WindowState& state, const Web& web);

// The format that a file name's extension names (".png", ".svg", ".pdf", in any case).
std::optional<PictureFormat> FormatOfName(const std::string& path);

// The path a picture is written to: the path as chosen when its extension names a format,
// otherwise with the filter's extension added (a name that ends in "." takes it without a
// second dot).
std::string ExportPath(const std::string& path, PictureFormat filter);

// What the Export Picture dialog keeps from one use to the next within a run (nothing is
// stored on disk): the folder and the filter chosen last.
struct ExportDefaults {
  std::string Folder;  // empty until a picture has been exported
  PictureFormat Filter = PictureFormat::Png;
};

// Asks for a file: in the folder of the last export, else the web file's folder, else
// dialogFolder (where Save As opens), with the filter of the last export. Makes the picture in
// the format of ExportPath and writes it as webs are written: whole or not at all. When the
// extension was added and a file of that name exists, asks first whether to replace it (on No,
// the dialog opens again). A failure shows "Cannot export <file name>: <reason>"; a cancelled
// dialog or a cancelled export does nothing.
void ExportPicture(const Frame& frame, Prompts& prompts, PictureOutput& output,
                   WindowState& state, const Web& web, const std::string& dialogFolder,
                   ExportDefaults& defaults);

// Prints the picture through the print dialog; a file destination proposes the web's name with
// ".pdf" in the web's folder (dialogFolder while the web has none), and the file is written as
// webs are. A failure shows "Cannot print: <reason>". A cancelled dialog or print does nothing.
void PrintPicture(const Frame& frame, Prompts& prompts, PictureOutput& output, WindowState& state,
                  const Web& web, const std::string& dialogFolder);

}  // namespace tarnel
