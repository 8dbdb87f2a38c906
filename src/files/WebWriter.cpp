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
#include "model/Cores.h"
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

template <typename T>
void AwaitAtLeast(const std::atomic<T>& value, T least) {
  for (T seen = value.load(std::memory_order_acquire); seen < least;
       seen = value.load(std::memory_order_acquire)) {
    value.wait(seen, std::memory_order_acquire);
  }
}

template <typename T>
void Publish(std::atomic<T>& value, T v) {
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

// The entries of a web in order, listed by one thread while others already print the parts
// listed so far.
template <typename T>
class Listing {
 public:
  explicit Listing(std::size_t room) : room_(room), items_(new const T*[room]) {}

  // Lists the table's items, telling the readers every `step` items how far it has come.
  template <typename Table>
  void List(const Table& table, std::size_t step) {
    std::size_t n = 0;
    table.ForEach([&](const std::shared_ptr<T>& item) {
      assert(n < room_);
      if (n == room_) return;
      items_[n++] = item.get();
      if (n % step == 0) Publish(listed_, n);
    });
    Publish(listed_, kDone + n);
  }

  // The items [first, first + count) or fewer when the table held fewer, once listed.
  std::pair<const T* const*, const T* const*> Range(std::size_t first, std::size_t count) const {
    const std::size_t end = std::min(first + count, room_);
    AwaitAtLeast(listed_, end);
    const std::size_t listed = listed_.load(std::memory_order_acquire);
    const std::size_t last = listed >= kDone ? std::min(end, listed - kDone) : end;
    return {items_.get() + std::min(first, last), items_.get() + last};
  }

  std::size_t Size() const { return room_; }

 private:
  // Added to the count once the whole table is listed, so that a reader never waits for more.
  static constexpr std::size_t kDone = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);
  std::size_t room_;
  std::unique_ptr<const T*[]> items_;
  std::atomic<std::size_t> listed_{0};
};

// A web's document printed in parts of partSize nodes or links, which the calling thread and
// its helpers take one after another, each printing its part's text in its own DOM. The
// calling thread lists the entries first and then, between parts of its own, joins the parts'
// texts in order as they come.
class SideBySideWriter {
 public:
  SideBySideWriter(const Web& web, std::size_t partSize)
      : web_(web),
        partSize_(std::max<std::size_t>(partSize, 1)),
        nodes_(web.NodeTable.Count()),
        links_(web.LinkTable.Count()),
        nodeParts_((nodes_.Size() + partSize_ - 1) / partSize_),
        partCount_(nodeParts_ + (links_.Size() + partSize_ - 1) / partSize_),
        parts_(new Part[partCount_]) {}

  std::string Write(float Height, float Width, std::size_t threads) {
    Threads helpers(threads);
    for (std::size_t i = 1; i < threads; ++i) {
      if (!helpers.Start([this] { Serve(); })) break;  // fewer helpers: more parts here
    }
    // Listing throws nothing, so that every helper finds all it waits for.
    nodes_.List(web_.NodeTable, partSize_);
    links_.List(web_.LinkTable, partSize_);

    const RootText root = RootTextFor(Height, Width);
    std::string out;
    // Room for a typical entry, so that the text grows without copying itself over and over.
    out.reserve(root.start.size() + 96 * nodes_.Size() + 48 * links_.Size() + root.end.size());
    out += root.start;
    EntryPrinter printer;
    if (threads == 1) {
      PrintAll(printer, out);
    } else {
      JoinParts(printer, out);
    }
    helpers.JoinAll();
    for (std::size_t p = 0; p < partCount_; ++p) {
      if (parts_[p].failure) std::rethrow_exception(parts_[p].failure);
    }
    if (out.size() == root.start.size()) return root.empty;  // no entry
    out += root.end;
    return out;
  }

 private:
  // A cache line of its own: a thread filling its text does not slow down those filling others.
  struct alignas(64) Part {
    std::string text;
    std::exception_ptr failure;
    std::atomic<int> printed{0};  // 1 once printed, or failed
  };

  // The entries straight into the document, on this thread alone.
  void PrintAll(EntryPrinter& printer, std::string& out) {
    const auto [n0, n1] = nodes_.Range(0, nodes_.Size());
    printer.Nodes(n0, n1, out);
    const auto [l0, l1] = links_.Range(0, links_.Size());
    printer.Links(l0, l1, out);
  }

  // The parts' texts in order, each as soon as it is printed; while the next is not, this
  // thread prints a part itself.
  void JoinParts(EntryPrinter& printer, std::string& out) {
    for (std::size_t p = 0; p < partCount_; ++p) {
      Part& part = parts_[p];
      while (part.printed.load(std::memory_order_acquire) == 0 && PrintNext(printer)) {
      }
      AwaitAtLeast(part.printed, 1);
      out += part.text;
      std::string().swap(part.text);  // its memory is no longer needed
    }
  }

  // A helper thread's work: parts until none is left.
  void Serve() {
    try {
      EntryPrinter printer;
      while (PrintNext(printer)) {
      }
    } catch (...) {
      // No printer: the parts are left to the others.
    }
  }

  // Takes the next part no thread has taken and prints it; false when none is left.
  bool PrintNext(EntryPrinter& printer) {
    const std::size_t p = next_.fetch_add(1, std::memory_order_relaxed);
    if (p >= partCount_) return false;
    Part& part = parts_[p];
    try {
      if (p < nodeParts_) {
        const auto [first, last] = nodes_.Range(p * partSize_, partSize_);
        part.text.reserve(96 * static_cast<std::size_t>(last - first));
        printer.Nodes(first, last, part.text);
      } else {
        const auto [first, last] = links_.Range((p - nodeParts_) * partSize_, partSize_);
        part.text.reserve(48 * static_cast<std::size_t>(last - first));
        printer.Links(first, last, part.text);
      }
    } catch (...) {
      part.failure = std::current_exception();
    }
    Publish(part.printed, 1);
    return true;
  }

  const Web& web_;
  std::size_t partSize_;
  Listing<Node> nodes_;
  Listing<Link> links_;
  std::size_t nodeParts_;
  std::size_t partCount_;
  std::unique_ptr<Part[]> parts_;
  std::atomic<std::size_t> next_{0};
};

// Nodes or links in one part, and entries enough to keep one more thread busy.
constexpr std::size_t kPartSize = 1024;
constexpr std::size_t kEntriesPerThread = 4096;
constexpr std::size_t kMostThreads = 8;

// The threads for a web of this many entries: one, the calling thread alone, for a small web,
// where starting threads would cost more than they save.
std::size_t ThreadsFor(std::size_t entries) {
  const std::size_t cores = UsableCores();
  return std::clamp<std::size_t>(entries / kEntriesPerThread, 1, std::min(cores, kMostThreads));
}

}  // namespace

std::string WriteWebDocumentSideBySide(const Web& web, float Height, float Width,
                                       std::size_t threads, std::size_t partSize) {
  assert(threads > 0 && partSize > 0);
  return SideBySideWriter(web, partSize).Write(Height, Width, std::max<std::size_t>(threads, 1));
}

std::string WriteWebDocument(const Web& web, float Height, float Width) {
  return WriteWebDocumentSideBySide(
      web, Height, Width, ThreadsFor(web.NodeTable.Count() + web.LinkTable.Count()), kPartSize);
}

SaveResult WriteWeb(const Web& web, float Height, float Width, const std::string& path) {
  return SaveWebFile(path, WriteWebDocument(web, Height, Width));
}

}  // namespace tarnel
