#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/WebFile.h"
#include "model/Editor.h"

namespace tarnel {

// Where a plain web file may be cut so that its pieces parse on their own. The bytes before
// Body are the prolog and the Web element's start tag, those from End on are its end tag and
// blanks; Cuts, ascending and inside (Body, End), split [Body, End) into pieces that each
// start right after the end tag of a Node or a Link.
struct WebCuts {
  std::size_t Body = 0;
  std::size_t End = 0;
  std::vector<std::size_t> Cuts;
};

// The cuts for about `pieces` pieces of similar size, or nullopt when the file does not have
// the plain shape: an optional UTF-8 byte order mark and XML declaration, blanks, a `<Web ...>`
// start tag, the content, `</Web>` and blanks. Cuts may come out fewer than asked for (none
// when no piece boundary was found). Nothing here proves that a cut lies between two of the
// root's children: the pieces' own parses must show it.
std::optional<WebCuts> FindWebCuts(std::string_view bytes, std::size_t pieces);

// How one reading shares out its work. The results never depend on it.
struct ReadPlan {
  std::size_t Helpers = 0;  // threads beside the caller's
  std::size_t Pieces = 0;   // parse the document in this many pieces; 0 or 1: whole
};

// The plan ReadWebBytes takes for a file of this many bytes.
ReadPlan DefaultReadPlan(std::size_t bytes);

// ReadWebBytes with the given plan. When piecesRead is given, it receives the number of pieces
// whose parse the reading used: 0 when the document was parsed whole.
ReadResult ReadWebBytesPlanned(std::string_view bytes, const std::string& name, Editor& ed,
                               const ReadPlan& plan, std::size_t* piecesRead = nullptr);

}  // namespace tarnel
