#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/Paths.h"
#include "files/WebFile.h"
#include "model/Numbers.h"
#include "model/Text.h"
#include "model/Web.h"

namespace tarnel {

namespace {

// The parser keeps the text that opens an element as the element's value (half the nodes of a
// web file), keeps whitespace that is an element's whole content (a Key of blanks) and drops
// whitespace between elements, ends lines as XML does (CR LF and a lone CR become one LF), and
// keeps DOCTYPE nodes, only to refuse them. It leaves references as they are written: the
// reader expands them itself, so that it can refuse those the parser would keep as plain text.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_eol | pugi::parse_wconv_attribute |
                                 pugi::parse_doctype | pugi::parse_ws_pcdata_single |
                                 pugi::parse_embed_pcdata;

constexpr std::size_t kMostBytes = std::size_t{512} << 20;
constexpr const char* kTooLarge = "the file is larger than 512 MB";
constexpr const char* kNoMemory = "not enough memory";
constexpr const char* kNotAFile = "Not a regular file";

// ---- progress ----

// Where each phase of a reading ends, as a part of the whole, weighed by the time each takes
// on a large web (random32k: the characters and the parse about 4% each, the check 12%, the
// nodes 24%, the links half): reading the bytes, decoding them (only for a file that is not
// UTF-8, about as long as the character check), checking their characters, parsing, checking
// the document, filling the nodes, the links.
constexpr double kReadEnd = 0.02;
constexpr double kDecodeEnd = 0.05;
constexpr double kCharactersEnd = 0.08;
constexpr double kParseEnd = 0.12;
constexpr double kCheckEnd = 0.24;
constexpr double kNodesEnd = 0.48;
constexpr double kLinksEnd = 1.0;

// The progress callback's request to stop, on its way to Guarded.
struct Cancelled {};

// Tells a progress callback how far a reading has come: at the start, then each time at least
// 1/256 of the whole further than the last time (so a few hundred times at most), and at the
// end. Throws Cancelled when the callback answers false.
class Reporter {
 public:
  // from: where the phases of this reading start (a reading of bytes in memory starts after
  // the reading of the file), shown as 0.
  Reporter(const Progress& progress, double from) : progress_(progress), from_(from), end_(from) {}

  // Starts the phase that ends at `end`.
  void Phase(double end) {
    start_ = end_;
    end_ = end;
    At(0);
  }

  // `part` (0 to 1) of the phase is done.
  void At(double part) {
    if (!progress_) return;
    const double done = (start_ + (end_ - start_) * part - from_) / (1 - from_);
    if (done < next_ && done < 1) return;  // the end is always told
    next_ = done + kStep;
    if (!progress_(done)) throw Cancelled{};
  }

  // The same, for item i of count: only every kItems items, so that a loop over bytes pays
  // little.
  void Item(std::size_t i, std::size_t count) {
    if (i % kItems == 0) At(static_cast<double>(i) / static_cast<double>(count));
  }

 private:
  static constexpr double kStep = 1.0 / 256;
  static constexpr std::size_t kItems = 4096;

