// Stand-ins while the reader and the writer are rewritten; replaced by WebReader.cpp and
// WebWriter.cpp.
#include <pugixml.hpp>

#include "files/StringWriter.h"
#include "files/WebFile.h"
#include "model/Numbers.h"

namespace tarnel {

// Height then Width, and Key, X, Y, Length within a Node, go out in a fixed order because
// ReadWebBytes takes them by position, not by name.
std::string WriteWebDocument(const Web& web, float Height, float Width) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Web");
  root.append_attribute("Height").set_value(FormatNumber(Height).c_str());
  root.append_attribute("Width").set_value(FormatNumber(Width).c_str());
  web.NodeTable.ForEach([&](const NodePtr& n) {
    // Dummy nodes stay out of the file; Editor::AddDummyNodes makes them anew.
    if (IsReservedKey(n->Key)) return;
    pugi::xml_node e = root.append_child("Node");
    e.append_child("Key").text().set(n->Key.c_str());
    e.append_child("X").text().set(FormatNumber(n->X).c_str());
    e.append_child("Y").text().set(FormatNumber(n->Y).c_str());
    e.append_child("Length").text().set(FormatNumber(n->Length).c_str());
  });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    // AddDummyNodes also remakes these links, from the Initiator and Terminator flags.
    if (l->Nd1->Key == kStartKey || l->Nd2->Key == kFinishKey) return;
    pugi::xml_node e = root.append_child("Link");
    e.append_child("Nd1").text().set(l->Nd1->Key.c_str());
    e.append_child("Nd2").text().set(l->Nd2->Key.c_str());
  });
  std::string out;
  StringWriter w(out);
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out;
}

SaveResult WriteWeb(const Web& web, float Height, float Width, const std::string& path) {
  return SaveWebFile(path, WriteWebDocument(web, Height, Width));
}

// "a/b.xml" gives "b.xml"; "a/" has nothing after its slash, so the whole path comes back.
std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return path;
  const std::string name = path.substr(slash + 1);
  return name.empty() ? path : name;
}

// Nodes go in before links, since AddLink needs both ends. Malformed XML returns before ed is
// touched, while a refused entry lands in Skipped and the reading goes on.
ReadOutcome ReadWebBytes(std::string_view bytes, const std::string& name, Editor& ed) {
  pugi::xml_document doc;
  ReadOutcome out;
  if (!doc.load_buffer(bytes.data(), bytes.size())) {
    out.Reason = "Cannot read " + name + ": not well-formed XML";
    return out;
  }
  pugi::xml_node root = doc.document_element();
  out.Height = root.first_attribute().as_float();
  out.Width = root.first_attribute().next_attribute().as_float();
  for (pugi::xml_node n : root.children("Node")) {
    // A missing child is an empty pugixml handle, which can still be asked for its sibling and
    // text, so a short Node needs no tests here; a number that does not parse becomes 0.
    pugi::xml_node k = n.first_child();
    const float x = ParseNumber(k.next_sibling().text().get()).value_or(0);
    const float y = ParseNumber(k.next_sibling().next_sibling().text().get()).value_or(0);
    const float len =
        ParseNumber(k.next_sibling().next_sibling().next_sibling().text().get()).value_or(0);
    // Of two Nodes with one key the first stays and the second is skipped.
    if (auto r = ed.InsertNode(x, y, k.text().get(), len)) {
      out.Skipped.push_back({SkippedEntry::Kind::Node, k.text().get(), *r});
    }
  }
  for (pugi::xml_node l : root.children("Link")) {
    const NodePtr a = ed.web().NodeTable.Item(l.first_child().text().get());
    const NodePtr b = ed.web().NodeTable.Item(l.first_child().next_sibling().text().get());
    if (!a || !b) continue;
    // The file holds no link length, so it comes from the From node, as in UpdateNode. Each link
    // is tested against those already added: after A to B, a link B to A is refused as Reverse.
    const LinkResult r = ed.AddLink(a, b, LinkLengthOf(a->Length));
    if (auto m = LinkRefusal(r, *a, *b)) out.Skipped.push_back({SkippedEntry::Kind::Link, "", *m});
  }
  out.Ok = true;
  return out;
}

ReadOutcome ReadWeb(const std::string& path, Editor& ed) {
  pugi::xml_document doc;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ReadOutcome out;
  if (!f) {
    out.Reason = "Cannot read " + FileNameOf(path) + ": No such file or directory";
    return out;
  }
  std::string bytes;
  char buf[65536];
  // A file of 150000 bytes arrives as 65536, 65536 and 18928; appending by count keeps zero bytes.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return ReadWebBytes(bytes, FileNameOf(path), ed);
}

}  // namespace tarnel
