#include "files/ReadText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "model/Text.h"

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

constexpr const char* kNotAFile = "Not a regular file";

}  // namespace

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

namespace {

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

}  // namespace

// Reads the whole file into bytes; the reason when it can't.
std::optional<std::string> ReadFileBytes(const std::string& path, std::string& bytes,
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
  if (static_cast<std::uintmax_t>(st.st_size) > kMostReadBytes) return kTooLargeReason;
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
    if (bytes.size() + static_cast<std::size_t>(n) > kMostReadBytes) return kTooLargeReason;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
}

// ---- XML documents ----

std::optional<std::string> XmlText::Load(std::string_view bytes, Reporter& report,
                                         const Phases& phases) {
  report.Phase(phases.Decode);
  const pugi::xml_encoding encoding = EncodingOf(bytes);
  text_ = bytes;
  if (encoding != pugi::encoding_utf8) {
    if (auto bad = DecodeToUtf8(bytes, encoding, decoded_, report)) return bad;
    text_ = decoded_;
  }
  report.Phase(phases.Characters);
  if (auto bad = CheckCharacters(text_, encoding == pugi::encoding_utf8, report)) return bad;
  report.Phase(phases.Parse);
  // pugixml parses a copy in place, so that the text stays as it was for counting lines.
  buffer_.assign(text_);
  const pugi::xml_parse_result parsed =
      doc_.load_buffer_inplace(buffer_.data(), buffer_.size(), kParseFlags, pugi::encoding_utf8);
  if (!parsed) return ParseFault(parsed, text_);
  return std::nullopt;
}

std::optional<std::string> XmlText::CheckDocument(Reporter& report, double share) {
  for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      return "document type declarations are not accepted (line " +
             std::to_string(LineAt(text_, OffsetOf(n.value()))) + ")";
    }
    if (n.type() != pugi::node_element) continue;
    if (root_) return NotWellFormed(LineOf(n), "a second root element");
    root_ = n;
  }
  // The parser refuses a document without an element, so root_ is there. References start
  // with '&'; most files hold none.
  references_ = text_.find('&') != std::string_view::npos;
  if (!references_) return std::nullopt;
  std::string scratch;
  // In document order, without recursion, so that deep nesting can't exhaust the stack.
  for (pugi::xml_node n = doc_.first_child(); n;) {
    if (n.type() == pugi::node_element) {
      report.At(share * PartAt(n));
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

// The reason for refusing a text of the document because of its references, or nullopt.
std::optional<std::string> XmlText::CheckReferences(const char* value,
                                                    std::string& scratch) const {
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

std::string_view XmlText::Plain(const char* value, bool cdata) {
  if (cdata || !std::strchr(value, '&')) return value;
  std::string& expanded = expanded_.emplace_back();
  [[maybe_unused]] const std::optional<TextFault> fault = Expand(value, expanded);
  assert(!fault && "every reference was checked");
  return expanded;
}

// An element's value is the text that opens it, ahead of its children.
std::string_view XmlText::TextOf(pugi::xml_node e) {
  const pugi::xml_node first = e.first_child();
  if (!first) return Plain(e.value(), false);
  const bool plain = first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata;
  if (plain && !first.next_sibling() && !*e.value()) {
    return Plain(first.value(), first.type() == pugi::node_cdata);
  }
  std::string joined(Plain(e.value(), false));
  for (pugi::xml_node n = first; n && n != e;) {
    const pugi::xml_node_type type = n.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element) {
      joined += Plain(n.value(), type == pugi::node_cdata);
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != e && !n.next_sibling()) n = n.parent();
    if (n != e) n = n.next_sibling();
  }
  return expanded_.emplace_back(std::move(joined));
}

long XmlText::LineOf(pugi::xml_node e) const {
  return LineAt(text_, OffsetOf(e.name()));
}

std::string XmlText::AtLine(pugi::xml_node e) const {
  return " (line " + std::to_string(LineOf(e)) + ")";
}

double XmlText::PartAt(pugi::xml_node e) const {
  return static_cast<double>(OffsetOf(e.name())) /
         static_cast<double>(std::max<std::size_t>(text_.size(), 1));
}

bool ElementChildren(pugi::xml_node e, pugi::xml_node* kids, int count) {
  int found = 0;
  for (pugi::xml_node k = e.first_child(); k && found < count; k = k.next_sibling()) {
    if (k.type() == pugi::node_element) kids[found++] = k;
  }
  return found == count;
}

// ---- the order for the loop test ----

std::vector<Node*> DepthFirstOrder(const std::vector<NodePtr>& nodes,
                                   const std::vector<std::pair<int, int>>& ends) {
  // The links grouped by their From node.
  const std::size_t count = nodes.size();
  std::vector<int> first(count + 1, 0), to;
  to.reserve(ends.size());
  for (const auto& [from, into] : ends) {
    if (from >= 0 && into >= 0) ++first[from + 1];
  }
  for (std::size_t i = 0; i < count; ++i) first[i + 1] += first[i];
  to.resize(static_cast<std::size_t>(first[count]));
  std::vector<int> fill(first.begin(), first.end() - 1);
  for (const auto& [from, into] : ends) {
    if (from >= 0 && into >= 0) to[fill[from]++] = into;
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
        order[--place] = nodes[n].get();  // finished: ahead of everything it reaches
        path.pop_back();
      }
    }
  }
  return order;
}

}  // namespace tarnel