  const Progress& progress_;
  double from_;
  double start_ = 0;
  double end_;
  double next_ = 0;
};

// ---- places in the text ----

// The line of a place in the text, counted from 1. A line ends at LF, CR LF or a lone CR.
long LineAt(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  long line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

std::string NotWellFormed(long line, const std::string& what) {
  return "not well-formed XML at line " + std::to_string(line) + " (" + what + ")";
}

// ---- encodings ----

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// For bytes that open with an XML declaration, the encoding it names ("" when it names none);
// nullopt for others.
std::optional<std::string_view> DeclaredEncoding(std::string_view bytes) {
  if (!bytes.starts_with("<?xml") || bytes.size() < 6 || !IsXmlSpace(bytes[5])) return std::nullopt;
  const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
  std::size_t i = declaration.find("encoding");
  if (i == std::string_view::npos) return "";
  i += std::strlen("encoding");
  while (i < declaration.size() && IsXmlSpace(declaration[i])) ++i;
  if (i == declaration.size() || declaration[i] != '=') return "";
  ++i;
  while (i < declaration.size() && IsXmlSpace(declaration[i])) ++i;
  if (i == declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return "";
  const std::size_t end = declaration.find(declaration[i], i + 1);
  if (end == std::string_view::npos) return "";
  return declaration.substr(i + 1, end - i - 1);
}

// True for a name of Latin-1: those of the IANA registry, and latin-1, in any case.
bool IsLatin1Name(std::string_view name) {
  constexpr std::string_view kNames[] = {
      "ISO_8859-1:1987", "iso-ir-100", "ISO_8859-1",  "ISO-8859-1", "latin1", "l1",
      "IBM819",          "CP819",      "csISOLatin1", "latin-1"};
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::any_of(std::begin(kNames), std::end(kNames), [&](std::string_view known) {
    return known.size() == name.size() &&
           std::equal(known.begin(), known.end(), name.begin(),
                      [&](char a, char b) { return lower(a) == lower(b); });
  });
}

// The file's encoding: for a file that opens with an XML declaration, Latin-1 when it names
// Latin-1 by any of its names, else UTF-8 (its other names, csUTF8 among them, and any
// encoding the reader does not know); for any other file, as pugixml tells it by the byte order
// mark or the first characters. That is all of the file pugixml looks at to tell it, so only
// that much is given to it.
pugi::xml_encoding EncodingOf(std::string_view bytes) {
  if (const std::optional<std::string_view> name = DeclaredEncoding(bytes)) {
    return IsLatin1Name(*name) ? pugi::encoding_latin1 : pugi::encoding_utf8;
  }
  const std::size_t head = std::min<std::size_t>(bytes.size(), 4);
  pugi::xml_document probe;
  const pugi::xml_parse_result r =
      probe.load_buffer(bytes.data(), head, pugi::parse_minimal, pugi::encoding_auto);
  if (r.status == pugi::status_out_of_memory) throw std::bad_alloc();
  return r.encoding;
}

const char* EncodingName(pugi::xml_encoding encoding) {
  switch (encoding) {
    case pugi::encoding_utf16_le:
    case pugi::encoding_utf16_be:
      return "UTF-16";
    case pugi::encoding_utf32_le:
    case pugi::encoding_utf32_be:
      return "UTF-32";
    case pugi::encoding_latin1:
      return "Latin-1";
    default:
      return "UTF-8";
  }
}

// The text of a file in UTF-16, UTF-32 or Latin-1 as UTF-8 into out, byte order mark
// included; or the reason for refusing bytes that are not valid in the encoding.
std::optional<std::string> DecodeToUtf8(std::string_view bytes, pugi::xml_encoding encoding,
                                        std::string& out, Reporter& report) {
  const bool big = encoding == pugi::encoding_utf16_be || encoding == pugi::encoding_utf32_be;
  std::size_t unit = 4;
  if (encoding == pugi::encoding_latin1) unit = 1;
  if (encoding == pugi::encoding_utf16_le || encoding == pugi::encoding_utf16_be) unit = 2;
  const auto byte = [&](std::size_t i) -> char32_t { return static_cast<unsigned char>(bytes[i]); };
  const auto unitAt = [&](std::size_t i) {
    char32_t u = 0;
    for (std::size_t k = 0; k < unit; ++k) u |= byte(i + k) << (8 * (big ? unit - 1 - k : k));
    return u;
  };
  out.reserve(bytes.size() / unit * 3);
  std::size_t i = 0;
  for (; i + unit <= bytes.size(); i += unit) {
    report.Item(i, bytes.size());
    char32_t c = unitAt(i);
    if (unit == 2 && c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate pair: a high one, then a low one.
      if (c > 0xDBFF || i + 2 * unit > bytes.size()) break;
      const char32_t low = unitAt(i + unit);
      if (low < 0xDC00 || low > 0xDFFF) break;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += unit;
    } else if (unit == 4 && (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
      break;
    }
    AppendUtf8(c, out);
  }
  if (i == bytes.size()) return std::nullopt;
  return "the bytes at line " + std::to_string(LineAt(out, out.size())) + " are not valid " +
         EncodingName(encoding);
}

// The reason for refusing the first character of a text that no XML document may hold raw:
// bytes that are not UTF-8 (a surrogate written in UTF-8 included), a control character other
// than tab, line feed and carriage return, U+FFFE and U+FFFF. fromFile: the text is the file's
// own bytes, not decoded from another encoding.
std::optional<std::string> CheckCharacters(std::string_view text, bool fromFile, Reporter& report) {
  // The bytes that need a closer look: all but printable ASCII, tab, line feed and return.
  static constexpr auto kLook = [] {
    std::array<bool, 256> look{};
    for (int c = 0; c < 256; ++c) look[c] = c < 0x20 || c >= 0x80;
    look['\t'] = look['\n'] = look['\r'] = false;
    return look;
  }();
  for (std::size_t at = 0; at < text.size();) {
    while (at < text.size() && !kLook[static_cast<unsigned char>(text[at])]) {
      report.Item(at, text.size());
      ++at;
    }
    if (at == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // A control character alone, or a run of bytes from 0x80 up: no UTF-8 sequence holds a
    // byte below 0x80, so a run ends where its characters do.
    std::size_t end = at + 1;
    if (c >= 0x80) {
      while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
    }
    const std::optional<Unstorable> bad = FirstUnstorable(text.substr(at, end - at));
    if (!bad) {
      at = end;
      continue;
    }
    const std::size_t where = at + bad->At;
    const long line = LineAt(text, where);
    // A surrogate is a character of its own in UTF-16 only: UTF-8 has no bytes for it.
    const bool surrogate = text[where] == '\xED';
    if (bad->Code.starts_with("byte") || surrogate) {
      return "the bytes at line " + std::to_string(line) + " are not valid UTF-8";
    }
    if (fromFile && bad->Code == "U+0000") return NotWellFormed(line, "a NUL byte");
    return NotWellFormed(line, "the character " + bad->Code);
  }
  return std::nullopt;
}

// ---- references ----

// A fault of a text, at a place in it.
struct TextFault {
  std::size_t At = 0;
  std::string What;
};

// A character that may stand in an entity's name (those beyond ASCII all taken as such).
bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// The text with its references expanded, appended to out; or what is wrong with it. XML
// defines five entities, and a character reference must name a character a document may hold.
std::optional<TextFault> Expand(std::string_view text, std::string& out) {
  constexpr std::pair<std::string_view, char> kEntities[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::size_t from = 0;
  for (;;) {
    const std::size_t amp = text.find('&', from);
    if (amp == std::string_view::npos) {
      out.append(text.substr(from));
      return std::nullopt;
    }
    out.append(text.substr(from, amp - from));
    std::size_t i = amp + 1;
    if (i < text.size() && text[i] == '#') {
      const bool hex = i + 1 < text.size() && text[i + 1] == 'x';
      i += hex ? 2 : 1;
      const std::size_t digits = i;
      char32_t code = 0;
      for (; i < text.size(); ++i) {
        const char d = text[i];
        unsigned v;
        if (d >= '0' && d <= '9') {
          v = d - '0';
        } else if (hex && d >= 'a' && d <= 'f') {
          v = d - 'a' + 10;
        } else if (hex && d >= 'A' && d <= 'F') {
          v = d - 'A' + 10;
        } else {
          break;
        }
        code = std::min<char32_t>(code * (hex ? 16 : 10) + v, 0x110000);
      }
      if (i == digits || i == text.size() || text[i] != ';') {
        return TextFault{amp, "a broken character reference"};
      }
      if (code > 0x10FFFF) return TextFault{amp, "a character reference beyond U+10FFFF"};
      std::string character;
      AppendUtf8(code, character);
      if (const std::optional<Unstorable> bad = FirstUnstorable(character)) {
        return TextFault{amp, "a character reference to " + bad->Code};
      }
      out += character;
    } else {
      while (i < text.size() && NameCharacter(text[i])) ++i;
      if (i == amp + 1 || i == text.size() || text[i] != ';') {
        return TextFault{amp, "an '&' that starts no reference"};
      }
      const std::string_view name = text.substr(amp + 1, i - amp - 1);
      const auto known = std::find_if(std::begin(kEntities), std::end(kEntities),
                                      [&](const auto& e) { return e.first == name; });
      if (known == std::end(kEntities)) return TextFault{amp, "an undefined entity"};
      out += known->second;
    }
    from = i + 1;
  }
}

// ---- the parser's faults ----

// What pugixml's status means, and what it means when the file ends where the parser stopped.
struct StatusText {
  pugi::xml_parse_status Status;
  const char* Fault;
  const char* Cut;
};

constexpr const char* kCutElement = "the file ends in the middle of an element";

constexpr StatusText kStatusTexts[] = {
    {pugi::status_unrecognized_tag, "a '<' that starts no known markup", kCutElement},
    {pugi::status_bad_pi, "a broken XML declaration or processing instruction",
     "the file ends in the middle of a processing instruction"},
    {pugi::status_bad_comment, "a broken comment", "the file ends in the middle of a comment"},
    {pugi::status_bad_cdata, "a broken CDATA section",
     "the file ends in the middle of a CDATA section"},
    {pugi::status_bad_doctype, "a broken document type declaration",
     "the file ends in the middle of a document type declaration"},
    {pugi::status_bad_pcdata, "broken text", kCutElement},
    {pugi::status_bad_start_element, "a broken start tag", kCutElement},
    {pugi::status_bad_attribute, "a broken attribute", kCutElement},
    {pugi::status_bad_end_element, "a broken end tag", kCutElement},
    {pugi::status_end_element_mismatch, "an end tag that does not match its start tag",
     kCutElement},
};

// The reason for refusing a text that pugixml did not parse.
std::string ParseFault(const pugi::xml_parse_result& r, std::string_view text) {
  if (r.status == pugi::status_out_of_memory) throw std::bad_alloc();
  if (r.status == pugi::status_no_document_element) {
    const bool blank =
        text.substr(text.starts_with("\xEF\xBB\xBF") ? 3 : 0).find_first_not_of(" \t\r\n") ==
        std::string_view::npos;
    return blank ? "the file is empty" : "not well-formed XML (the file holds no element)";
  }
  const std::size_t at =
      std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(r.offset, 0)), text.size());
  // The parser stops a character or a name before the end of a text that ends too soon: where
  // no markup follows but for a last '<' or '>', the text ended in the middle of something.
  const std::string_view rest = text.substr(at);
  const bool cut =
      rest.empty() || rest.substr(0, rest.size() - 1).find_first_of("<>") == std::string_view::npos;
  const auto known = std::find_if(std::begin(kStatusTexts), std::end(kStatusTexts),
                                  [&](const StatusText& s) { return s.Status == r.status; });
  const char* what = known == std::end(kStatusTexts) ? "a fault the XML parser could not name"
                     : cut                           ? known->Cut
                                                     : known->Fault;
  return NotWellFormed(LineAt(text, at), what);
}

// ---- the check: the whole document, before the web takes anything ----

struct NodeRecord {
  std::string_view Key;
  float X = 0;
  float Y = 0;
  float Length = 0;
};

struct LinkRecord {
  std::string_view From;
  std::string_view To;
};

// What a file holds once it has passed the check. The texts point into the parsed text or into
// Expanded, which must outlive them.
struct Contents {
  float Height = 0;
  float Width = 0;
  std::vector<NodeRecord> Nodes;
  std::vector<LinkRecord> Links;
  std::deque<std::string> Expanded;  // the texts that held references or several pieces
};

// The part of the check that the walk for references takes, in a file that holds any.
constexpr double kReferencesShare = 0.4;

class Checker {
 public:
  // text: the file's text as parsed, as UTF-8; buffer: the copy of it that pugixml parsed in
  // place, whose texts the document points into. report hears how far the check has come.
  Checker(std::string_view text, const char* buffer, Reporter& report)
      : text_(text), buffer_(buffer), report_(report) {}

  // The reason for refusing the file, or nullopt when c holds it all.
  std::optional<std::string> Check(const pugi::xml_document& doc, Contents& c) const;

 private:
  std::size_t OffsetOf(const char* p) const { return static_cast<std::size_t>(p - buffer_); }
  long LineOf(pugi::xml_node e) const { return LineAt(text_, OffsetOf(e.name())); }
  std::string AtLine(pugi::xml_node e) const { return " (line " + std::to_string(LineOf(e)) + ")"; }

  std::optional<std::string> CheckReferences(const char* value, std::string& scratch) const;
  std::optional<std::string> CheckAllReferences(const pugi::xml_document& doc) const;
  std::string_view Plain(const char* value, bool cdata, Contents& c) const;
  std::string_view TextOf(pugi::xml_node e, Contents& c) const;
  std::optional<std::string> Number(std::string_view text, const char* what, pugi::xml_node where,
                                    float& out) const;
  std::optional<std::string> CheckRoot(pugi::xml_node root, Contents& c) const;
  std::optional<std::string> CheckNode(pugi::xml_node e, Contents& c) const;
  std::optional<std::string> CheckLink(pugi::xml_node e, Contents& c) const;
  // Tells the reporter that the check has come to element e, in a walk that covers the part
  // [from, from + share) of the check.
  void ReportAt(pugi::xml_node e, double from, double share) const {
    report_.At(from +
               share * static_cast<double>(OffsetOf(e.name())) / static_cast<double>(text_.size()));
  }

  std::string_view text_;
  const char* buffer_;
  Reporter& report_;
};

// The reason for refusing a text of the document because of its references, or nullopt.
std::optional<std::string> Checker::CheckReferences(const char* value, std::string& scratch) const {
  if (!std::strchr(value, '&')) return std::nullopt;
  const std::string_view text(value);
  scratch.clear();
  const std::optional<TextFault> fault = Expand(text, scratch);
  if (!fault) return std::nullopt;
  // The parser ended the text's lines with one LF each.
  const long line =
      LineAt(text_, OffsetOf(value)) + std::count(text.begin(), text.begin() + fault->At, '\n');
  return NotWellFormed(line, fault->What);
}

// Every text of the document that references may stand in: elements' texts and attributes.
std::optional<std::string> Checker::CheckAllReferences(const pugi::xml_document& doc) const {
  std::string scratch;
  // In document order, without recursion, so that deep nesting can't exhaust the stack.
  for (pugi::xml_node n = doc.first_child(); n;) {
    if (n.type() == pugi::node_element) {
      ReportAt(n, 0, kReferencesShare);
      if (auto bad = CheckReferences(n.value(), scratch)) return bad;
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        if (auto bad = CheckReferences(a.value(), scratch)) return bad;
      }
    } else if (n.type() == pugi::node_pcdata) {
      if (auto bad = CheckReferences(n.value(), scratch)) return bad;
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    if (n) n = n.next_sibling();
  }
  return std::nullopt;
}

// A piece of text as it reads: CDATA as it stands, other text with its references expanded.
std::string_view Checker::Plain(const char* value, bool cdata, Contents& c) const {
  if (cdata || !std::strchr(value, '&')) return value;
  std::string& expanded = c.Expanded.emplace_back();
  [[maybe_unused]] const std::optional<TextFault> fault = Expand(value, expanded);
  assert(!fault && "every reference was checked");
  return expanded;
}

// The text of an element: all the character data inside it, in document order. An element's
// value is the text that opens it, ahead of its children.
std::string_view Checker::TextOf(pugi::xml_node e, Contents& c) const {
  const pugi::xml_node first = e.first_child();
  if (!first) return Plain(e.value(), false, c);
  const bool plain = first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata;
  if (plain && !first.next_sibling() && !*e.value()) {
    return Plain(first.value(), first.type() == pugi::node_cdata, c);
  }
  std::string joined(Plain(e.value(), false, c));
  for (pugi::xml_node n = first; n && n != e;) {
    const pugi::xml_node_type type = n.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element) {
      joined += Plain(n.value(), type == pugi::node_cdata, c);
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != e && !n.next_sibling()) n = n.parent();
    if (n != e) n = n.next_sibling();
  }
  return c.Expanded.emplace_back(std::move(joined));
}

std::optional<std::string> Checker::Number(std::string_view text, const char* what,
                                           pugi::xml_node where, float& out) const {
  const std::optional<float> v = ParseNumber(text);
  if (!v) return std::string(what) + " is not a finite number" + AtLine(where);
  out = *v;
  return std::nullopt;
}

// The root element's name and its first two attributes, which give the window's size.
std::optional<std::string> Checker::CheckRoot(pugi::xml_node root, Contents& c) const {
  if (std::strcmp(root.name(), "Web") != 0) return "the root element is not Web" + AtLine(root);
  const pugi::xml_attribute first = root.first_attribute();
  const pugi::xml_attribute second = first.next_attribute();
  if (!second) return "the Web element does not carry two attributes" + AtLine(root);
  if (auto bad =
          Number(Plain(first.value(), false, c), "the Height of the Web element", root, c.Height)) {
    return bad;
  }
  return Number(Plain(second.value(), false, c), "the Width of the Web element", root, c.Width);
}

// The first `count` element children of e, by position; false when e has fewer.
bool ElementChildren(pugi::xml_node e, pugi::xml_node* kids, int count) {
  int found = 0;
  for (pugi::xml_node k = e.first_child(); k && found < count; k = k.next_sibling()) {
    if (k.type() == pugi::node_element) kids[found++] = k;
  }
  return found == count;
}

std::optional<std::string> Checker::CheckNode(pugi::xml_node e, Contents& c) const {
  pugi::xml_node kids[4];
  if (!ElementChildren(e, kids, 4)) {
    return "a Node element has fewer than four child elements" + AtLine(e);
  }
  NodeRecord n;
  n.Key = TextOf(kids[0], c);
  if (auto bad = Number(TextOf(kids[1], c), "the X of a Node", kids[1], n.X)) return bad;
  if (auto bad = Number(TextOf(kids[2], c), "the Y of a Node", kids[2], n.Y)) return bad;
  if (auto bad = Number(TextOf(kids[3], c), "the Length of a Node", kids[3], n.Length)) {
    return bad;
  }
  c.Nodes.push_back(n);
  return std::nullopt;
}

std::optional<std::string> Checker::CheckLink(pugi::xml_node e, Contents& c) const {
  pugi::xml_node kids[2];
  if (!ElementChildren(e, kids, 2)) {
    return "a Link element has fewer than two child elements" + AtLine(e);
  }
  c.Links.push_back({TextOf(kids[0], c), TextOf(kids[1], c)});
  return std::nullopt;
}

std::optional<std::string> Checker::Check(const pugi::xml_document& doc, Contents& c) const {
  pugi::xml_node root;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      return "document type declarations are not accepted (line " +
             std::to_string(LineAt(text_, OffsetOf(n.value()))) + ")";
    }
    if (n.type() != pugi::node_element) continue;
    if (root) return NotWellFormed(LineOf(n), "a second root element");
    root = n;
  }
  // The parser refuses a document without an element, so root is there. References start
  // with '&'; most files hold none.
  const bool references = text_.find('&') != std::string_view::npos;
  if (references) {
    if (auto bad = CheckAllReferences(doc)) return bad;
  }
  if (auto bad = CheckRoot(root, c)) return bad;
  const double from = references ? kReferencesShare : 0;
  for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    ReportAt(e, from, 1 - from);
    if (std::strcmp(e.name(), "Node") == 0) {
      if (auto bad = CheckNode(e, c)) return bad;
    } else if (std::strcmp(e.name(), "Link") == 0) {
      if (auto bad = CheckLink(e, c)) return bad;
    }
  }
  return std::nullopt;
}

// ---- filling the web ----

// Files the entries of a checked file through the editor in file order: every node, then every
// link, and collects the entries it leaves out.
class Filler {
 public:
  Filler(Editor& ed, std::vector<SkippedEntry>& skipped)
      : ed_(ed), web_(ed.web()), skipped_(skipped) {}

