#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/LinkOrder.h"
#include "files/WebFile.h"
#include "files/WebReaderPieces.h"
#include "model/Cores.h"
#include "model/Numbers.h"
#include "model/Web.h"

namespace tarnel {

namespace {

// Whitespace-only text between elements is dropped; whitespace that is an element's whole
// content (a Key of blanks) is kept. Line ends are not rewritten, so every text reads back
// character for character as it was written. DOCTYPE nodes are kept, only to be refused.
// The text that opens an element is kept as the element's value rather than as a node of its
// own, which halves the nodes of a web file.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes |
                                 pugi::parse_wconv_attribute | pugi::parse_doctype |
                                 pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

constexpr int kShownSkips = 5;

// ---- work shared out over threads ----

// A few helper threads for one reading, to which the reader hands tasks in groups. The
// results never depend on how many helpers there are or which thread runs a task: every task
// writes only what is its own, and the reader joins the results in file order.
class Crew {
 public:
  // Starts the helpers from a thread of their own, so that the caller goes on at once.
  explicit Crew(std::size_t helpers) {
    if (helpers == 0) return;
    threads_.reserve(helpers);  // so that filing a started helper can't fail
    try {
      starter_ = std::thread([this, helpers] {
        for (std::size_t i = 0; i < helpers; ++i) {
          std::thread t;
          try {
            t = std::thread([this] { Serve(); });
          } catch (const std::system_error&) {
            break;  // fewer helpers: the tasks wait a little longer
          }
          const std::lock_guard<std::mutex> lock(mutex_);
          threads_.push_back(std::move(t));
        }
      });
    } catch (const std::system_error&) {
    }
    planned_ = helpers;
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  ~Crew() {
    if (starter_.joinable()) starter_.join();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // The threads that run parts of a task list side by side, the caller's included.
  std::size_t Width() const { return planned_ + 1; }

  // Tasks posted together and waited for together. Waiting runs the group's tasks that no
  // helper has taken yet on the waiting thread, so a group always finishes, helpers or not.
  // The destructor waits too, so that no task outlives what it works on.
  class Group {
   public:
    explicit Group(Crew& crew) : crew_(crew) {}
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    ~Group() {
      if (pending_ == 0) return;
      try {
        Wait();
      } catch (...) {
      }
    }

    void Post(std::function<void()> task) {
      {
        const std::lock_guard<std::mutex> lock(crew_.mutex_);
        ++pending_;
        crew_.queue_.push_back({this, std::move(task)});
        crew_.queued_.store(crew_.queue_.size(), std::memory_order_relaxed);
      }
      crew_.work_.notify_one();
    }

    // Returns when every task of the group has finished; passes on the first failure.
    void Wait() {
      std::unique_lock<std::mutex> lock(crew_.mutex_);
      while (pending_ > 0) {
        const auto mine = std::find_if(crew_.queue_.begin(), crew_.queue_.end(),
                                       [this](const Task& t) { return t.group == this; });
        if (mine == crew_.queue_.end()) {
          crew_.done_.wait(lock);
          continue;
        }
        Task task = std::move(*mine);
        crew_.queue_.erase(mine);
        crew_.queued_.store(crew_.queue_.size(), std::memory_order_relaxed);
        lock.unlock();
        crew_.RunTask(task);
        lock.lock();
      }
      if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
    }

   private:
    friend class Crew;
    Crew& crew_;
    std::size_t pending_ = 0;  // guarded by the crew's mutex
    std::exception_ptr failed_;
  };

 private:
  struct Task {
    Group* group;
    std::function<void()> run;
  };

  void RunTask(Task& task) {
    std::exception_ptr failed;
    try {
      task.run();
    } catch (...) {
      failed = std::current_exception();
    }
    task.run = nullptr;  // what the task held goes before the group hears it is done
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (failed && !task.group->failed_) task.group->failed_ = failed;
      --task.group->pending_;
    }
    done_.notify_all();
  }

  // A reading posts its next tasks soon after its last ones finish: watching the queue a
  // little while before sleeping spares a helper a wake-up.
  void WatchForWork() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (unsigned i = 1; queued_.load(std::memory_order_relaxed) == 0; ++i) {
      if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (queue_.empty() && !stopping_) {
        lock.unlock();
        WatchForWork();
        lock.lock();
      }
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left
      Task task = std::move(queue_.front());
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_relaxed);
      lock.unlock();
      RunTask(task);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;  // a task was posted, or the crew stops
  std::condition_variable done_;  // a task finished
  std::deque<Task> queue_;
  std::atomic<std::size_t> queued_{0};  // queue_.size(), for a look without the mutex
  bool stopping_ = false;
  std::size_t planned_ = 0;
  std::thread starter_;
  std::vector<std::thread> threads_;
};

// Helpers for a file of this many bytes: none for a small one, which then starts no thread.
std::size_t HelpersFor(std::size_t bytes) {
  constexpr std::size_t kBytesForHelpers = 256 * 1024;
  constexpr std::size_t kMostHelpers = 11;  // the pieces' parses gain up to about a dozen threads
  if (bytes < kBytesForHelpers) return 0;
  const std::size_t cores = UsableCores();
  return std::min(cores > 1 ? cores - 1 : 0, kMostHelpers);
}

// How many parts to cut a list of `items` into for the crew: one for a short list.
std::size_t PartsFor(const Crew& crew, std::size_t items) {
  constexpr std::size_t kItemsPerPart = 2048;
  return std::clamp<std::size_t>(items / kItemsPerPart, 1, crew.Width());
}

// Runs work(0) ... work(parts - 1) on the crew and returns when all are done.
template <typename F>
void RunParts(Crew& crew, std::size_t parts, const F& work) {
  Crew::Group group(crew);
  for (std::size_t p = 1; p < parts; ++p) group.Post([&work, p] { work(p); });
  if (parts > 0) work(std::size_t{0});
  group.Wait();
}

// The first item of part p when n items are cut into `parts` parts.
std::size_t PartStart(std::size_t n, std::size_t parts, std::size_t p) {
  return n * p / parts;
}

// The hash under which the web's tables file a key.
std::size_t KeyHash(std::string_view key) {
  return KeyedTable<Node>::HashOf(key);
}

// ---- the check: the whole file, before the web takes anything ----

// A Node element that passed the check, with what filing it needs worked out ahead.
struct NodeRecord {
  std::string_view Key;
  float X = 0;
  float Y = 0;
  float Length = 0;
  std::size_t Hash = 0;         // of Key
  std::optional<double> Value;  // of a numeric Key
  bool Reserved = false;        // a key that no task may have
  bool Dash = false;            // the Key holds a '-'
  NodePtr Made;                 // the node of the entry, made ahead of filing
};

struct LinkRecord {
  std::string_view From;
  std::string_view To;
  std::size_t FromHash = 0;
  std::size_t ToHash = 0;
};

// A stretch of the root's children, checked on its own. The texts point into the document or
// into Joined, so the document must outlive them.
struct Part {
  std::vector<NodeRecord> Nodes;
  std::vector<LinkRecord> Links;
  std::deque<std::string> Joined;  // texts made of more than one piece
  std::optional<std::string> Bad;  // the first fault in the stretch
};

// What a file holds once it has passed the check: its entries are those of the parts, in order.
struct Contents {
  float Height = 0;
  float Width = 0;
  std::deque<Part> Parts;

