#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/LinkOrder.h"
#include "files/WebFile.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

// Whitespace-only text between elements is dropped; whitespace that is an element's whole
// content (a Key of blanks) is kept. Line ends are not rewritten, so every text reads back
// character for character as it was written. DOCTYPE nodes are kept, only to be refused.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes |
                                 pugi::parse_wconv_attribute | pugi::parse_doctype |
                                 pugi::parse_ws_pcdata_single;

constexpr int kShownSkips = 5;

// ---- the check: the whole file, before the web takes anything ----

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

// What a file holds once it has passed the check. The texts point into the document or into
// Joined, so the document must outlive them.
struct Contents {
  float Height = 0;
  float Width = 0;
  std::vector<NodeRecord> Nodes;
  std::vector<LinkRecord> Links;
  std::deque<std::string> Joined;  // texts made of more than one piece
};

class Checker {
 public:
  explicit Checker(std::string_view bytes) : bytes_(bytes) {}

  // The reason for refusing the file, or nullopt when c holds it all.
  std::optional<std::string> Check(pugi::xml_document& doc, Contents& c);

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
  std::string_view TextOf(pugi::xml_node e, Contents& c) const;
  std::optional<std::string> Number(std::string_view text, const char* what, pugi::xml_node where,
                                    float& out) const;
  std::optional<std::string> CheckNode(pugi::xml_node e, Contents& c) const;
  std::optional<std::string> CheckLink(pugi::xml_node e, Contents& c) const;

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

// The text of an element: all the character data inside it, in document order.
std::string_view Checker::TextOf(pugi::xml_node e, Contents& c) const {
  pugi::xml_node first = e.first_child();
  if (!first) return {};
  const bool plain = first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata;
  if (plain && !first.next_sibling()) return first.value();
  std::string joined;
  // A walk without recursion, so that deep nesting can't exhaust the stack.
  for (pugi::xml_node n = first; n && n != e;) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) joined += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n != e && !n.next_sibling()) n = n.parent();
    if (n != e) n = n.next_sibling();
  }
  return c.Joined.emplace_back(std::move(joined));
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

std::optional<std::string> Checker::Number(std::string_view text, const char* what,
                                           pugi::xml_node where, float& out) const {
  const std::optional<float> v = ReadNumber(text);
  if (!v) return std::string(what) + " is not a finite number" + AtLine(where.offset_debug());
  out = *v;
  return std::nullopt;
}

std::optional<std::string> Checker::CheckNode(pugi::xml_node e, Contents& c) const {
  pugi::xml_node kids[4];
  if (!ElementChildren(e, kids, 4)) {
    return "a Node element has fewer than four child elements" + AtLine(e.offset_debug());
  }
  NodeRecord n;
  n.Key = TextOf(kids[0], c);
  if (auto bad = Number(TextOf(kids[1], c), "the X of a Node", kids[1], n.X)) return bad;
  if (auto bad = Number(TextOf(kids[2], c), "the Y of a Node", kids[2], n.Y)) return bad;
  if (auto bad = Number(TextOf(kids[3], c), "the Length of a Node", kids[3], n.Length)) {
    return bad;
  }
  c.Nodes.push_back(n);
  return std::nullopt;
}

std::optional<std::string> Checker::CheckLink(pugi::xml_node e, Contents& c) const {
  pugi::xml_node kids[2];
  if (!ElementChildren(e, kids, 2)) {
    return "a Link element has fewer than two child elements" + AtLine(e.offset_debug());
  }
  c.Links.push_back({TextOf(kids[0], c), TextOf(kids[1], c)});
  return std::nullopt;
}

std::optional<std::string> Checker::Check(pugi::xml_document& doc, Contents& c) {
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

  for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element) continue;
    std::optional<std::string> bad;
    if (std::strcmp(e.name(), "Node") == 0) {
      bad = CheckNode(e, c);
    } else if (std::strcmp(e.name(), "Link") == 0) {
      bad = CheckLink(e, c);
    }
    if (bad) return bad;
  }
  return std::nullopt;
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

void RaiseNodeCounter(Web& web, const std::string& key) {
  std::optional<double> v = WholeNumber(key);
  if (!v) v = NumericTextValue(key);
  if (!v || !(*v > web.NodeCounter)) return;
  web.NodeCounter = ToInt16(*v).value_or(kMaxNodeCounter);
}