  // The nodes through InsertNode; NodeCounter raised to the largest numeric key taken.
  void AddNodes(const std::vector<NodeRecord>& records, Reporter& report) {
    // Raising NodeCounter key by key, to the rounded key whenever a key passes it, ends where
    // raising it once for the highest key ends, since rounding keeps the order of keys.
    double highest = web_.NodeCounter;
    for (std::size_t i = 0; i < records.size(); ++i) {
      report.At(static_cast<double>(i) / static_cast<double>(records.size()));
      const NodeRecord& r = records[i];
      std::string key(r.Key);
      if (std::optional<Refusal> no = ed_.InsertNode(r.X, r.Y, key, r.Length)) {
        skipped_.push_back({SkippedEntry::Kind::Node, std::move(key), std::move(*no)});
        continue;
      }
      if (const std::optional<double> v = NumericTextValue(key); v && *v > highest) highest = *v;
    }
    if (highest > web_.NodeCounter) {
      web_.NodeCounter = ToInt16(highest).value_or(kMaxNodeCounter);
    }
    // The web was empty: its nodes are those taken, in file order.
    nodes_.reserve(web_.NodeTable.Count());
    places_.reserve(web_.NodeTable.Count());
    web_.NodeTable.ForEach([&](const NodePtr& n) {
      places_.emplace(n->Key, static_cast<int>(nodes_.size()));
      nodes_.push_back(n);
    });
  }