  std::size_t NodeCount() const {
    std::size_t n = 0;
    for (const Part& p : Parts) n += p.Nodes.size();
    return n;
  }
};

class Checker {
 public:
  explicit Checker(std::string_view bytes) : bytes_(bytes) {}

  // The reason for refusing the file, or nullopt when c holds it all.
  std::optional<std::string> Check(pugi::xml_document& doc, Contents& c, Crew& crew) const;

  // The file parsed and checked in the pieces that cuts gives, side by side, into docs and c:
  // true when c then holds it all. False when the file is not plain, or any piece fails its
  // parse or its check: docs and c are then to be thrown away and the whole document read by
  // Check, which alone gives the reason for a refusal, so that it is exactly the reason and
  // the line of a whole reading.
  bool CheckInPieces(const WebCuts& cuts, std::deque<pugi::xml_document>& docs, Contents& c,
                     Crew& crew) const;

 private:
  // The line of a place in the file, counted from 1; 0 when the DOM gives no place.
  long LineAt(std::ptrdiff_t offset) const {
    if (offset < 0) return 0;
    const auto end = bytes_.begin() + std::min<std::ptrdiff_t>(offset, bytes_.size());
    return 1 + std::count(bytes_.begin(), end, '\n');
  }
  std::string AtLine(std::ptrdiff_t offset) const {
    const long line = LineAt(offset);
    return line ? " (line " + std::to_string(line) + ")" : "";
  }
  std::string NotWellFormed(std::ptrdiff_t offset, const std::string& what) const {
    const long line = LineAt(offset);
    return "not well-formed XML" + (line ? " at line " + std::to_string(line) : "") + " (" + what +
           ")";
  }
  std::string_view TextOf(pugi::xml_node e, Part& part) const;
  std::optional<std::string> Number(std::string_view text, const char* what, pugi::xml_node where,
                                    float& out) const;
  std::optional<std::string> CheckNode(pugi::xml_node e, Part& part) const;
  std::optional<std::string> CheckLink(pugi::xml_node e, Part& part) const;
  std::optional<std::string> CheckRoot(pugi::xml_node root, Contents& c) const;
  void CheckChild(pugi::xml_node e, Part& part) const;
  void CheckPart(const pugi::xml_node* first, const pugi::xml_node* last, Part& part) const;
  bool CheckPiece(std::string_view piece, pugi::xml_document& doc, Part& part) const;