// A link's length: its From node's Length rounded to 32 bits; lengths beyond that range stay
// at its ends, so that they remain too long for the analysis instead of turning small.
int32_t LinkLength(float Length) {
  return ToInt32(Length).value_or(Length < 0 ? std::numeric_limits<int32_t>::min()
                                             : std::numeric_limits<int32_t>::max());
}

// The keys of the nodes read, each to its place in file order: open addressing over one array
// of small slots (a part of the key's hash and the place), so that a lookup reads one slot and,
// only when the hashes agree, one key.
class KeyIndex {
 public:
  explicit KeyIndex(std::size_t keys) {
    std::size_t size = 16;
    while (size < 2 * keys) size *= 2;
    slots_.resize(size);
    mask_ = size - 1;
    keys_.reserve(keys);
  }

  static std::size_t HashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

  // Appends the key as the next place; false, and nothing changes, when it is there already.
  bool Insert(std::string_view key) {
    const std::size_t hash = HashOf(key);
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

class Filler {
 public:
  Filler(Editor& ed, CappedPrompts& capped, std::size_t nodeCount)
      : web_(ed.web()),
        quiet_(ed.web(), ed.state(), capped, ed.frame()),
        capped_(capped),
        index_(nodeCount) {}

  void Fill(const Contents& c) {
    AddNodes(c.Nodes);
    AddLinks(c.Links);
  }

 private:
  // A link that was not made: MissingNode when an end is not in the web.
  struct Refusal {
    std::size_t Entry;
    LinkResult Result;
    int From;
    int To;
  };

  void AddNodes(const std::vector<NodeRecord>& entries) {
    // Room for the nodes read and the start and finish nodes that the next rebuild adds.
    web_.NodeTable.Reserve(entries.size() + 2);
    std::string key;
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The slots that the node's key goes to are random reads: fetched a few nodes ahead.
      if (i + kAhead < entries.size()) {
        const std::string_view next = entries[i + kAhead].Key;
        web_.NodeTable.Prefetch(next);
        index_.Prefetch(KeyIndex::HashOf(next));
      }
      const NodeRecord& e = entries[i];
      key.assign(e.Key);
      if (!quiet_.InsertNode(e.X, e.Y, key, e.Length)) continue;  // it has said why
      [[maybe_unused]] const bool fresh = index_.Insert(e.Key);
      assert(fresh);  // NodeTable has just taken the key
      RaiseNodeCounter(web_, key);
    }
    // The web was empty, so its nodes are the ones just read, in file order.
    nodes_ = web_.NodeTable.Items();
  }

  // Brings the two nodes of a link into the cache ahead of making it: the key at the start of
  // the node, its Length and its Links further on.
  void Prefetch(std::pair<int, int> ends) const {
    for (const int n : {ends.first, ends.second}) {
      if (n < 0) continue;
      const char* p = reinterpret_cast<const char*>(nodes_[n].get());
      for (std::size_t line = 0; line < sizeof(Node); line += 64) __builtin_prefetch(p + line);
    }
  }

  // Then, once the nodes are there, what making their link looks up: the slots of its key and
  // of the reverse key in LinkTable and the From node's Links.
  void PrefetchTables(std::pair<int, int> ends) {
    const auto [a, b] = ends;
    if (a < 0 || b < 0) return;
    const std::string& from = nodes_[a]->Key;
    const std::string& to = nodes_[b]->Key;
    scratch_.assign(to).append(1, '-').append(from);
    web_.LinkTable.Prefetch(scratch_);
    scratch_.assign(from).append(1, '-').append(to);
    web_.LinkTable.Prefetch(scratch_);
    nodes_[a]->Links.Prefetch(scratch_);
  }

  LinkResult Make(int a, int b) {
    return quiet_.TryAddLink(nodes_[a], nodes_[b], LinkLength(nodes_[a]->Length), false);
  }

  // Links go in without the loop test, then one depth-first pass checks them all. Only when a
  // loop turns up are they made again in file order, each tested as AddLink tests it, so that
  // exactly the links that AddLink would refuse one by one are left out.
  void AddLinks(const std::vector<LinkRecord>& entries) {
    // The two ends of every link, as places in nodes_; -1 for a key that is not in the web.
    // The lookups are random reads of the index: their slots are fetched a few links ahead.
    std::vector<std::pair<std::size_t, std::size_t>> hashes;
    hashes.reserve(entries.size());
    for (const LinkRecord& e : entries) {
      hashes.emplace_back(KeyIndex::HashOf(e.From), KeyIndex::HashOf(e.To));
    }
    constexpr std::size_t kAhead = 16;
    std::vector<std::pair<int, int>> ends;
    ends.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i + kAhead < entries.size()) {
        index_.Prefetch(hashes[i + kAhead].first);
        index_.Prefetch(hashes[i + kAhead].second);
      }
      if (i + kAhead / 2 < entries.size()) {
        index_.PrefetchKey(hashes[i + kAhead / 2].first);
        index_.PrefetchKey(hashes[i + kAhead / 2].second);
      }
      ends.emplace_back(index_.Find(entries[i].From, hashes[i].first),
                        index_.Find(entries[i].To, hashes[i].second));
    }
    web_.LinkTable.Reserve(entries.size());