  // The links through AddLink, one by one in file order, each with its From node's length.
  // First the web's Order takes the nodes in a depth-first order of all the file's links,
  // which the links that close no loop follow but for a few, so that AddLink's loop test
  // costs little for them.
  void AddLinks(const std::vector<LinkRecord>& records, Reporter& report) {
    std::vector<Ends> ends;
    ends.reserve(records.size());
    for (const LinkRecord& r : records) ends.push_back({PlaceOf(r.From), PlaceOf(r.To)});
    web_.Order.Arrange(DepthFirstOrder(ends));
    for (std::size_t i = 0; i < ends.size(); ++i) {
      report.At(static_cast<double>(i) / static_cast<double>(ends.size()));
      const auto [a, b] = ends[i];
      const LinkResult r = a < 0 || b < 0
                               ? LinkResult::MissingNode
                               : ed_.AddLink(nodes_[a], nodes_[b], LinkLengthOf(nodes_[a]->Length));
      if (r != LinkResult::Added) Skip(records[i], ends[i], r);
    }
  }

 private:
  struct Ends {
    int From;  // places in nodes_; -1 for a key that is not in the web
    int To;
  };

  int PlaceOf(std::string_view key) const {
    const auto at = places_.find(key);
    return at == places_.end() ? -1 : at->second;
  }

