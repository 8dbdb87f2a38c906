#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "model/KeyedTable.h"

namespace tarnel::test {
namespace {

struct Entry {
  std::string Key;
};
using Table = KeyedTable<Entry>;

std::shared_ptr<Entry> Make(const std::string& key) {
  return std::make_shared<Entry>(Entry{key});
}

// The keys of a snapshot of the table's items.
std::vector<std::string> KeysOfItems(const Table& t) {
  std::vector<std::string> keys;
  for (const auto& e : t.Items()) keys.push_back(e->Key);
  return keys;
}

void Fill(Table& t, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) ASSERT_TRUE(t.Add(k, Make(k))) << k;
}

// Gives the item under `from` the key `to` as the web does: its Key first, then its entry filed
// again; a refused key is taken back.
bool Rename(Table& t, const std::string& from, const std::string& to) {
  const std::shared_ptr<Entry> item = t.Item(from);
  if (!item) return false;
  item->Key = to;
  if (t.Refile(from, *item)) return true;
  item->Key = from;
  return false;
}

// A table closes the gaps that removed entries leave once there are more than a few of them;
// every behaviour must hold in small tables and in large ones.
class KeyedTableSizes : public ::testing::TestWithParam<int> {
 protected:
  // "k0" ... "k<n-1>", then "A", "B", "C".
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (int i = 0; i < GetParam(); ++i) keys.push_back("k" + std::to_string(i));
    return keys;
  }
};

TEST_P(KeyedTableSizes, RemovedKeyAddedAgainGoesToTheEnd) {
  Table t;
  std::vector<std::string> keys = Keys();
  Fill(t, keys);
  Fill(t, {"A", "B", "C"});
  t.Remove("B");
  EXPECT_FALSE(t.Exists("B"));
  Fill(t, {"B"});
  for (const char* k : {"A", "C", "B"}) keys.push_back(k);
  EXPECT_EQ(KeysOf(t), keys);
  EXPECT_EQ(t.Count(), keys.size());
}

TEST_P(KeyedTableSizes, DuplicateAddLeavesOrderAndItem) {
  Table t;
  Fill(t, Keys());
  Fill(t, {"A", "B"});
  const auto first = t.Item("A");
  const std::vector<std::string> before = KeysOf(t);
  EXPECT_FALSE(t.Add("A", Make("A")));
  EXPECT_EQ(t.Item("A"), first);
  EXPECT_EQ(KeysOf(t), before);
  EXPECT_EQ(t.Count(), before.size());
}

TEST_P(KeyedTableSizes, AbsentKeysAddNothing) {
  Table t;
  Fill(t, Keys());
  Fill(t, {"A"});
  const std::vector<std::string> before = KeysOf(t);
  EXPECT_EQ(t.Item("Z"), nullptr);
  EXPECT_FALSE(t.Exists("Z"));
  t.Remove("Z");
  t.Remove("Z");
  EXPECT_FALSE(t.Refile("Z", *Make("Y"))) << "an item the table does not hold";
  EXPECT_EQ(KeysOf(t), before);  // and no empty item: KeysOf would crash on one
  EXPECT_EQ(t.Count(), before.size());
}

TEST_P(KeyedTableSizes, KeysAreComparedExactly) {
  Table t;
  Fill(t, Keys());
  Fill(t, {"a", "A", "3", " 3", "3 ", "é", "e"});
  EXPECT_EQ(t.Item(" 3")->Key, " 3");
  EXPECT_EQ(t.Item("a")->Key, "a");
  EXPECT_FALSE(t.Exists("a "));
  EXPECT_EQ(t.Count(), Keys().size() + 7);
}

TEST_P(KeyedTableSizes, RefileKeepsThePlace) {
  Table t;
  Fill(t, {"A", "B", "C"});
  Fill(t, Keys());
  const auto b = t.Item("B");
  ASSERT_TRUE(Rename(t, "B", "X"));
  EXPECT_EQ(t.Item("X"), b);
  EXPECT_FALSE(t.Exists("B"));
  EXPECT_EQ(t.Items()[1], b);
  EXPECT_FALSE(Rename(t, "X", "C")) << "a key held by another entry";
  EXPECT_EQ(t.Item("X"), b);
  EXPECT_EQ(t.Item("C")->Key, "C");
  EXPECT_TRUE(Rename(t, "X", "X"));
  // The old key is free again and a new entry under it goes to the end.
  Fill(t, {"B"});
  EXPECT_EQ(t.Items().back()->Key, "B");
}