  std::string_view bytes_;
};

// The first `count` element children of e, by position; false when e has fewer.
bool ElementChildren(pugi::xml_node e, pugi::xml_node* kids, int count) {
  int found = 0;
  for (pugi::xml_node k = e.first_child(); k && found < count; k = k.next_sibling()) {
    if (k.type() == pugi::node_element) kids[found++] = k;
  }
  return found == count;
}

// The text of an element: all the character data inside it, in document order. An element's
// value is the text that opens it, ahead of its children.
std::string_view Checker::TextOf(pugi::xml_node e, Part& part) const {
  pugi::xml_node first = e.first_child();
  if (!first) return e.value();
  const bool plain = first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata;
  if (plain && !first.next_sibling() && !*e.value()) return first.value();
  std::string joined = e.value();
  // A walk without recursion, so that deep nesting can't exhaust the stack.
  for (pugi::xml_node n = first; n && n != e;) {
    const pugi::xml_node_type type = n.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element) {
      joined += n.value();
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != e && !n.next_sibling()) n = n.parent();
    if (n != e) n = n.next_sibling();
  }
  return part.Joined.emplace_back(std::move(joined));
}

// The value of a sign and up to nine digits, the whole numbers that most fields and numeric
// keys hold: exact in a double, so it is the value that parsing the text gives. nullopt for
// every other text.
std::optional<double> WholeNumber(std::string_view text) {
  std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  const std::size_t digits = text.size() - i;
  if (digits == 0 || digits > 9) return std::nullopt;
  std::int32_t n = 0;
  for (; i < text.size(); ++i) {
    const unsigned d = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (d > 9) return std::nullopt;
    n = n * 10 + static_cast<std::int32_t>(d);
  }
  return text[0] == '-' ? -static_cast<double>(n) : static_cast<double>(n);
}

std::optional<float> ReadNumber(std::string_view text) {
  if (const std::optional<double> v = WholeNumber(text)) return static_cast<float>(*v);
  return ParseNumber(text);
}

// The value of a numeric key, which raises NodeCounter; nullopt for any other key.
std::optional<double> KeyValue(std::string_view key) {
  if (const std::optional<double> v = WholeNumber(key)) return v;
  return NumericTextValue(key);
}

std::optional<std::string> Checker::Number(std::string_view text, const char* what,
                                           pugi::xml_node where, float& out) const {
  const std::optional<float> v = ReadNumber(text);
  if (!v) return std::string(what) + " is not a finite number" + AtLine(where.offset_debug());
  out = *v;
  return std::nullopt;
}

std::optional<std::string> Checker::CheckNode(pugi::xml_node e, Part& part) const {
  pugi::xml_node kids[4];
  if (!ElementChildren(e, kids, 4)) {
    return "a Node element has fewer than four child elements" + AtLine(e.offset_debug());
  }
  NodeRecord n;
  n.Key = TextOf(kids[0], part);
  if (auto bad = Number(TextOf(kids[1], part), "the X of a Node", kids[1], n.X)) return bad;
  if (auto bad = Number(TextOf(kids[2], part), "the Y of a Node", kids[2], n.Y)) return bad;
  if (auto bad = Number(TextOf(kids[3], part), "the Length of a Node", kids[3], n.Length)) {
    return bad;
  }
  n.Hash = KeyHash(n.Key);
  n.Value = KeyValue(n.Key);
  n.Dash = n.Key.find('-') != std::string_view::npos;
  std::string key(n.Key);
  // Every reserved key holds the start or the finish key; most keys hold neither first letter.
  const char firsts[] = {kStartKey[0], kFinishKey[0], '\0'};
  n.Reserved = key.find_first_of(firsts) != std::string::npos && IsReservedTaskKey(key);
  // The node as InsertNode makes it.
  if (!n.Reserved) {
    n.Made = std::make_shared<Node>();
    n.Made->X = n.X;
    n.Made->Y = n.Y;
    n.Made->Key = std::move(key);
    n.Made->Length = n.Length;
  }
  part.Nodes.push_back(std::move(n));
  return std::nullopt;
}

std::optional<std::string> Checker::CheckLink(pugi::xml_node e, Part& part) const {
  pugi::xml_node kids[2];
  if (!ElementChildren(e, kids, 2)) {
    return "a Link element has fewer than two child elements" + AtLine(e.offset_debug());
  }
  LinkRecord l;
  l.From = TextOf(kids[0], part);
  l.To = TextOf(kids[1], part);
  l.FromHash = KeyHash(l.From);
  l.ToHash = KeyHash(l.To);
  part.Links.push_back(l);
  return std::nullopt;
}

// Checks one of the root's child elements into part; other elements are ignored.
void Checker::CheckChild(pugi::xml_node e, Part& part) const {
  if (std::strcmp(e.name(), "Node") == 0) {
    part.Bad = CheckNode(e, part);
  } else if (std::strcmp(e.name(), "Link") == 0) {
    part.Bad = CheckLink(e, part);
  }
}

// Checks the root's children from first up to last, stopping at the first fault.
void Checker::CheckPart(const pugi::xml_node* first, const pugi::xml_node* last, Part& part) const {
  for (const pugi::xml_node* e = first; e != last && !part.Bad; ++e) CheckChild(*e, part);
}

// The root element's name and attributes, which give the window's size.
std::optional<std::string> Checker::CheckRoot(pugi::xml_node root, Contents& c) const {
  if (std::strcmp(root.name(), "Web") != 0) {
    return "the root element is not Web" + AtLine(root.offset_debug());
  }
  const pugi::xml_attribute first = root.first_attribute();
  const pugi::xml_attribute second = first.next_attribute();
  if (!second) return "the Web element does not carry two attributes" + AtLine(root.offset_debug());
  if (auto bad = Number(first.value(), "the Height of the Web element", root, c.Height)) {
    return bad;
  }
  if (auto bad = Number(second.value(), "the Width of the Web element", root, c.Width)) {
    return bad;
  }
  return std::nullopt;
}

std::optional<std::string> Checker::Check(pugi::xml_document& doc, Contents& c, Crew& crew) const {
  // The DOM would take a NUL byte for the end of the text and quietly read a part of the file.
  const std::size_t nul = bytes_.find('\0');
  if (nul != std::string_view::npos) return NotWellFormed(nul, "a NUL byte");

  const pugi::xml_parse_result parsed =
      doc.load_buffer(bytes_.data(), bytes_.size(), kParseFlags, pugi::encoding_utf8);
  if (!parsed) return NotWellFormed(parsed.offset, parsed.description());

  pugi::xml_node root;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      return "document type declarations are not accepted" + AtLine(n.offset_debug());
    }
    if (n.type() != pugi::node_element) continue;
    if (root) return NotWellFormed(n.offset_debug(), "a second root element");
    root = n;
  }
  // The DOM refuses a document without an element, so root is there.
  if (auto bad = CheckRoot(root, c)) return bad;

  // The root's child elements are checked in stretches, each handed to the crew as soon as
  // the walk has found it. The first fault of the first stretch that has one is the first
  // fault of the file.
  constexpr std::size_t kStretch = 1024;
  {
    Crew::Group group(crew);
    std::vector<pugi::xml_node> kids;
    auto handOut = [&] {
      Part& part = c.Parts.emplace_back();
      group.Post([this, &part, stretch = std::move(kids)] {
        CheckPart(stretch.data(), stretch.data() + stretch.size(), part);
      });
      kids = {};
      kids.reserve(kStretch);
    };
    kids.reserve(kStretch);
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
      if (e.type() != pugi::node_element) continue;
      kids.push_back(e);
      if (kids.size() == kStretch) handOut();
    }
    if (!kids.empty()) handOut();
    group.Wait();
  }
  for (Part& p : c.Parts) {
    if (p.Bad) return std::move(p.Bad);
  }
  return std::nullopt;
}