  // The nodes in reverse postorder of a depth-first walk along the links, from the nodes in
  // file order: every link goes forward in it (from an earlier node to a later one) but those
  // that close a loop.
  std::vector<Node*> DepthFirstOrder(const std::vector<Ends>& ends) const {
    // The links grouped by their From node.
    const std::size_t count = nodes_.size();
    std::vector<int> first(count + 1, 0), to;
    to.reserve(ends.size());
    for (const Ends& e : ends) {
      if (e.From >= 0 && e.To >= 0) ++first[e.From + 1];
    }
    for (std::size_t i = 0; i < count; ++i) first[i + 1] += first[i];
    to.resize(static_cast<std::size_t>(first[count]));
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (const Ends& e : ends) {
      if (e.From >= 0 && e.To >= 0) to[fill[e.From]++] = e.To;
    }
    // Without recursion: a path of 32767 nodes must not exhaust the stack.
    std::vector<Node*> order(count);
    std::vector<int> next(first.begin(), first.end() - 1);  // each node's next link to follow
    std::vector<char> entered(count, 0);
    std::vector<int> path;
    std::size_t place = count;
    for (std::size_t root = 0; root < count; ++root) {
      if (entered[root]) continue;
      entered[root] = 1;
      path.push_back(static_cast<int>(root));
      while (!path.empty()) {
        const int n = path.back();
        if (next[n] < first[n + 1]) {
          const int m = to[next[n]++];
          if (!entered[m]) {
            entered[m] = 1;
            path.push_back(m);
          }
        } else {
          order[--place] = nodes_[n].get();  // finished: ahead of everything it reaches
          path.pop_back();
        }
      }
    }
    return order;
  }

