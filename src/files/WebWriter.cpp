#include "files/WebWriter.h"

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/StringWriter.h"
#include "files/WebFile.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;

// Entries are built and printed this many at a time.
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

// Prints Node and Link elements in raw format, a batch at a time, in elements that are used
// again for the next batch: the tree of a whole large web would take tens of megabytes of fresh
// memory, while a batch stays in the cache. Printed one after another, the entries give the
// same text as the whole tree saved at once.
class EntryPrinter {
 public:
  EntryPrinter() { holder_ = parts_.append_child("Web"); }

  void Nodes(const Node* const* first, const Node* const* last, std::string& out) {
    StringWriter writer(out);
    while (first != last) {
      const std::size_t count = std::min<std::size_t>(kBatch, last - first);
      for (std::size_t i = 0; i < count; ++i) __builtin_prefetch(first[i]);
      while (nodes_.size() < count) nodes_.push_back(MakeEntry(holder_, "Node", kNodeChildren));
      std::size_t kept = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const Node& n = *first[i];
        if (IsReservedKey(n.Key)) continue;  // not stored
        const Entry<4>& e = nodes_[kept++];
        SetText(e.texts[0], n.Key);
        SetNumber(e.texts[1], n.X);
        SetNumber(e.texts[2], n.Y);
        SetNumber(e.texts[3], n.Length);
      }
      Print(nodes_, kept, writer);
      first += count;
    }
  }

  void Links(const Link* const* first, const Link* const* last, std::string& out) {
    StringWriter writer(out);
    while (first != last) {
      const std::size_t count = std::min<std::size_t>(kBatch, last - first);
      // The nodes of a batch of links lie all over the web: their reads are started together.
      for (std::size_t i = 0; i < count; ++i) {
        __builtin_prefetch(first[i]->Nd1.get());
        __builtin_prefetch(first[i]->Nd2.get());
      }
      while (links_.size() < count) links_.push_back(MakeEntry(holder_, "Link", kLinkChildren));
      std::size_t kept = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const Link& l = *first[i];
        if (l.Nd1->Key == kStartKey || l.Nd2->Key == kFinishKey) continue;  // not stored
        SetText(links_[kept].texts[0], l.Nd1->Key);
        SetText(links_[kept].texts[1], l.Nd2->Key);
        ++kept;
      }
      Print(links_, kept, writer);
      first += count;
    }
  }

 private:
  template <typename E>
  static void Print(const std::vector<E>& entries, std::size_t count, StringWriter& writer) {
    for (std::size_t i = 0; i < count; ++i) {
      entries[i].element.print(writer, "", kFormat, pugi::encoding_utf8);
    }
  }

  pugi::xml_document parts_;  // the entries of one batch, under a holder
  pugi::xml_node holder_;
  std::vector<Entry<4>> nodes_;
  std::vector<Entry<2>> links_;
};

// The Web element as the document prints it: its start and end tags around the entries, or the
// whole element when it holds none.
struct RootText {
  std::string start;
  std::string end;
  std::string empty;
};

RootText RootTextFor(float Height, float Width) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Web");
  root.append_attribute("Height").set_value(FormatNumber(Height).c_str());
  root.append_attribute("Width").set_value(FormatNumber(Width).c_str());
  RootText text;
  StringWriter emptyWriter(text.empty);
  doc.save(emptyWriter, "", kFormat, pugi::encoding_utf8);
  // With an empty text inside, the element prints its start tag, no text and its end tag.
  root.append_child(pugi::node_pcdata);
  std::string whole;
  StringWriter wholeWriter(whole);
  doc.save(wholeWriter, "", kFormat, pugi::encoding_utf8);
  const std::size_t endTag = whole.rfind("</");
  text.start = whole.substr(0, endTag);
  text.end = whole.substr(endTag);
  return text;
}

// The number of parts for a web of this many entries: one, on the calling thread alone, for a
// small web, where starting threads would cost more than they save.
std::size_t PartsFor(std::size_t entries) {
  constexpr std::size_t kEntriesPerPart = 4096;
  constexpr std::size_t kMostParts = 8;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(entries / kEntriesPerPart, 1, std::min(cores, kMostParts));
}

// The texts of one range of nodes and one range of links, printed on a thread of their own
// while the caller joins the texts of the parts before them.
struct Part {
  static constexpr int kNodesPrinted = 1;
  static constexpr int kAllPrinted = 2;  // also when printing failed
  std::string nodes;
  std::string links;
  std::exception_ptr failure;
  std::atomic<int> printed{0};
};