// A piece of the root's content, between two of its children: the content's own
// elements are parsed and checked as in the whole document. Only plain markup is taken here;
// a NUL byte, a comment, a CDATA section, a declaration or a processing instruction leaves the
// piece to the whole document's reading.
bool Checker::CheckPiece(std::string_view piece, pugi::xml_document& doc, Part& part) const {
  if (std::memchr(piece.data(), '\0', piece.size())) return false;
  std::size_t nodes = 0, links = 0;  // about as many as the piece holds, for room ahead
  for (std::size_t i = 0; i + 2 < piece.size(); ++i) {
    if (piece[i] != '<') continue;
    const char next = piece[i + 1];
    if (next == '!' || next == '?') return false;
    nodes += next == 'N' && piece[i + 2] == 'o';
    links += next == 'L' && piece[i + 2] == 'i';
  }
  part.Nodes.reserve(nodes);
  part.Links.reserve(links);
  if (!doc.load_buffer(piece.data(), piece.size(), kParseFlags | pugi::parse_fragment,
                       pugi::encoding_utf8)) {
    return false;
  }
  for (pugi::xml_node e = doc.first_child(); e && !part.Bad; e = e.next_sibling()) {
    if (e.type() == pugi::node_element) CheckChild(e, part);
  }
  return !part.Bad;
}

bool Checker::CheckInPieces(const WebCuts& cuts, std::deque<pugi::xml_document>& docs, Contents& c,
                            Crew& crew) const {
  // The prolog and the root's start tag, closed at once, parse as a document of one empty Web
  // element only when the content starts at Body inside that element.
  const std::string_view prolog = bytes_.substr(0, cuts.Body);
  if (prolog.find('\0') != std::string_view::npos) return false;
  std::string head(prolog);
  head += "</Web>";
  pugi::xml_document& top = docs.emplace_back();
  if (!top.load_buffer(head.data(), head.size(), kParseFlags, pugi::encoding_utf8)) return false;
  const pugi::xml_node root = top.first_child();
  if (root.type() != pugi::node_element || root.next_sibling() || root.first_child()) return false;
  if (CheckRoot(root, c)) return false;

  // Every piece ends with a Node's or a Link's end tag, or at the root's end tag. When each
  // piece parses on its own with every element closed, each starts where the whole document's
  // parse is back in the root's content, and its elements are those of the whole document.
  const std::size_t pieces = cuts.Cuts.size() + 1;
  std::vector<char> sound(pieces, 0);
  std::vector<pugi::xml_document*> pieceDocs;
  std::vector<Part*> parts;
  for (std::size_t p = 0; p < pieces; ++p) {
    pieceDocs.push_back(&docs.emplace_back());
    parts.push_back(&c.Parts.emplace_back());
  }
  {
    std::atomic<bool> givenUp{false};  // a piece failed: the others need not start
    Crew::Group group(crew);
    for (std::size_t p = 0; p < pieces; ++p) {
      const std::size_t start = p == 0 ? cuts.Body : cuts.Cuts[p - 1];
      const std::size_t end = p + 1 == pieces ? cuts.End : cuts.Cuts[p];
      group.Post([this, &sound, &pieceDocs, &parts, &givenUp, p,
                  piece = bytes_.substr(start, end - start)] {
        if (givenUp.load(std::memory_order_relaxed)) return;
        sound[p] = CheckPiece(piece, *pieceDocs[p], *parts[p]);
        if (!sound[p]) givenUp.store(true, std::memory_order_relaxed);
      });
    }
    group.Wait();
  }
  return std::all_of(sound.begin(), sound.end(), [](char s) { return s != 0; });
}

// ---- filling the web ----

// Passes on the first five messages and counts the rest.
class CappedPrompts : public Prompts {
 public:
  explicit CappedPrompts(Prompts& inner) : inner_(inner) {}

  Answer Message(const std::string& text, const std::string& title, Icon icon,
                 Buttons buttons) override {
    if (shown_ < kShownSkips) {
      ++shown_;
      return inner_.Message(text, title, icon, buttons);
    }
    ++dropped_;
    return buttons == Buttons::OK ? Answer::OK : Answer::No;
  }
  std::optional<std::string> ChooseFile(FileDialogMode mode, const std::string& initialFolder,
                                        const std::string& fileName,
                                        const std::string& title) override {
    return inner_.ChooseFile(mode, initialFolder, fileName, title);
  }
  NodeEntry NodeDialog(const std::string& title, const std::string& key,
                       const std::string& length) override {
    return inner_.NodeDialog(title, key, length);
  }
  std::optional<MenuItem> ActionMenu() override { return inner_.ActionMenu(); }

  // After the last entry: one message for all that were not shown.
  void ShowDropped() const {
    if (dropped_ == 0) return;
    ShowError(inner_, dropped_ == 1
                          ? std::string("1 more entry of the file was skipped")
                          : std::to_string(dropped_) + " more entries of the file were skipped");
  }

 private:
  Prompts& inner_;
  int shown_ = 0;
  long dropped_ = 0;
};

// The keys of the nodes read, each to its place in file order: open addressing over one array
// of small slots (a part of the key's hash and the place), so that a lookup reads one slot and,
// only when the hashes agree, one key. Lookups may run on several threads at once.
class KeyIndex {
 public:
  explicit KeyIndex(std::size_t keys) {
    std::size_t size = 16;
    while (size < 2 * keys) size *= 2;
    slots_.resize(size);
    mask_ = size - 1;
    keys_.reserve(keys);
  }

  // Appends the key as the next place; false, and nothing changes, when it is there already.
  bool Insert(std::string_view key, std::size_t hash) {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.value < 0) {
        s = Slot{static_cast<std::uint32_t>(hash), static_cast<std::int32_t>(keys_.size())};
        keys_.push_back(key);
        return true;
      }
      if (s.hash == static_cast<std::uint32_t>(hash) && keys_[s.value] == key) return false;
    }
  }

  // Brings the first slot of a hash into the cache ahead of its lookup.
  void Prefetch(std::size_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

  // Then, once the slot is there, the text of the key it holds, which the lookup compares.
  void PrefetchKey(std::size_t hash) const {
    const Slot& s = slots_[hash & mask_];
    if (s.value >= 0) __builtin_prefetch(keys_[s.value].data());
  }

  // The key at a place.
  std::string_view KeyAt(int place) const { return keys_[place]; }

  // The place of the key with the given hash, or -1.
  int Find(std::string_view key, std::size_t hash) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.value < 0) return -1;
      if (s.hash == static_cast<std::uint32_t>(hash) && keys_[s.value] == key) return s.value;
    }
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t value = -1;  // -1: empty
  };
  std::vector<Slot> slots_;
  std::vector<std::string_view> keys_;
  std::size_t mask_ = 0;
};

