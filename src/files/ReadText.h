#pragma once

#include <pugixml.hpp>

#include <cassert>
#include <cstddef>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/Paths.h"
#include "model/Node.h"
#include "model/Progress.h"
#include "model/Web.h"

namespace tarnel {

// What the readers of outside files share: the bytes of a file, the progress of a reading, an
// XML document checked whole, and the order in which links are best given to AddLink. Each
// reader checks the whole of a file before the web takes anything from it.

inline constexpr std::size_t kMostReadBytes = std::size_t{512} << 20;
inline constexpr const char* kTooLargeReason = "the file is larger than 512 MB";
inline constexpr const char* kNoMemoryReason = "not enough memory";

// The progress callback's request to stop, on its way to the reading's guard.
struct ReadCancelled {};

// Tells a progress callback how far a reading has come: at the start, then each time at least
// 1/256 of the whole further than the last time (so a few hundred times at most), and at the
// end. Throws ReadCancelled when the callback answers false.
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
    if (!progress_(done)) throw ReadCancelled{};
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

// The share of a reading's progress that reading the file's bytes takes.
inline constexpr double kBytesShare = 0.02;

// The two ways into a reader of outside files that fills an empty web: from bytes in memory
// (named name in its messages), or from the file at path. read(bytes, name, report) checks the
// bytes and fills the web; refused(name, reason) is the reader's outcome for a file it refuses.
// When memory runs out or progress asks to stop, whatever was filed goes (the web is empty again,
// NodeCounter 0): the file is refused, or the reading cancelled.
template <typename Outcome, typename Refused, typename Read>
Outcome ReadBytesGuarded(std::string_view bytes, const std::string& name, Web& web,
                         const Progress& progress, Refused refused, Read read);
template <typename Outcome, typename Refused, typename Read>
Outcome ReadFileGuarded(const std::string& path, Web& web, const Progress& progress,
                        Refused refused, Read read);

// The line of a place in the text, counted from 1. A line ends at LF, CR LF or a lone CR.
long LineAt(std::string_view text, std::size_t offset);

// "not well-formed XML at line <line> (<what>)".
std::string NotWellFormed(long line, const std::string& what);

// Reads the whole file into bytes; the reason when it can't (a file larger than kMostReadBytes,
// a folder, a pipe or a device among them: only a regular file has an end). Never blocks on a
// named pipe.
std::optional<std::string> ReadFileBytes(const std::string& path, std::string& bytes,
                                         Reporter& report);

// An XML document from a file's bytes, checked as every XML file the program reads is: decoded
// by its byte order mark or declaration (UTF-8, UTF-16, UTF-32 or Latin-1), every character one
// an XML 1.0 document may hold, well-formed, without a DOCTYPE (so no entity of a file's own is
// ever expanded), with one root, and every reference one of XML's five entities or a character
// a document may hold. The texts it gives stay valid while it lives.
class XmlText {
 public:
  // Where the phases of loading end, as the caller's reporter counts them.
  struct Phases {
    double Decode;
    double Characters;
    double Parse;
  };

  // The phases as every reader of a file's XML counts them, after reading the bytes
  // (kBytesShare): decoding (only for a file that is not UTF-8, about as long as the character
  // check), checking the characters, parsing.
  static constexpr Phases kReadingPhases{0.05, 0.08, 0.12};

  // Decodes, checks the characters and parses; the reason for refusing the bytes, or nullopt.
  // Throws std::bad_alloc when memory runs out.
  std::optional<std::string> Load(std::string_view bytes, Reporter& report, const Phases& phases);

  // After Load: finds the root, refuses a DOCTYPE and a second root, and checks every
  // reference of the document, telling report the part [0, share) of its phase as it goes
  // through a document that holds any. The reason for refusing it, or nullopt.
  std::optional<std::string> CheckDocument(Reporter& report, double share);

  // The share of a phase that CheckDocument took: share for a document with references, else 0.
  double CheckedShare(double share) const { return references_ ? share : 0; }

  pugi::xml_node Root() const { return root_; }

  // A piece of text as it reads: CDATA as it stands, other text with its references expanded.
  std::string_view Plain(const char* value, bool cdata);
  // The text of an element: all the character data inside it, in document order.
  std::string_view TextOf(pugi::xml_node e);
  // An attribute's value as it reads.
  std::string_view ValueOf(pugi::xml_attribute a) { return Plain(a.value(), false); }

  long LineOf(pugi::xml_node e) const;
  // " (line <n>)" for the element.
  std::string AtLine(pugi::xml_node e) const;
  // How far into the text the element starts, 0 to 1.
  double PartAt(pugi::xml_node e) const;

 private:
  std::size_t OffsetOf(const char* p) const { return static_cast<std::size_t>(p - buffer_.data()); }
  std::optional<std::string> CheckReferences(const char* value, std::string& scratch) const;

  std::string decoded_;      // the text, when the file is not UTF-8
  std::string_view text_;    // the text as parsed, as UTF-8, for counting lines
  std::string buffer_;       // the copy of it that pugixml parsed in place
  pugi::xml_document doc_;   // points into buffer_
  pugi::xml_node root_;
  bool references_ = false;  // the text holds an '&'
  std::deque<std::string> expanded_;  // the texts that held references or several pieces
};

// The first `count` element children of e, by position; false when e has fewer.
bool ElementChildren(pugi::xml_node e, pugi::xml_node* kids, int count);

// The nodes in reverse postorder of a depth-first walk along the links (places in nodes; -1 for
// an end that is not there), from the nodes in their order: every link goes forward in it
// (from an earlier node to a later one) but those that close a loop. Given to the web's Order
// before the links go through AddLink, it makes the loop test cheap for them.
std::vector<Node*> DepthFirstOrder(const std::vector<NodePtr>& nodes,
                                   const std::vector<std::pair<int, int>>& ends);

// ---- the guarded ways in ----

namespace detail {
template <typename Outcome, typename Name, typename Refused, typename F>
Outcome Guarded(Web& web, Name name, Refused refused, F read) {
  assert(web.NodeTable.Count() == 0 && web.LinkTable.Count() == 0);
  const auto empty = [&] {
    web.Clear();
    web.NodeCounter = 0;
  };
  try {
    return read();
  } catch (const std::bad_alloc&) {
    empty();
    return refused(name(), kNoMemoryReason);
  } catch (const ReadCancelled&) {
    empty();
    Outcome out;
    out.Cancelled = true;
    return out;
  }
}
}  // namespace detail

template <typename Outcome, typename Refused, typename Read>
Outcome ReadBytesGuarded(std::string_view bytes, const std::string& name, Web& web,
                         const Progress& progress, Refused refused, Read read) {
  return detail::Guarded<Outcome>(
      web, [&] { return name; }, refused,
      [&] {
        Reporter report(progress, kBytesShare);
        return read(bytes, name, report);
      });
}

template <typename Outcome, typename Refused, typename Read>
Outcome ReadFileGuarded(const std::string& path, Web& web, const Progress& progress,
                        Refused refused, Read read) {
  const auto name = [&] { return FileNameOf(path); };
  return detail::Guarded<Outcome>(web, name, refused, [&] {
    Reporter report(progress, 0);
    report.Phase(kBytesShare);
    std::string bytes;
    if (auto bad = ReadFileBytes(path, bytes, report)) return refused(name(), *bad);
    return read(bytes, name(), report);
  });
}

}  // namespace tarnel
