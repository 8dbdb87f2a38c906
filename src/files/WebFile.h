#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/Editor.h"
#include "model/Progress.h"
#include "model/Web.h"

namespace tarnel {

// The web file: one XML document with a Web root whose first two attributes are the main
// window's outer Height and Width, then one Node element per task (Key, X, Y, Length) and one
// Link element per link (Nd1, Nd2). "St", "Fn" and every link that touches them are not
// stored; link lengths and analysis results are rebuilt after reading.

// The document for the web and the window size: UTF-8, no declaration, no whitespace between
// elements, every number by the number rule with "." as the separator; a carriage return in a
// key as the character reference &#13;, so that it reads back as itself. Throws std::bad_alloc
// when memory runs out. Keys are written as they are: WriteWeb refuses those a file can't hold.
std::string WriteWebDocument(const Web& web, float Height, float Width);

struct SaveResult {
  bool Ok = true;
  std::string Message;  // ready to show: "Cannot save <file name>: <reason>"
  std::string Reason;   // the reason alone

  // A failure to save to path for this reason.
  static SaveResult Failed(const std::string& path, const std::string& reason);
};

// Replaces the file at path by bytes, atomically: the bytes go to a temporary file in the same
// folder, reach the disk, and the temporary file is renamed over the old one. On any failure
// the old file is untouched and no temporary file is left behind.
// - The temporary file is named after the file and the process (".plan.xml.tarnel-<process
//   id>-<digits>.tmp"), so that a save killed on its way leaves a file that the next save of
//   the same file removes once that process has ended.
// - An existing file keeps its owner, group and permission bits where the system allows: a
//   user who is not root makes the new file the user's own and keeps the group only when
//   belonging to it, and then no one gets a right the old file did not give them (a group that
//   changes loses its bits, a new owner has the rights the user had). A new file gets the
//   user's and 0666 less the umask. The temporary file has them before its first byte.
// - A file that the user may not write, or that is not a regular file, is refused.
// - Through symbolic links, the file that they lead to is replaced or, when it does not exist
//   yet, created, and the links stay.
// - A write past the limit on the size of files (ulimit -f) fails as "File too large": saving
//   sets SIGXFSZ, whose default action would end the program, to be ignored (a handler the
//   program has set stays).
SaveResult SaveWebFile(const std::string& path, const std::string& bytes);

// WriteWebDocument, then SaveWebFile. The web is not changed. A web
// holding a task key that KeyRefusal refuses is not written: the reason names the key ("Cannot
// save plan.xml: the Key ' ... ' holds a character that a web file cannot store (U+0001)").
// Running out of memory gives "Cannot save plan.xml: not enough memory".
SaveResult WriteWeb(const Web& web, float Height, float Width, const std::string& path);

// An entry of a file that reading left out, with the message that tells why.
struct SkippedEntry {
  enum class Kind { Node, Link };
  Kind What = Kind::Node;
  std::string Keys;  // a node's key, or a link's two keys joined by "-"
  Refusal Message;
};

// What reading a web file came to: refused whole (Ok false, with the reason), stopped at the
// progress callback's request (Ok false, Cancelled, no reason), or read, with the window size
// the file stores and the entries left out, in the order their messages are to be shown
// (every node's before any link's, each kind in file order).
struct ReadOutcome {
  bool Ok = false;
  bool Cancelled = false;
  std::string Reason;  // when refused, ready to show: "Cannot read <file name>: <reason>"
  float Height = 0;
  float Width = 0;
  std::vector<SkippedEntry> Skipped;
};

// Reads a web file into the empty web of ed. The file is decoded by its byte order mark or
// declaration (UTF-8, UTF-16, UTF-32 or Latin-1; the declaration may name Latin-1 and UTF-8 by
// any of their registered names, in any case) and checked whole before the web takes
// anything from it; a file that fails the check (larger than 512 MB, bytes not valid in its
// encoding, not well-formed XML, a character or an entity XML 1.0 does not allow, a DOCTYPE, a
// root or an entry of the wrong shape, a number that is not one) is refused and the web stays
// empty. So it does when memory runs out ("not enough memory"), whatever was filed by then.
// Single bad entries (a duplicate key or one KeyRefusal refuses, a link naming a missing node,
// a link that AddLink refuses) are skipped. Entries are read by position; the links kept are
// those AddLink keeps, one by one in file order. NodeCounter is raised to the largest numeric
// key, rounded half to even, at most 32767.
//
// progress, when given, hears the part done now and then (a few hundred times at most, from
// reading the bytes to filling the links); it must not change the web. When it answers false,
// the reading stops and the web is left empty as for a refused file: Cancelled, no reason.
ReadOutcome ReadWeb(const std::string& path, Editor& ed, const Progress& progress = {});

// The same for bytes already in memory; name is the file name the reason shows.
ReadOutcome ReadWebBytes(std::string_view bytes, const std::string& name, Editor& ed,
                         const Progress& progress = {});

}  // namespace tarnel
