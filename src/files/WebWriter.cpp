#include <pugixml.hpp>

#include "files/StringWriter.h"
#include "files/WebFile.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {
void AppendText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).text().set(text.data(), text.size());
}
}  // namespace

std::string WriteWebDocument(const Web& web, float Height, float Width) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Web");
  root.append_attribute("Height").set_value(FormatNumber(Height).c_str());
  root.append_attribute("Width").set_value(FormatNumber(Width).c_str());

  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (IsReservedKey(n->Key)) return;
    pugi::xml_node node = root.append_child("Node");
    AppendText(node, "Key", n->Key);
    AppendText(node, "X", FormatNumber(n->X));
    AppendText(node, "Y", FormatNumber(n->Y));
    AppendText(node, "Length", FormatNumber(n->Length));
  });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (l->Nd1->Key == kStartKey || l->Nd2->Key == kFinishKey) return;
    pugi::xml_node link = root.append_child("Link");
    AppendText(link, "Nd1", l->Nd1->Key);
    AppendText(link, "Nd2", l->Nd2->Key);
  });

  std::string out;
  // Room for a typical entry, so that the text grows without copying itself over and over.
  out.reserve(64 + 96 * web.NodeTable.Count() + 48 * web.LinkTable.Count());
  StringWriter writer(out);
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out;
}

SaveResult WriteWeb(const Web& web, float Height, float Width, const std::string& path) {
  return SaveWebFile(path, WriteWebDocument(web, Height, Width));
}

}  // namespace tarnel