// The pairs of node places that are linked so far: open addressing over one array.
class PairSet {
 public:
  explicit PairSet(std::size_t pairs) {
    std::size_t size = 16;
    while (size < 2 * pairs) size *= 2;
    slots_.assign(size, kEmpty);
    mask_ = size - 1;
  }

  bool Contains(int a, int b) const {
    const std::uint64_t p = PairOf(a, b);
    for (std::size_t i = SlotOf(p);; i = (i + 1) & mask_) {
      if (slots_[i] == p) return true;
      if (slots_[i] == kEmpty) return false;
    }
  }

  // False, and nothing changes, when the pair is there already.
  bool Insert(int a, int b) {
    const std::uint64_t p = PairOf(a, b);
    for (std::size_t i = SlotOf(p);; i = (i + 1) & mask_) {
      if (slots_[i] == p) return false;
      if (slots_[i] == kEmpty) {
        slots_[i] = p;
        return true;
      }
    }
  }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  static std::uint64_t PairOf(int a, int b) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 |
           static_cast<std::uint32_t>(b);
  }
  std::size_t SlotOf(std::uint64_t p) const {
    return static_cast<std::size_t>((p * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }
  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
};

class Filler {
 public:
  Filler(Editor& ed, CappedPrompts& capped, Contents& c, Crew& crew)
      : crew_(crew),
        web_(ed.web()),
        state_(ed.state()),
        quiet_(ed.web(), ed.state(), capped, ed.frame()),
        capped_(capped),
        contents_(c),
        index_(c.NodeCount()) {}

  void Fill() {
    IndexNodes();
    AddLinks();
    // The nodes' messages come first, as if every node went in before any link. Filing the
    // entry again through InsertNode fails as it did and says why.
    for (const NodeRecord* r : refusedNodes_) {
      [[maybe_unused]] const bool added =
          quiet_.InsertNode(r->X, r->Y, std::string(r->Key), r->Length);
      assert(!added);
    }
    for (const Refusal& r : refused_) Show(r);
    ReleaseNodes();
  }

 private:
  // A link that was not made: MissingNode when an end is not in the web.
  struct Refusal {
    std::size_t Entry;
    LinkResult Result;
    int From;
    int To;
  };

  // The nodes that NodeTable takes, in file order, and their keys in the index; the entries
  // it refuses (a reserved key, a key taken by an earlier entry); NodeCounter raised by the
  // numeric keys of the nodes taken.
  void IndexNodes() {
    nodes_.reserve(contents_.NodeCount());
    nodeHashes_.reserve(contents_.NodeCount());
    // Raising NodeCounter key by key, to the rounded key whenever a key passes it, ends where
    // raising it once for the highest key ends, since rounding keeps the order of keys.
    double highest = web_.NodeCounter;
    constexpr std::size_t kAhead = 16;
    for (Part& p : contents_.Parts) {
      for (std::size_t i = 0; i < p.Nodes.size(); ++i) {
        if (i + kAhead < p.Nodes.size()) index_.Prefetch(p.Nodes[i + kAhead].Hash);
        NodeRecord& r = p.Nodes[i];
        if (r.Reserved || !index_.Insert(r.Key, r.Hash)) {
          refusedNodes_.push_back(&r);
          continue;
        }
        nodes_.push_back(std::move(r.Made));
        nodeHashes_.push_back(r.Hash);
        dashes_ = dashes_ || r.Dash;
        if (r.Value && *r.Value > highest) highest = *r.Value;
      }
    }
    if (highest > web_.NodeCounter) web_.NodeCounter = ToInt16(highest).value_or(kMaxNodeCounter);
    if (!nodes_.empty()) MarkChanged();
  }

  // NodeTable takes the nodes that the index took, which it refuses none of, in one batch
  // made in parts side by side.
  void FillNodeTable() {
    // Room for the entries read and the start and finish nodes that the next rebuild adds.
    web_.NodeTable.Reserve(nodes_.size() + 2);
    std::vector<KeyedTable<Node>::Entry> batch;
    batch.reserve(nodes_.size() + 2);
    batch.resize(nodes_.size());
    const std::size_t parts = PartsFor(crew_, nodes_.size());
    RunParts(crew_, parts, [&](std::size_t p) {
      const std::size_t end = PartStart(nodes_.size(), parts, p + 1);
      for (std::size_t i = PartStart(nodes_.size(), parts, p); i < end; ++i) {
        batch[i] = {nodes_[i]->Key, nodes_[i], nodeHashes_[i]};
      }
    });
    web_.NodeTable.AddDistinct(std::move(batch));
  }

  const NodePtr& NodeAt(int n) const { return nodes_[n]; }

  // Drops the reader's own references to the nodes, side by side: one by one they cost a
  // fetch of every node.
  void ReleaseNodes() {
    const std::size_t parts = PartsFor(crew_, nodes_.size());
    RunParts(crew_, parts, [&](std::size_t p) {
      const std::size_t end = PartStart(nodes_.size(), parts, p + 1);
      for (std::size_t i = PartStart(nodes_.size(), parts, p); i < end; ++i) nodes_[i].reset();
    });
    nodes_ = {};
  }

  void MarkChanged() {
    web_.WebModified = true;
    state_.DirtyWeb = true;
  }

  // Brings the two nodes of a link into the cache ahead of making it: the key at the start of
  // the node, its Length and its Links further on.
  void Prefetch(std::pair<int, int> ends) const {
    for (const int n : {ends.first, ends.second}) {
      if (n < 0) continue;
      const char* p = reinterpret_cast<const char*>(NodeAt(n).get());
      for (std::size_t line = 0; line < sizeof(Node); line += 64) __builtin_prefetch(p + line);
    }
  }

  // Then, once the nodes are there, what making their link looks up: the slots of its key and
  // of the reverse key in LinkTable and the From node's Links.
  void PrefetchTables(std::pair<int, int> ends) {
    const auto [a, b] = ends;
    if (a < 0 || b < 0) return;
    const std::string& from = NodeAt(a)->Key;
    const std::string& to = NodeAt(b)->Key;
    scratch_.assign(to).append(1, '-').append(from);
    web_.LinkTable.Prefetch(scratch_);
    scratch_.assign(from).append(1, '-').append(to);
    web_.LinkTable.Prefetch(scratch_);
    NodeAt(a)->Links.Prefetch(scratch_);
  }

  LinkResult Make(int a, int b) {
    return quiet_.TryAddLink(NodeAt(a), NodeAt(b), LinkLengthOf(NodeAt(a)->Length), false);
  }

  // NodeTable is filled beside the making of the links, which only the loop test waits for.
  void AddLinks() {
    Crew::Group nodeTable(crew_);
    nodeTable.Post([this] { FillNodeTable(); });
    // The two ends of every Link entry, as places in nodes_; -1 for a key that is not in the
    // web. The entries are cut evenly into parts, whichever parts of the file hold them.
    firstLink_.clear();
    std::size_t count = 0;
    for (const Part& p : contents_.Parts) {
      firstLink_.push_back(count);
      count += p.Links.size();
    }
    firstLink_.push_back(count);
    std::vector<std::pair<int, int>> ends(count);
    const std::size_t parts = PartsFor(crew_, count);
    RunParts(crew_, parts, [&](std::size_t p) {
      FindEnds(PartStart(count, parts, p), PartStart(count, parts, p + 1), ends);
    });
    if (dashes_) {
      nodeTable.Wait();
      AddLinksOneByOne(ends);
    } else {
      AddLinksByPlaces(ends, nodeTable);
    }
    nodeTable.Wait();
  }

  // The part of the file that holds Link entry i.
  std::size_t PartOfLink(std::size_t i) const {
    const auto after = std::upper_bound(firstLink_.begin(), firstLink_.end(), i);
    return static_cast<std::size_t>(after - firstLink_.begin()) - 1;
  }

  // Link entry i, in file order.
  const LinkRecord& LinkEntry(std::size_t i) const {
    const std::size_t p = PartOfLink(i);
    return contents_.Parts[p].Links[i - firstLink_[p]];
  }

  // The ends of the Link entries first .. last, which the parts of the file hold in turn.
  void FindEnds(std::size_t first, std::size_t last, std::vector<std::pair<int, int>>& ends) const {
    for (std::size_t i = first, p = first < last ? PartOfLink(first) : 0; i < last; ++p) {
      const std::vector<LinkRecord>& links = contents_.Parts[p].Links;
      const std::size_t from = i - firstLink_[p];
      const std::size_t to = std::min(links.size(), last - firstLink_[p]);
      FindEndsIn(links.data() + from, links.data() + to, ends.data() + i);
      i += to - from;
    }
  }

  void FindEndsIn(const LinkRecord* first, const LinkRecord* last,
                  std::pair<int, int>* ends) const {
    constexpr std::ptrdiff_t kAhead = 16;
    const std::ptrdiff_t n = last - first;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      if (i + kAhead < n) {
        index_.Prefetch(first[i + kAhead].FromHash);
        index_.Prefetch(first[i + kAhead].ToHash);
      }
      if (i + kAhead / 2 < n) {
        index_.PrefetchKey(first[i + kAhead / 2].FromHash);
        index_.PrefetchKey(first[i + kAhead / 2].ToHash);
      }
      ends[i] = {index_.Find(first[i].From, first[i].FromHash),
                 index_.Find(first[i].To, first[i].ToHash)};
    }
  }

  // When no key holds a '-', a link key names one pair of nodes, and the pair alone tells
  // whether AddLink takes the link: it refuses a pair whose reverse is linked, then a pair
  // already linked. The links are then made in one go, while the loop test runs beside.
  void AddLinksByPlaces(const std::vector<std::pair<int, int>>& ends, Crew::Group& nodeTable) {
    PairSet linked(ends.size());
    std::vector<std::pair<int, int>> made;
    made.reserve(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
      const auto [a, b] = ends[i];
      if (a < 0 || b < 0) {
        refused_.push_back({i, LinkResult::MissingNode, a, b});
      } else if (linked.Contains(b, a)) {
        refused_.push_back({i, LinkResult::Reverse, a, b});
      } else if (!linked.Insert(a, b)) {
        refused_.push_back({i, LinkResult::Duplicate, a, b});
      } else {
        made.emplace_back(a, b);
      }
    }
    std::vector<int> order;
    bool loop = false;
    {
      Crew::Group beside(crew_);
      beside.Post([&] {
        order = DepthFirstOrder(nodes_.size(), made);
        loop = std::any_of(made.begin(), made.end(), [&](const std::pair<int, int>& l) {
          return order[l.first] >= order[l.second];
        });
      });
      MakeLinks(made);
      beside.Wait();
    }
    if (loop) {
      nodeTable.Wait();
      refused_ = AddLinksTestingLoops(ends, std::move(order));
    }
  }

  // Makes the links of the pairs as TryAddLink makes them. The nodes are cut into parts, and
  // each part makes the links that leave its nodes, node after node and each node's links in
  // file order, so that every node's Links is filled by one thread as AddLink fills it; each
  // link's LinkTable entry is made there too, at its place in file order. Then each part gives
  // the links that enter its nodes, as the parts that made them list them, their To node, so
  // that a node's count of references only ever changes on one thread at a time; last,
  // LinkTable takes the entries in one batch.
  void MakeLinks(const std::vector<std::pair<int, int>>& made) {
    if (made.empty()) return;
    const std::size_t nodes = nodes_.size();
    // The batch for LinkTable is made ready beside the grouping.
    std::vector<KeyedTable<Link>::Entry> batch;
    Crew::Group room(crew_);
    room.Post([&batch, count = made.size()] { batch.resize(count); });
    // The links grouped by their From node: those of node n are the places first[n] ..
    // first[n+1] of the grouping; toOf gives their To nodes, fileOf their places in made.
    std::vector<int> first(nodes + 1, 0);
    std::vector<char> entered(nodes, 0);
    for (const auto& [a, b] : made) {
      ++first[a + 1];
      entered[b] = 1;
    }
    for (std::size_t n = 0; n < nodes; ++n) first[n + 1] += first[n];
    std::vector<int> toOf(made.size()), fileOf(made.size());
    {
      std::vector<int> fill(first.begin(), first.end() - 1);
      for (std::size_t i = 0; i < made.size(); ++i) {
        const int j = fill[made[i].first]++;
        toOf[j] = made[i].second;
        fileOf[j] = static_cast<int>(i);
      }
    }
    room.Wait();
    const std::size_t parts = PartsFor(crew_, made.size());
    // The part whose nodes a place of nodes_ falls in.
    auto partOf = [nodes, parts](int n) {
      std::size_t q = static_cast<std::size_t>(n) * parts / nodes;
      while (PartStart(nodes, parts, q + 1) <= static_cast<std::size_t>(n)) ++q;
      while (PartStart(nodes, parts, q) > static_cast<std::size_t>(n)) --q;
      return q;
    };
    // The links that part p made, for the To nodes of part q at p * parts + q.
    struct Entering {
      Link* Made;
      int To;
    };
    std::vector<std::vector<Entering>> entering(parts * parts);
    RunParts(crew_, parts, [&](std::size_t p) {
      const int low = static_cast<int>(PartStart(nodes, parts, p));
      const int high = static_cast<int>(PartStart(nodes, parts, p + 1));
      const int end = first[high];
      for (std::size_t q = 0; q < parts; ++q) {
        entering[p * parts + q].reserve((end - first[low]) / parts + (end - first[low]) / 8);
      }
      // The To keys are random reads of text that nothing writes: fetched ahead, and so are
      // the batch's entries, which are written in file order's stead.
      constexpr int kAhead = 8;
      for (int j = first[low]; j < std::min(end, first[low] + kAhead); ++j) {
        __builtin_prefetch(index_.KeyAt(toOf[j]).data());
      }
      for (int n = low; n < high; ++n) {
        Node& from = *NodeAt(n);
        const int count = first[n + 1] - first[n];
        if (entered[n]) from.Initiator = false;
        if (count == 0) continue;
        from.Terminator = false;
        if (count > 1) from.Links.Reserve(count);
        const int32_t length = LinkLengthOf(from.Length);
        for (int j = first[n]; j < first[n + 1]; ++j) {
          if (j + kAhead < end) {
            __builtin_prefetch(index_.KeyAt(toOf[j + kAhead]).data());
            __builtin_prefetch(&batch[fileOf[j + kAhead]], 1);
          }
          const std::string_view to = index_.KeyAt(toOf[j]);  // the To node's Key
          auto link = std::make_shared<Link>();
          link->Key.reserve(from.Key.size() + 1 + to.size());
          link->Key.append(from.Key).append(1, '-').append(to);
          link->Length = static_cast<float>(length);
          link->Nd1 = NodeAt(n);
          [[maybe_unused]] const bool added = from.Links.Add(link->Key, link);
          assert(added);
          entering[p * parts + partOf(toOf[j])].push_back({link.get(), toOf[j]});
          KeyedTable<Link>::Entry& entry = batch[fileOf[j]];
          entry.key = link->Key;
          entry.hash = KeyHash(entry.key);
          entry.item = std::move(link);
        }
      }
    });
    RunParts(crew_, parts, [&](std::size_t q) {
      constexpr std::size_t kAhead = 8;
      for (std::size_t p = 0; p < parts; ++p) {
        const std::vector<Entering>& mine = entering[p * parts + q];
        for (std::size_t k = 0; k < mine.size(); ++k) {
          if (k + 2 * kAhead < mine.size()) __builtin_prefetch(&nodes_[mine[k + 2 * kAhead].To]);
          if (k + kAhead < mine.size()) {
            __builtin_prefetch(mine[k + kAhead].Made, 1);
            // The node's count of references stands just ahead of the node.
            __builtin_prefetch(
                reinterpret_cast<const char*>(NodeAt(mine[k + kAhead].To).get()) - 16, 1);
          }
          mine[k].Made->Nd2 = NodeAt(mine[k].To);
        }
      }
    });
    web_.LinkTable.AddDistinct(std::move(batch));
    MarkChanged();
  }

  // Links go in without the loop test, then one depth-first pass checks them all. Only when a
  // loop turns up are they made again in file order, each tested as AddLink tests it, so that
  // exactly the links that AddLink would refuse one by one are left out.
  void AddLinksOneByOne(const std::vector<std::pair<int, int>>& ends) {
    web_.LinkTable.Reserve(ends.size());
    constexpr std::size_t kAhead = 16;
    std::vector<std::pair<int, int>> made;
    made.reserve(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (i + kAhead < ends.size()) Prefetch(ends[i + kAhead]);
      if (i + kAhead / 2 < ends.size()) PrefetchTables(ends[i + kAhead / 2]);
      const auto [a, b] = ends[i];
      const LinkResult r = a < 0 || b < 0 ? LinkResult::MissingNode : Make(a, b);
      if (r == LinkResult::Added) {
        made.emplace_back(a, b);
      } else {
        refused_.push_back({i, r, a, b});
      }
    }
    std::vector<int> order = DepthFirstOrder(nodes_.size(), made);
    const bool loop = std::any_of(made.begin(), made.end(), [&](const std::pair<int, int>& l) {
      return order[l.first] >= order[l.second];
    });
    if (loop) refused_ = AddLinksTestingLoops(ends, std::move(order));
  }

  // The links that close no loop already stand in the right order, which the loop test starts
  // from, so that only the others cost it a search.
  std::vector<Refusal> AddLinksTestingLoops(const std::vector<std::pair<int, int>>& ends,
                                            std::vector<int> start) {
    RemoveAllLinks();
    std::vector<Refusal> refused;
    LinkOrder order(std::move(start));
    std::unordered_set<std::uint64_t> looping;  // pairs refused as loops so far
    for (std::size_t i = 0; i < ends.size(); ++i) {
      const auto [a, b] = ends[i];
      // AddLink's order of tests: the reverse link first, then the loop, then the duplicate.
      // Links are only ever added here, so a pair that closed a loop once always does.
      const std::uint64_t pair =
          static_cast<std::uint64_t>(a) << 32 | static_cast<std::uint32_t>(b);
      LinkResult r;
      if (a < 0 || b < 0) {
        r = LinkResult::MissingNode;
      } else if (web_.LinkTable.Exists(LinkKey(NodeAt(b)->Key, NodeAt(a)->Key))) {
        r = LinkResult::Reverse;
      } else if (looping.count(pair) || order.WouldLoop(a, b)) {
        r = LinkResult::Loop;
        looping.insert(pair);
      } else {
        r = Make(a, b);
      }
      if (r == LinkResult::Added) {
        order.Add(a, b);
      } else {
        refused.push_back({i, r, a, b});
      }
    }
    return refused;
  }

  // Back to the nodes as they were read, without a link.
  void RemoveAllLinks() {
    web_.LinkTable.ForEach([](const LinkPtr& l) { l->Cleanup(); });
    web_.LinkTable.RemoveAll();
    for (const NodePtr& n : nodes_) {
      n->Links.RemoveAll();
      n->Initiator = n->Terminator = true;
    }
  }

  void Show(const Refusal& r) const {
    if (r.Result == LinkResult::MissingNode) {
      const LinkRecord& e = LinkEntry(r.Entry);
      ShowError(capped_, "The Link ' " + std::string(e.From) + "-" + std::string(e.To) +
                             " ' names a node that is not in the file");
    } else {
      quiet_.ShowLinkRefusal(r.Result, NodeAt(r.From), NodeAt(r.To));
    }
  }

  Crew& crew_;
  Web& web_;
  WindowState& state_;
  Editor quiet_;  // the reader's own editor: its messages go through the cap
  CappedPrompts& capped_;
  Contents& contents_;
  std::vector<NodePtr> nodes_;                   // the nodes read, in file order
  std::vector<std::size_t> nodeHashes_;          // the hashes of their keys
  std::vector<const NodeRecord*> refusedNodes_;  // the Node entries refused, in file order
  KeyIndex index_;                               // their keys, into nodes_
  bool dashes_ = false;                          // some key of nodes_ holds a '-'
  std::vector<std::size_t> firstLink_;           // each part's first Link entry; then all
  std::vector<Refusal> refused_;                 // the links not made, in file order
  std::string scratch_;                          // a link key being built
};

