#pragma once

#include <string>
#include <string_view>

#include "model/Editor.h"
#include "model/Web.h"

namespace tarnel {

// The web file: one XML document with a Web root whose first two attributes are the main
// window's outer Height and Width, then one Node element per task (Key, X, Y, Length) and one
// Link element per link (Nd1, Nd2). "St", "Fn" and every link that touches them are not
// stored; link lengths and analysis results are rebuilt after reading.

// The document for the web and the window size: UTF-8, no declaration, no whitespace between
// elements, every number by the number rule with "." as the separator.
std::string WriteWebDocument(const Web& web, float Height, float Width);

struct SaveResult {
  bool Ok = true;
  std::string Message;  // ready to show: "Cannot save <file name>: <reason>"
};

// Replaces the file at path by bytes, atomically: the bytes go to a temporary file in the same
// folder, reach the disk, and the temporary file is renamed over the old one. On any failure
// the old file is untouched and no temporary file is left behind. An existing file keeps its
// permission bits; one that the user may not write, or that is not a regular file, is refused;
// through a symbolic link, the file that the link leads to is replaced.
SaveResult SaveWebFile(const std::string& path, const std::string& bytes);

// WriteWebDocument, then SaveWebFile. The web is not changed (WebModified included).
SaveResult WriteWeb(const Web& web, float Height, float Width, const std::string& path);

struct ReadResult {
  bool Ok = false;
  float Height = 0;
  float Width = 0;
};

// Reads a web file into the empty web of ed. The whole file is checked before the web takes
// anything from it; a file that fails the check is refused with one critical message
// "Cannot read <file name>: <reason>" and the web stays empty. Single bad entries (a duplicate
// or reserved node key, a link naming a missing node, a link that AddLink refuses) are skipped
// with their messages; at most five of those are shown, then one message with the number of
// further skipped entries. Every message goes through ed.prompts(). DirtyWeb is set in either
// case. The caller applies Height then Width with Resize false.
ReadResult ReadWeb(const std::string& path, Editor& ed);

// The same for bytes already in memory; name is the file name the messages show.
ReadResult ReadWebBytes(std::string_view bytes, const std::string& name, Editor& ed);

// The file name part of a path, as the messages show it.
std::string FileNameOf(const std::string& path);

}  // namespace tarnel
