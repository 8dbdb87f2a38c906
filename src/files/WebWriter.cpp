#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "files/WebFile.h"
#include "files/XmlWrite.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;

// A number as FormatNumber writes it. A whole number below 1e7 in magnitude (grid positions,
// most lengths) comes out as its digits ("-0" as "0"), which is quicker to write as an integer.
void AddNumber(pugi::xml_node parent, const char* name, float v) {
  if (v == std::trunc(v) && std::fabs(v) < 1e7f) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int32_t>(v));
    AddText(parent, name, std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
  } else {
    AddText(parent, name, FormatNumber(v));
  }
}

void AddAttribute(pugi::xml_node e, const char* name, float v) {
  if (!e.append_attribute(name).set_value(FormatNumber(v).c_str())) throw std::bad_alloc();
}

// Why the web can't be written as a file that reads back whole: a task key that no task may
// have. "St" and "Fn" are not written.
std::optional<std::string> StoreRefusal(const Web& web) {
  std::optional<std::string> refusal;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (refusal || IsReservedKey(n->Key)) return;
    refusal = KeyReason(n->Key);
  });
  return refusal;
}

}  // namespace

std::string WriteWebDocument(const Web& web, float Height, float Width) {
  pugi::xml_document doc;
  pugi::xml_node root = Checked(doc.append_child("Web"));
  AddAttribute(root, "Height", Height);
  AddAttribute(root, "Width", Width);
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (IsReservedKey(n->Key)) return;  // "St" and "Fn" are rebuilt after reading
    pugi::xml_node e = Checked(root.append_child("Node"));
    AddText(e, "Key", n->Key);
    AddNumber(e, "X", n->X);
    AddNumber(e, "Y", n->Y);
    AddNumber(e, "Length", n->Length);
  });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (l->Nd1->Key == kStartKey || l->Nd2->Key == kFinishKey) return;  // so are their links
    pugi::xml_node e = Checked(root.append_child("Link"));
    AddText(e, "Nd1", l->Nd1->Key);
    AddText(e, "Nd2", l->Nd2->Key);
  });
  std::string out;
  // Room for the entries as they usually come, so that the text is not copied as it grows.
  out.reserve(64 + 80 * web.NodeTable.Count() + 40 * web.LinkTable.Count());
  DocumentWriter writer(out);
  doc.save(writer, "", kFormat, pugi::encoding_utf8);
  return out;
}

SaveResult WriteWeb(const Web& web, float Height, float Width, const std::string& path) {
  try {
    if (std::optional<std::string> bad = StoreRefusal(web)) {
      return SaveResult::Failed(path, *bad);
    }
    return SaveWebFile(path, WriteWebDocument(web, Height, Width));
  } catch (const std::bad_alloc&) {
    return SaveResult::Failed(path, "not enough memory");
  }
}

}  // namespace tarnel
