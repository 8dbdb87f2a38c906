#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/StringWriter.h"
#include "files/WebFile.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;

// Entries are built and printed this many at a time, in elements that are used again for the
// next ones: the tree of a whole large web would take tens of megabytes of fresh memory, while a
// batch stays in the cache. Printed one after another in raw format, the entries give the same
// text as the whole tree saved at once.
constexpr std::size_t kBatch = 256;

// FormatNumber, with a short cut for whole numbers below 1e7 in magnitude (grid positions, most
// lengths), which the number rule writes as plain digits ("-0" as "0").
void SetNumber(pugi::xml_node text, float v) {
  if (v == std::trunc(v) && std::fabs(v) < 1e7f) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int32_t>(v));
    text.set_value(buf, static_cast<std::size_t>(res.ptr - buf));
    return;
  }
  const std::string s = FormatNumber(v);
  text.set_value(s.data(), s.size());
}

void SetText(pugi::xml_node text, const std::string& s) {
  text.set_value(s.data(), s.size());
}

// An element with child elements that each hold one text, kept for filling again.
template <std::size_t N>
struct Entry {
  pugi::xml_node element;
  pugi::xml_node texts[N];
};

template <std::size_t N>
Entry<N> MakeEntry(pugi::xml_node holder, const char* name, const char* const (&children)[N]) {
  Entry<N> e;
  e.element = holder.append_child(name);
  for (std::size_t i = 0; i < N; ++i) {
    e.texts[i] = e.element.append_child(children[i]).append_child(pugi::node_pcdata);
  }
  return e;
}

constexpr const char* kNodeChildren[] = {"Key", "X", "Y", "Length"};
constexpr const char* kLinkChildren[] = {"Nd1", "Nd2"};

class DocumentWriter {
 public:
  DocumentWriter(float Height, float Width, std::string& out) : out_(out), writer_(out) {
    root_ = doc_.append_child("Web");
    root_.append_attribute("Height").set_value(FormatNumber(Height).c_str());
    root_.append_attribute("Width").set_value(FormatNumber(Width).c_str());
    holder_ = parts_.append_child("Web");
  }

  void Nodes(const std::vector<const Node*>& batch) {
    for (const Node* n : batch) __builtin_prefetch(n);
    while (nodes_.size() < batch.size())
      nodes_.push_back(MakeEntry(holder_, "Node", kNodeChildren));
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const Node& n = *batch[i];
      const Entry<4>& e = nodes_[i];
      SetText(e.texts[0], n.Key);
      SetNumber(e.texts[1], n.X);
      SetNumber(e.texts[2], n.Y);
      SetNumber(e.texts[3], n.Length);
    }
    Print(nodes_, batch.size());
  }

  void Links(const std::vector<const Link*>& batch) {
    // The nodes of a batch of links lie all over the web: their reads are started together.
    for (const Link* l : batch) {
      __builtin_prefetch(l->Nd1.get());
      __builtin_prefetch(l->Nd2.get());
    }
    while (links_.size() < batch.size())
      links_.push_back(MakeEntry(holder_, "Link", kLinkChildren));
    std::size_t kept = 0;
    for (const Link* l : batch) {
      if (l->Nd1->Key == kStartKey || l->Nd2->Key == kFinishKey) continue;  // not stored
      SetText(links_[kept].texts[0], l->Nd1->Key);
      SetText(links_[kept].texts[1], l->Nd2->Key);
      ++kept;
    }
    Print(links_, kept);
  }

  // The Web element's end, or the whole element when it holds no entry.
  void Finish() {
    if (!started_) {
      doc_.save(writer_, "", kFormat, pugi::encoding_utf8);
      return;
    }
    out_.append(end_);
  }

 private:
  // The Web element's start tag, as the document prints it around its entries.
  void Start() {
    started_ = true;
    pugi::xml_node empty = root_.append_child(pugi::node_pcdata);
    std::string whole;
    StringWriter w(whole);
    doc_.save(w, "", kFormat, pugi::encoding_utf8);
    root_.remove_child(empty);
    // whole is the start tag, no text, and the end tag "</Web>".
    const std::size_t endTag = whole.rfind("</");
    out_.append(whole, 0, endTag);
    end_ = whole.substr(endTag);
  }

  template <typename E>
  void Print(const std::vector<E>& entries, std::size_t count) {
    if (count == 0) return;
    if (!started_) Start();
    for (std::size_t i = 0; i < count; ++i) {
      entries[i].element.print(writer_, "", kFormat, pugi::encoding_utf8);
    }
  }

  std::string& out_;
  StringWriter writer_;
  pugi::xml_document doc_;  // the Web element and its attributes
  pugi::xml_node root_;
  pugi::xml_document parts_;  // the entries of one batch, under a holder
  pugi::xml_node holder_;
  std::vector<Entry<4>> nodes_;
  std::vector<Entry<2>> links_;
  bool started_ = false;
  std::string end_;
};

}  // namespace

std::string WriteWebDocument(const Web& web, float Height, float Width) {
  std::string out;
  // Room for a typical entry, so that the text grows without copying itself over and over.
  out.reserve(64 + 96 * web.NodeTable.Count() + 48 * web.LinkTable.Count());
  DocumentWriter doc(Height, Width, out);

  std::vector<const Node*> nodes;
  nodes.reserve(kBatch);
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (IsReservedKey(n->Key)) return;
    nodes.push_back(n.get());
    if (nodes.size() == kBatch) {
      doc.Nodes(nodes);
      nodes.clear();
    }
  });
  doc.Nodes(nodes);

  std::vector<const Link*> links;
  links.reserve(kBatch);
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    links.push_back(l.get());
    if (links.size() == kBatch) {
      doc.Links(links);
      links.clear();
    }
  });
  doc.Links(links);

  doc.Finish();
  return out;
}

SaveResult WriteWeb(const Web& web, float Height, float Width, const std::string& path) {
  return SaveWebFile(path, WriteWebDocument(web, Height, Width));
}

}  // namespace tarnel