// Reads the whole file into bytes; false with the system's reason when it can't.
constexpr const char* kNotAFile = "Not a regular file";

bool ReadBytes(const std::string& path, std::string& bytes, std::string& reason) {
  // Without blocking: opening a named pipe would otherwise wait for a writer for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    reason = std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Only a file has an end: a pipe, a socket or a device may be read for ever.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : kNotAFile;
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      ::close(fd);
      return false;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

ReadResult Refuse(Editor& ed, const std::string& name, const std::string& reason) {
  ShowError(ed.prompts(), "Cannot read " + name + ": " + reason);
  ed.state().SetDirtyWeb(true);
  return ReadResult{};
}

}  // namespace

std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return path;
  const std::string name = path.substr(slash + 1);
  return name.empty() ? path : name;
}

ReadPlan DefaultReadPlan(std::size_t bytes) {
  ReadPlan plan;
  plan.Helpers = HelpersFor(bytes);
  // Many small pieces rather than one or two a thread: a piece's tree is then mostly still in
  // the cache when its check walks it, and the threads finish closer together.
  constexpr std::size_t kPiecesPerThread = 8;
  plan.Pieces = plan.Helpers == 0 ? 0 : kPiecesPerThread * (plan.Helpers + 1);
  return plan;
}

ReadResult ReadWebBytes(std::string_view bytes, const std::string& name, Editor& ed) {
  return ReadWebBytesPlanned(bytes, name, ed, DefaultReadPlan(bytes.size()));
}

