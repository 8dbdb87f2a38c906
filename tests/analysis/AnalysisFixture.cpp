/*
 * Turns the state an analysis leaves on a web into values a test can compare and print. Fields are
 * copied out by position, so two snapshots match up only while the web's tables keep their members
 * and order.
 */
#include "AnalysisFixture.h"

#include "model/Numbers.h"

namespace tarnel {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TaskTimes.
void PrintTo(const TaskTimes& t, std::ostream* os) {
  *os << "ES " << t.EarlyStart << " EF " << t.EarlyFinish << " LS " << t.LateStart << " LF "
      << t.LateFinish << " TF " << t.TotalFloat << " FF " << t.FreeFloat;
}
}  // namespace tarnel

namespace tarnel::test {

// InLink keeps raw pointers: a snapshot owns no link, and equality means the same Link object, not
// an equal key.
Fields TakeFields(const Web& web) {
  Fields f;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    f.Distance.push_back(web.Distance(*n));
    f.InLink.push_back(web.InLink(*n));
  });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    f.InTree.push_back(web.InTree(*l));
    f.Critical.push_back(web.Critical(*l));
  });
  return f;
}

// Both snapshots need an entry for every node and link now in web, as the indexing is unchecked.
// Nodes are compared first, so a wrong Distance is reported before the tree flags that follow from
// it.
std::string FirstDifference(const Web& web, const Fields& want, const Fields& got) {
  const auto nodes = web.NodeTable.Items();
  const auto links = web.LinkTable.Items();
  auto linkName = [](const Link* l) { return l ? l->Key : std::string("none"); };
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (want.Distance[i] != got.Distance[i]) {
      return nodes[i]->Key + ".Distance " + std::to_string(want.Distance[i]) +
             " != " + std::to_string(got.Distance[i]);
    }
    if (want.InLink[i] != got.InLink[i]) {
      return nodes[i]->Key + ".InLink " + linkName(want.InLink[i]) +
             " != " + linkName(got.InLink[i]);
    }
  }
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (want.InTree[i] != got.InTree[i]) return links[i]->Key + ".InTree";
    if (want.Critical[i] != got.Critical[i]) return links[i]->Key + ".Critical";
  }
  return "";
}

std::vector<std::string> AnalysisTest::CriticalKeys() const {
  std::vector<std::string> keys;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (web.Critical(*l)) keys.push_back(l->Key);
  });
  return keys;
}

std::vector<std::string> AnalysisTest::TreeKeys() const {
  std::vector<std::string> keys;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (web.InTree(*l)) keys.push_back(l->Key);
  });
  return keys;
}

}  // namespace tarnel::test