  void Skip(const LinkRecord& record, Ends ends, LinkResult result) {
    std::string keys = std::string(record.From) + "-" + std::string(record.To);
    if (result == LinkResult::MissingNode) {
      skipped_.push_back({SkippedEntry::Kind::Link,
                          std::move(keys),
                          {"The Link ' " + ShownKey(record.From) + "-" + ShownKey(record.To) +
                               " ' names a node that is not in the file",
                           ""}});
    } else {
      skipped_.push_back({SkippedEntry::Kind::Link, std::move(keys),
                          *LinkRefusal(result, *nodes_[ends.From], *nodes_[ends.To])});
    }
  }

  Editor& ed_;
  Web& web_;
  std::vector<SkippedEntry>& skipped_;
  std::vector<NodePtr> nodes_;                        // the nodes taken, in file order
  std::unordered_map<std::string_view, int> places_;  // their keys, to their places in nodes_
};

// ---- reading ----

ReadOutcome Refused(const std::string& name, const std::string& reason) {
  ReadOutcome out;
  out.Reason = "Cannot read " + name + ": " + reason;
  return out;
}

// Reads the whole file into bytes; the reason when it can't.
std::optional<std::string> ReadBytes(const std::string& path, std::string& bytes,
                                     Reporter& report) {
  // Without blocking: opening a named pipe would otherwise wait for a writer for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  // Only a file has an end: a pipe, a socket or a device may be read for ever.
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : kNotAFile;
  if (static_cast<std::uintmax_t>(st.st_size) > kMostBytes) return kTooLarge;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    report.At(static_cast<double>(bytes.size()) /
              static_cast<double>(std::max<off_t>(st.st_size, 1)));
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return std::nullopt;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::strerror(errno);
    }
    // The file may have grown since it was measured.
    if (bytes.size() + static_cast<std::size_t>(n) > kMostBytes) return kTooLarge;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
}