    std::vector<Refusal> refused;
    std::vector<std::pair<int, int>> made;
    made.reserve(entries.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (i + kAhead < ends.size()) Prefetch(ends[i + kAhead]);
      if (i + kAhead / 2 < ends.size()) PrefetchTables(ends[i + kAhead / 2]);
      const auto [a, b] = ends[i];
      const LinkResult r = a < 0 || b < 0 ? LinkResult::MissingNode : Make(a, b);
      if (r == LinkResult::Added) {
        made.emplace_back(a, b);
      } else {
        refused.push_back({i, r, a, b});
      }
    }
    std::vector<int> order = DepthFirstOrder(nodes_.size(), made);
    const bool loop = std::any_of(made.begin(), made.end(), [&](const std::pair<int, int>& l) {
      return order[l.first] >= order[l.second];
    });
    if (loop) refused = AddLinksTestingLoops(ends, std::move(order));
    for (const Refusal& r : refused) Show(entries, r);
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
      } else if (web_.LinkTable.Exists(LinkKey(nodes_[b]->Key, nodes_[a]->Key))) {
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

  void Show(const std::vector<LinkRecord>& entries, const Refusal& r) const {
    if (r.Result == LinkResult::MissingNode) {
      const LinkRecord& e = entries[r.Entry];
      ShowError(capped_, "The Link ' " + std::string(e.From) + "-" + std::string(e.To) +
                             " ' names a node that is not in the file");
    } else {
      quiet_.ShowLinkRefusal(r.Result, nodes_[r.From], nodes_[r.To]);
    }
  }

  Web& web_;
  Editor quiet_;  // the reader's own editor: its messages go through the cap
  CappedPrompts& capped_;
  std::vector<NodePtr> nodes_;  // the nodes read, in file order
  KeyIndex index_;              // their keys, into nodes_
  std::string scratch_;         // a link key being built
};

// Reads the whole file into bytes; false with the system's reason when it can't.
bool ReadBytes(const std::string& path, std::string& bytes, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    reason = std::strerror(EISDIR);
    return false;
  }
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

ReadResult ReadWebBytes(std::string_view bytes, const std::string& name, Editor& ed) {
  assert(ed.web().NodeTable.Count() == 0 && ed.web().LinkTable.Count() == 0);
  pugi::xml_document doc;
  Contents contents;
  if (auto reason = Checker(bytes).Check(doc, contents)) return Refuse(ed, name, *reason);

  CappedPrompts capped(ed.prompts());
  Filler(ed, capped, contents.Nodes.size()).Fill(contents);
  capped.ShowDropped();
  ed.state().SetDirtyWeb(true);
  return ReadResult{true, contents.Height, contents.Width};
}

ReadResult ReadWeb(const std::string& path, Editor& ed) {
  std::string bytes, reason;
  if (!ReadBytes(path, bytes, reason)) return Refuse(ed, FileNameOf(path), reason);
  return ReadWebBytes(bytes, FileNameOf(path), ed);
}

}  // namespace tarnel
