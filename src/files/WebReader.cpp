#include <pugixml.hpp>

#include <cassert>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/Paths.h"
#include "files/ReadText.h"
#include "files/WebFile.h"
#include "model/Numbers.h"
#include "model/Text.h"
#include "model/Web.h"

namespace tarnel {

namespace {

// ---- progress ----

// Where each phase of a reading ends, as a part of the whole, weighed by the time each takes
// on a large web (random32k: the characters and the parse about 4% each, the check 12%, the
// nodes 24%, the links half): after the bytes and the XML (XmlText::kReadingPhases), checking
// the document, filling the nodes, the links.
constexpr double kCheckEnd = 0.24;
constexpr double kNodesEnd = 0.48;
constexpr double kLinksEnd = 1.0;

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

// What a file holds once it has passed the check. The texts point into the document, which
// must outlive them.
struct Contents {
  float Height = 0;
  float Width = 0;
  std::vector<NodeRecord> Nodes;
  std::vector<LinkRecord> Links;
};

// The part of the check that the walk for references takes, in a file that holds any.
constexpr double kReferencesShare = 0.4;

class Checker {
 public:
  Checker(XmlText& xml, Reporter& report) : xml_(xml), report_(report) {}

  // The reason for refusing the file, or nullopt when c holds it all.
  std::optional<std::string> Check(Contents& c) const;

 private:
  std::optional<std::string> Number(std::string_view text, const char* what, pugi::xml_node where,
                                    float& out) const;
  std::optional<std::string> CheckRoot(pugi::xml_node root, Contents& c) const;
  std::optional<std::string> CheckNode(pugi::xml_node e, Contents& c) const;
  std::optional<std::string> CheckLink(pugi::xml_node e, Contents& c) const;

  XmlText& xml_;
  Reporter& report_;
};

std::optional<std::string> Checker::Number(std::string_view text, const char* what,
                                           pugi::xml_node where, float& out) const {
  const std::optional<float> v = ParseNumber(text);
  if (!v) return std::string(what) + " is not a finite number" + xml_.AtLine(where);
  out = *v;
  return std::nullopt;
}

// The root element's name and its first two attributes, which give the window's size.
std::optional<std::string> Checker::CheckRoot(pugi::xml_node root, Contents& c) const {
  if (std::strcmp(root.name(), "Web") != 0) {
    return "the root element is not Web" + xml_.AtLine(root);
  }
  const pugi::xml_attribute first = root.first_attribute();
  const pugi::xml_attribute second = first.next_attribute();
  if (!second) return "the Web element does not carry two attributes" + xml_.AtLine(root);
  if (auto bad = Number(xml_.ValueOf(first), "the Height of the Web element", root, c.Height)) {
    return bad;
  }
  return Number(xml_.ValueOf(second), "the Width of the Web element", root, c.Width);
}

std::optional<std::string> Checker::CheckNode(pugi::xml_node e, Contents& c) const {
  pugi::xml_node kids[4];
  if (!ElementChildren(e, kids, 4)) {
    return "a Node element has fewer than four child elements" + xml_.AtLine(e);
  }
  NodeRecord n;
  n.Key = xml_.TextOf(kids[0]);
  if (auto bad = Number(xml_.TextOf(kids[1]), "the X of a Node", kids[1], n.X)) return bad;
  if (auto bad = Number(xml_.TextOf(kids[2]), "the Y of a Node", kids[2], n.Y)) return bad;
  if (auto bad = Number(xml_.TextOf(kids[3]), "the Length of a Node", kids[3], n.Length)) {
    return bad;
  }
  c.Nodes.push_back(n);
  return std::nullopt;
}

std::optional<std::string> Checker::CheckLink(pugi::xml_node e, Contents& c) const {
  pugi::xml_node kids[2];
  if (!ElementChildren(e, kids, 2)) {
    return "a Link element has fewer than two child elements" + xml_.AtLine(e);
  }
  c.Links.push_back({xml_.TextOf(kids[0]), xml_.TextOf(kids[1])});
  return std::nullopt;
}

std::optional<std::string> Checker::Check(Contents& c) const {
  if (auto bad = xml_.CheckDocument(report_, kReferencesShare)) return bad;
  const pugi::xml_node root = xml_.Root();
  if (auto bad = CheckRoot(root, c)) return bad;
  const double from = xml_.CheckedShare(kReferencesShare);
  for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    report_.At(from + (1 - from) * xml_.PartAt(e));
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
    std::vector<std::pair<int, int>> ends;
    ends.reserve(records.size());
    for (const LinkRecord& r : records) ends.emplace_back(PlaceOf(r.From), PlaceOf(r.To));
    web_.Order.Arrange(DepthFirstOrder(nodes_, ends));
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
  int PlaceOf(std::string_view key) const {
    const auto at = places_.find(key);
    return at == places_.end() ? -1 : at->second;
  }

  void Skip(const LinkRecord& record, std::pair<int, int> ends, LinkResult result) {
    std::string keys = std::string(record.From) + "-" + std::string(record.To);
    if (result == LinkResult::MissingNode) {
      skipped_.push_back({SkippedEntry::Kind::Link,
                          std::move(keys),
                          {"The Link ' " + ShownKey(record.From) + "-" + ShownKey(record.To) +
                               " ' names a node that is not in the file",
                           ""}});
    } else {
      skipped_.push_back({SkippedEntry::Kind::Link, std::move(keys),
                          *LinkRefusal(result, *nodes_[ends.first], *nodes_[ends.second])});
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

ReadOutcome Read(std::string_view bytes, const std::string& name, Editor& ed, Reporter& report) {
  if (bytes.size() > kMostReadBytes) return Refused(name, kTooLargeReason);
  XmlText xml;
  if (auto bad = xml.Load(bytes, report, XmlText::kReadingPhases)) {
    return Refused(name, *bad);
  }
  report.Phase(kCheckEnd);
  Contents contents;
  if (auto bad = Checker(xml, report).Check(contents)) return Refused(name, *bad);

  ReadOutcome out;
  out.Ok = true;
  out.Height = contents.Height;
  out.Width = contents.Width;
  Filler filler(ed, out.Skipped);
  ed.Reserve(contents.Nodes.size(), contents.Links.size());
  report.Phase(kNodesEnd);
  filler.AddNodes(contents.Nodes, report);
  report.Phase(kLinksEnd);
  filler.AddLinks(contents.Links, report);
  report.At(1);
  return out;
}

// The reading of checked bytes into ed's web, as the guarded ways in call it.
auto Reading(Editor& ed) {
  return [&ed](std::string_view bytes, const std::string& name, Reporter& report) {
    return Read(bytes, name, ed, report);
  };
}

}  // namespace

ReadOutcome ReadWebBytes(std::string_view bytes, const std::string& name, Editor& ed,
                         const Progress& progress) {
  return ReadBytesGuarded<ReadOutcome>(bytes, name, ed.web(), progress, Refused, Reading(ed));
}

ReadOutcome ReadWeb(const std::string& path, Editor& ed, const Progress& progress) {
  return ReadFileGuarded<ReadOutcome>(path, ed.web(), progress, Refused, Reading(ed));
}

}  // namespace tarnel