ReadOutcome Read(std::string_view bytes, const std::string& name, Editor& ed, Reporter& report) {
  if (bytes.size() > kMostBytes) return Refused(name, kTooLarge);
  report.Phase(kDecodeEnd);
  const pugi::xml_encoding encoding = EncodingOf(bytes);
  std::string decoded;
  std::string_view text = bytes;
  if (encoding != pugi::encoding_utf8) {
    if (auto bad = DecodeToUtf8(bytes, encoding, decoded, report)) return Refused(name, *bad);
    text = decoded;
  }
  report.Phase(kCharactersEnd);
  if (auto bad = CheckCharacters(text, encoding == pugi::encoding_utf8, report)) {
    return Refused(name, *bad);
  }
  report.Phase(kParseEnd);
  // pugixml parses a copy in place, so that the text stays as it was for counting lines.
  std::string buffer(text);
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(buffer.data(), buffer.size(), kParseFlags, pugi::encoding_utf8);
  if (!parsed) return Refused(name, ParseFault(parsed, text));
  report.Phase(kCheckEnd);
  Contents contents;
  if (auto bad = Checker(text, buffer.data(), report).Check(doc, contents)) {
    return Refused(name, *bad);
  }

  ReadOutcome out;
  out.Ok = true;
  out.Height = contents.Height;
  out.Width = contents.Width;
  Filler filler(ed, out.Skipped);
  report.Phase(kNodesEnd);
  filler.AddNodes(contents.Nodes, report);
  report.Phase(kLinksEnd);
  filler.AddLinks(contents.Links, report);
  report.At(1);
  return out;
}