TEST_P(KeyedTableSizes, SnapshotIsIndependentOfLaterChanges) {
  Table t;
  Fill(t, Keys());
  Fill(t, {"A", "B"});
  std::weak_ptr<Entry> a = t.Item("A");
  const std::vector<std::shared_ptr<Entry>> snap = t.Items();
  const std::size_t n = snap.size();
  t.Remove("A");
  for (const std::string& k : Keys()) t.Remove(k);
  Fill(t, {"C", "D"});
  ASSERT_EQ(snap.size(), n);
  EXPECT_EQ(snap[n - 2]->Key, "A");  // still readable though its entry is gone
  EXPECT_EQ(snap[n - 1]->Key, "B");
  EXPECT_EQ(KeysOf(t), (std::vector<std::string>{"B", "C", "D"}));
  t.RemoveAll();
  EXPECT_FALSE(a.expired()) << "the snapshot keeps its items alive";
}

// Entries taken out and put back with the places they had stand as before, found under their
// keys; a batch that does not fit changes nothing.
TEST_P(KeyedTableSizes, AddAtPutsEntriesBackAtTheirPlaces) {
  Table t;
  Fill(t, {"A"});
  Fill(t, Keys());
  Fill(t, {"B", "C", "D"});
  const std::vector<std::string> before = KeysOf(t);
  // A, C and D: the first place, one in the middle, the end.
  std::vector<Table::Placed> out;
  for (const std::string& k : {std::string("A"), std::string("C"), before.back()}) {
    const auto at = std::find(before.begin(), before.end(), k) - before.begin();
    out.push_back({static_cast<std::size_t>(at), t.Item(k)});
  }
  for (const Table::Placed& p : out) t.Remove(p.Item->Key);
  const std::vector<std::string> without = KeysOf(t);
  const std::vector<Table::Placed> bad[] = {
      {{0, Make("B")}},                   // present
      {{0, Make("Z")}, {1, Make("Z")}},   // twice
      {{1, Make("Y")}, {0, Make("Z")}},   // places not ascending
      {{without.size() + 1, Make("Z")}},  // beyond the end
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(t.AddAt(b));
    EXPECT_EQ(KeysOf(t), without);
    EXPECT_FALSE(t.Exists("Z"));
  }
  ASSERT_TRUE(t.AddAt(out));
  EXPECT_EQ(KeysOf(t), before);
  EXPECT_EQ(KeysOfItems(t), before);
  EXPECT_EQ(t.Count(), before.size());
  for (const std::string& k : before) EXPECT_EQ(t.Item(k)->Key, k);
  // At the end, as Add puts it.
  ASSERT_TRUE(t.AddAt({{t.Count(), Make("E")}}));
  EXPECT_EQ(KeysOf(t).back(), "E");
  // The keys are filed at their new places.
  t.Remove("C");
  EXPECT_FALSE(t.Exists("C"));
  EXPECT_EQ(t.Item("E")->Key, "E");
  EXPECT_EQ(t.Count(), before.size());
}

// Places counted among some entries only: each entry goes right after the counted entry before
// it, and entries moved to the end keep their order and are found under their keys.
TEST_P(KeyedTableSizes, AddAtCountsPlacesAmongSomeAndMoveToEndKeepsTheOrders) {
  Table t;
  Fill(t, Keys());
  Fill(t, {"A", "x1", "B", "x2", "C"});
  const auto counts = [](std::string_view k, const std::shared_ptr<Entry>&) { return k[0] != 'x'; };
  const std::size_t n = Keys().size();
  ASSERT_TRUE(t.AddAt({{n, Make("P")}, {n + 2, Make("Q")}, {n + 5, Make("R")}}, counts));
  std::vector<std::string> expected = Keys();
  for (const char* k : {"P", "A", "Q", "x1", "B", "x2", "C", "R"}) expected.push_back(k);
  EXPECT_EQ(KeysOf(t), expected);
  EXPECT_FALSE(t.AddAt({{n + 9, Make("S")}}, counts)) << "beyond the end";
  t.MoveToEnd([](std::string_view k, const std::shared_ptr<Entry>&) {
    return k[0] == 'x' || k == "P";
  });
  expected = Keys();
  for (const char* k : {"A", "Q", "B", "C", "R", "P", "x1", "x2"}) expected.push_back(k);
  EXPECT_EQ(KeysOf(t), expected);
  EXPECT_EQ(KeysOfItems(t), expected);
  for (const std::string& k : expected) EXPECT_EQ(t.Item(k)->Key, k);
  EXPECT_EQ(t.Back()->Key, "x2");
  t.Remove("x1");
  ASSERT_TRUE(Rename(t, "P", "Z"));
  EXPECT_FALSE(t.Exists("P"));
  EXPECT_EQ(t.Item("Z")->Key, "Z");
  expected.erase(expected.end() - 2);
  *std::find(expected.begin(), expected.end(), "P") = "Z";
  EXPECT_EQ(KeysOfItems(t), expected);
}