void AwaitAtLeast(const std::atomic<int>& value, int least) {
  for (int seen = value.load(std::memory_order_acquire); seen < least;
       seen = value.load(std::memory_order_acquire)) {
    value.wait(seen, std::memory_order_acquire);
  }
}

void Publish(std::atomic<int>& value, int v) {
  value.store(v, std::memory_order_release);
  value.notify_all();
}

// Joins the threads it holds when it goes, so that none outlives what it prints from.
class Threads {
 public:
  explicit Threads(std::size_t room) { threads_.reserve(room); }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;
  ~Threads() { JoinAll(); }

  // False when no thread can be had (std::system_error) or no memory for it.
  template <typename F>
  bool Start(F work) {
    try {
      threads_.emplace_back(std::move(work));
      return true;
    } catch (...) {
      return false;
    }
  }

  void JoinAll() {
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

std::string WriteWebDocumentInParts(const Web& web, float Height, float Width, std::size_t count) {
  assert(count > 0);
  count = std::max<std::size_t>(count, 1);
  // The entries in order, so that each part finds its range. The links are listed while the
  // parts print their nodes; a part waits for the list only when its nodes are done.
  std::vector<const Node*> nodes;
  nodes.reserve(web.NodeTable.Count());
  web.NodeTable.ForEach([&](const NodePtr& n) { nodes.push_back(n.get()); });
  std::vector<const Link*> links;
  links.reserve(web.LinkTable.Count());  // so that listing them throws nothing
  std::atomic<int> linksListed{0};

  // Part i takes the i-th of `count` even ranges of the nodes and of the links.
  auto range = [count](std::size_t i, const auto& all) {
    return std::pair(all.data() + all.size() * i / count,
                     all.data() + all.size() * (i + 1) / count);
  };
  const std::unique_ptr<Part[]> parts(new Part[count]);
  auto print = [&](std::size_t i) {
    Part& part = parts[i];
    try {
      EntryPrinter printer;
      const auto [n0, n1] = range(i, nodes);
      // Room for a typical entry, so that the text grows without copying itself over and over.
      part.nodes.reserve(96 * static_cast<std::size_t>(n1 - n0));
      printer.Nodes(n0, n1, part.nodes);
      Publish(part.printed, Part::kNodesPrinted);
      AwaitAtLeast(linksListed, 1);
      const auto [l0, l1] = range(i, links);
      part.links.reserve(48 * static_cast<std::size_t>(l1 - l0));
      printer.Links(l0, l1, part.links);
    } catch (...) {
      part.failure = std::current_exception();
    }
    Publish(part.printed, Part::kAllPrinted);
  };

  // A small web is printed on this thread alone; the parts of a large one each on a thread of
  // their own, and on this thread those that no thread could be started for.
  Threads threads(count);
  std::vector<std::size_t> here;
  here.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (count == 1 || !threads.Start([&print, i] { print(i); })) here.push_back(i);
  }
  web.LinkTable.ForEach([&](const LinkPtr& l) { links.push_back(l.get()); });
  Publish(linksListed, 1);  // before anything here can throw, so that every thread finishes
  for (std::size_t i : here) print(i);

  // The texts are joined in order as they come.
  const RootText root = RootTextFor(Height, Width);
  std::string out;
  out.reserve(root.start.size() + 96 * nodes.size() + 48 * links.size() + root.end.size());
  out += root.start;
  for (std::size_t i = 0; i < count; ++i) {
    AwaitAtLeast(parts[i].printed, Part::kNodesPrinted);
    out += parts[i].nodes;
  }
  for (std::size_t i = 0; i < count; ++i) {
    AwaitAtLeast(parts[i].printed, Part::kAllPrinted);
    out += parts[i].links;
  }
  threads.JoinAll();
  for (std::size_t i = 0; i < count; ++i) {
    if (parts[i].failure) std::rethrow_exception(parts[i].failure);
  }
  if (out.size() == root.start.size()) return root.empty;  // no entry
  out += root.end;
  return out;
}

std::string WriteWebDocument(const Web& web, float Height, float Width) {
  return WriteWebDocumentInParts(web, Height, Width,
                                 PartsFor(web.NodeTable.Count() + web.LinkTable.Count()));
}

SaveResult WriteWeb(const Web& web, float Height, float Width, const std::string& path) {
  return SaveWebFile(path, WriteWebDocument(web, Height, Width));
}

}  // namespace tarnel
