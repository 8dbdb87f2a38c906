/*
 * Empties the web, gives a node a new key together with its links, and sorts reserved keys from
 * free ones. A re-keying takes two calls: LinksRekeyed works out the new link keys without
 * changing anything, so the caller can check them for clashes, and Rekey then applies that same
 * list.
 */
#include "model/Web.h"

#include <cassert>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tarnel {

void Web::Clear() {
  NodeTable.ForEach([](const NodePtr& n) { n->Cleanup(); });
  LinkTable.ForEach([](const LinkPtr& l) { l->Cleanup(); });
  NodeTable.RemoveAll();
  LinkTable.RemoveAll();
  // InLink hands out link pointers read from Dense, so the analysis is dropped together with the
  // links.
  Order.Clear();
  Dense = DenseWeb{};
  Analysed = AnalysisOutputs{};
}

std::vector<Web::Rekeyed> Web::LinksRekeyed(const NodePtr& Nd, const std::string& Key) const {
  std::vector<Rekeyed> links;
  std::size_t place = 0;
  LinkTable.ForEach([&](const LinkPtr& l) {
    // Counted before the test, so links that don't touch Nd count too: matches at entries 1 and 3
    // get places 1 and 3.
    const std::size_t at = place++;
    if (l->Nd1 != Nd && l->Nd2 != Nd) return;
    links.push_back(
        {l, LinkKey(l->Nd1 == Nd ? Key : l->Nd1->Key, l->Nd2 == Nd ? Key : l->Nd2->Key), at});
  });
  return links;
}

void Web::Rekey(const NodePtr& Nd, const std::string& Key, const std::vector<Rekeyed>& links) {
  // Two steps, so that a new key equal to the old key of another link being re-keyed never
  // meets it: first every link to a temporary key that no table holds, then to its new key.
  std::size_t serial = 0;
  // Refile needs the old key, as the link already holds the new one. It runs outside the assert,
  // so that builds without asserts still refile.
  const auto rename = [this](Link& l, const std::string& key) {
    const std::string old = std::exchange(l.Key, key);
    [[maybe_unused]] const bool inTable = LinkTable.Refile(old, l);
    [[maybe_unused]] const bool inLinks = l.Nd1->Links.Refile(old, l);
    assert(inTable && inLinks);
  };
  // For example, re-keying "A" to "A-B" turns link "A-C" into "A-B-C", the old key of a link from
  // "A" to "B-C".
  for (const Rekeyed& m : links) {
    std::string tmp;
    do {
      tmp = "\x01rekey\x01" + std::to_string(serial++);
    } while (LinkTable.Exists(tmp) || m.Link->Nd1->Links.Exists(tmp));
    rename(*m.Link, tmp);
  }
  for (const Rekeyed& m : links) rename(*m.Link, m.NewKey);
  const std::string old = std::exchange(Nd->Key, Key);
  [[maybe_unused]] const bool filed = NodeTable.Refile(old, *Nd);
  assert(filed);
}

bool IsReservedKey(const std::string& key) {
  return key == kStartKey || key == kFinishKey;
}

bool IsReservedTaskKey(const std::string& key) {
  const std::string start = kStartKey, finish = kFinishKey;
  // The dash counts: "St-1" and "A-Fn" are reserved, "Stage" is free.
  return IsReservedKey(key) || key.starts_with(start + "-") || key.starts_with(finish + "-") ||
         key.ends_with("-" + start) || key.ends_with("-" + finish);
}

namespace {
// Must stay in step with kStartKey and kFinishKey.
constexpr std::string_view kStartLinkPrefix = "St-";
constexpr std::string_view kFinishLinkSuffix = "-Fn";
}  // namespace

bool IsStartLinkKey(std::string_view key) {
  return key.starts_with(kStartLinkPrefix);
}

bool IsFinishLinkKey(std::string_view key) {
  return key.ends_with(kFinishLinkSuffix);
}

}  // namespace tarnel
