#include "files/WebReaderPieces.h"

#include <cstring>

namespace tarnel {

namespace {

// The blanks the XML parser skips between markup.
bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool StartsWith(std::string_view bytes, std::size_t at, std::string_view text) {
  return bytes.size() - at >= text.size() && bytes.compare(at, text.size(), text) == 0;
}

// The place just after the root's start tag, or npos when the file does not open plainly.
std::size_t BodyStart(std::string_view bytes) {
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t i = StartsWith(bytes, 0, "\xEF\xBB\xBF") ? 3 : 0;
  if (StartsWith(bytes, i, "<?xml") && i + 5 < bytes.size() && Blank(bytes[i + 5])) {
    const std::size_t close = bytes.find("?>", i + 5);
    if (close == npos) return npos;
    i = close + 2;
  }
  while (i < bytes.size() && Blank(bytes[i])) ++i;
  if (!StartsWith(bytes, i, "<Web") || i + 4 >= bytes.size()) return npos;
  i += 4;
  if (!Blank(bytes[i]) && bytes[i] != '>') return npos;
  // The attributes, whose quoted values may hold '>' or '/'.
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '"' || c == '\'') {
      i = bytes.find(c, i + 1);
      if (i == npos) return npos;
    } else if (c == '>') {
      return bytes[i - 1] == '/' ? npos : i + 1;  // an empty root: nothing to share out
    } else if (c == '<' || c == '\0') {
      return npos;
    }
  }
  return npos;
}

// The place of the root's end tag, when only blanks follow it; npos otherwise.
std::size_t BodyEnd(std::string_view bytes) {
  constexpr std::string_view kEndTag = "</Web>";
  std::size_t end = bytes.size();
  while (end > 0 && Blank(bytes[end - 1])) --end;
  if (end < kEndTag.size() || bytes.compare(end - kEndTag.size(), kEndTag.size(), kEndTag) != 0) {
    return std::string_view::npos;
  }
  return end - kEndTag.size();
}

// The first place at or after `from` and before `end` that follows a Node's or a Link's end
// tag; npos when there is none.
std::size_t NextCut(std::string_view bytes, std::size_t from, std::size_t end) {
  constexpr std::size_t kTag = 7;  // "</Node>" and "</Link>"
  while (from + kTag <= end) {
    const void* found = std::memchr(bytes.data() + from, '<', end - from);
    if (!found) break;
    const std::size_t at = static_cast<const char*>(found) - bytes.data();
    if (at + kTag > end) break;
    if (bytes[at + 1] == '/' && bytes[at + 6] == '>' &&
        (bytes.compare(at + 2, 4, "Node") == 0 || bytes.compare(at + 2, 4, "Link") == 0)) {
      return at + kTag;
    }
    from = at + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<WebCuts> FindWebCuts(std::string_view bytes, std::size_t pieces) {
  WebCuts cuts;
  cuts.Body = BodyStart(bytes);
  if (cuts.Body == std::string_view::npos) return std::nullopt;
  cuts.End = BodyEnd(bytes);
  if (cuts.End == std::string_view::npos || cuts.End < cuts.Body) return std::nullopt;
  const std::size_t length = cuts.End - cuts.Body;
  for (std::size_t p = 1; p < pieces; ++p) {
    std::size_t from = cuts.Body + length / pieces * p;
    if (!cuts.Cuts.empty() && from < cuts.Cuts.back()) from = cuts.Cuts.back();
    const std::size_t cut = NextCut(bytes, from, cuts.End);
    if (cut == std::string_view::npos) break;
    if (cut == cuts.End) break;
    if (cuts.Cuts.empty() || cut > cuts.Cuts.back()) cuts.Cuts.push_back(cut);
  }
  return cuts;
}

}  // namespace tarnel