ReadResult ReadWebBytesPlanned(std::string_view bytes, const std::string& name, Editor& ed,
                               const ReadPlan& plan, std::size_t* piecesRead) {
  assert(ed.web().NodeTable.Count() == 0 && ed.web().LinkTable.Count() == 0);
  Crew crew(plan.Helpers);
  const Checker checker(bytes);
  std::deque<pugi::xml_document> docs;  // the texts of contents point into these
  Contents contents;
  std::size_t pieces = 0;
  if (plan.Pieces > 1) {
    const std::optional<WebCuts> cuts = FindWebCuts(bytes, plan.Pieces);
    if (cuts && !cuts->Cuts.empty()) {
      if (checker.CheckInPieces(*cuts, docs, contents, crew)) {
        pieces = cuts->Cuts.size() + 1;
      } else {
        contents = Contents{};
        docs.clear();
      }
    }
  }
  if (piecesRead) *piecesRead = pieces;
  if (pieces == 0) {
    if (auto reason = checker.Check(docs.emplace_back(), contents, crew)) {
      return Refuse(ed, name, *reason);
    }
  }

  CappedPrompts capped(ed.prompts());
  Filler(ed, capped, contents, crew).Fill();
  capped.ShowDropped();
  ed.state().SetDirtyWeb(true);
  // The trees and the entries go side by side, each freed by one thread.
  RunParts(crew, std::max(docs.size(), contents.Parts.size()), [&](std::size_t i) {
    if (i < docs.size()) docs[i].reset();
    if (i < contents.Parts.size()) contents.Parts[i] = Part{};
  });
  return ReadResult{true, contents.Height, contents.Width};
}

ReadResult ReadWeb(const std::string& path, Editor& ed) {
  std::string bytes, reason;
  if (!ReadBytes(path, bytes, reason)) return Refuse(ed, FileNameOf(path), reason);
  return ReadWebBytes(bytes, FileNameOf(path), ed);
}

}  // namespace tarnel