// Room made ahead (which gives a small table its index early) changes nothing that shows.
TEST_P(KeyedTableSizes, RoomMadeAheadKeepsEveryEntry) {
  Table t;
  t.Reserve(static_cast<std::size_t>(GetParam()) + 20);
  Fill(t, {"A", "B"});
  Fill(t, Keys());
  EXPECT_FALSE(t.Add("A", Make("A")));
  t.Remove("A");
  ASSERT_TRUE(Rename(t, "B", "Z"));
  t.Reserve(3);
  Fill(t, {"A"});
  std::vector<std::string> expected{"Z"};
  for (const std::string& k : Keys()) expected.push_back(k);
  expected.push_back("A");
  EXPECT_EQ(KeysOf(t), expected);
  for (const std::string& k : expected) EXPECT_EQ(t.Item(k)->Key, k);
  EXPECT_FALSE(t.Exists("B"));
}

INSTANTIATE_TEST_SUITE_P(SmallAndLarge, KeyedTableSizes, ::testing::Values(0, 5, 40));

TEST(KeyedTable, EmptyTable) {
  Table t;
  EXPECT_TRUE(t.Items().empty());
  EXPECT_EQ(t.Count(), 0u);
  int walked = 0;
  t.ForEach([&](const auto&) { ++walked; });
  EXPECT_EQ(walked, 0);
}

TEST(KeyedTable, RemoveAllFreesTheItemsAndTheTableStaysUsable) {
  Table t;
  std::vector<std::weak_ptr<Entry>> held;
  for (int i = 0; i < 50; ++i) {
    auto e = Make(std::to_string(i));
    held.push_back(e);
    t.Add(e->Key, e);
  }
  t.RemoveAll();
  EXPECT_EQ(t.Count(), 0u);
  for (const auto& w : held) EXPECT_TRUE(w.expired());
  Fill(t, {"7", "1"});
  EXPECT_EQ(KeysOf(t), (std::vector<std::string>{"7", "1"}));
}

// Random adds, removals, re-adds and renames on a large table, compared after every few steps
// with a plain ordered list. Large enough that many removals pass through the compaction of
// removed entries and the index.
TEST(KeyedTable, LargeTableWithManyRemovalsMatchesAPlainList) {
  Table t;
  std::vector<std::string> model;  // keys in insertion order
  std::mt19937 rng(20261222);
  const int kKeys = 40000;
  auto key = [&] { return "n" + std::to_string(std::uniform_int_distribution<>(0, kKeys)(rng)); };
  std::set<std::string> keys;  // the keys of model, for quick lookups
  auto present = [&](const std::string& k) { return keys.count(k) > 0; };
  for (int i = 0; i < kKeys; ++i) Fill(t, {"n" + std::to_string(i)});
  for (int i = 0; i < kKeys; ++i) model.push_back("n" + std::to_string(i));
  // Remove most entries, in an order unrelated to their insertion.
  std::vector<std::string> order = model;
  std::shuffle(order.begin(), order.end(), rng);
  order.resize(kKeys * 9 / 10);
  for (const std::string& k : order) t.Remove(k);
  std::sort(order.begin(), order.end());
  std::erase_if(model, [&](const std::string& k) {
    return std::binary_search(order.begin(), order.end(), k);
  });
  ASSERT_EQ(KeysOf(t), model);
  ASSERT_EQ(KeysOfItems(t), model);
  keys.insert(model.begin(), model.end());
  for (int step = 0; step < 3000; ++step) {
    const std::string k = key();
    switch (rng() % 3) {
      case 0:
        EXPECT_EQ(t.Add(k, Make(k)), !present(k)) << k;
        if (keys.insert(k).second) model.push_back(k);
        break;
      case 1:
        t.Remove(k);
        if (keys.erase(k)) std::erase(model, k);
        break;
      case 2: {
        const std::string to = key() + "r";
        const bool ok = present(k) && !present(to);
        EXPECT_EQ(Rename(t, k, to), ok) << k << " -> " << to;
        if (ok) {
          *std::find(model.begin(), model.end(), k) = to;
          keys.erase(k);
          keys.insert(to);
        }
        break;
      }
    }
    if (step % 250 == 0) {
      ASSERT_EQ(KeysOf(t), model) << "step " << step;
      ASSERT_EQ(KeysOfItems(t), model) << "step " << step;
    }
  }
  ASSERT_EQ(KeysOf(t), model);
  ASSERT_EQ(t.Count(), model.size());
  for (const std::string& k : model) ASSERT_EQ(t.Item(k)->Key, k);
  // The keys taken out and not put back are not found (past every removed entry's cell).
  for (const std::string& k : order) {
    if (!present(k)) {
      ASSERT_FALSE(t.Exists(k)) << k;
    }
  }
}

}  // namespace
}  // namespace tarnel::test