// Runs a reading; when memory runs out or progress asks to stop, whatever it filed goes: the
// file is refused, or the reading cancelled.
template <typename Name, typename F>
ReadOutcome Guarded(Editor& ed, Name name, F read) {
  Web& web = ed.web();
  assert(web.NodeTable.Count() == 0 && web.LinkTable.Count() == 0);
  const auto empty = [&] {
    web.Clear();
    web.NodeCounter = 0;
  };
  try {
    return read();
  } catch (const std::bad_alloc&) {
    empty();
    return Refused(name(), kNoMemory);
  } catch (const Cancelled&) {
    empty();
    ReadOutcome out;
    out.Cancelled = true;
    return out;
  }
}

}  // namespace

ReadOutcome ReadWebBytes(std::string_view bytes, const std::string& name, Editor& ed,
                         const Progress& progress) {
  return Guarded(
      ed, [&] { return name; },
      [&] {
        Reporter report(progress, kReadEnd);
        return Read(bytes, name, ed, report);
      });
}

ReadOutcome ReadWeb(const std::string& path, Editor& ed, const Progress& progress) {
  const auto name = [&] { return FileNameOf(path); };
  return Guarded(ed, name, [&] {
    Reporter report(progress, 0);
    report.Phase(kReadEnd);
    std::string bytes;
    if (auto bad = ReadBytes(path, bytes, report)) return Refused(name(), *bad);
    return Read(bytes, name(), ed, report);
  });
}

}  // namespace tarnel
