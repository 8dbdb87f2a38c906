#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/KeyedTable.h"

namespace tarnel::test {
namespace {

struct Item {
  std::string Key;
};
using Table = KeyedTable<Item>;

std::vector<std::string> Keys(const Table& t) {
  std::vector<std::string> keys;
  t.ForEach([&](const std::shared_ptr<Item>& i) { keys.push_back(i->Key); });
  return keys;
}

// A batch filed at once must leave the table as the same entries added one by one would,
// whatever the table held before (nothing, a few entries searched linearly, an index, removed
// entries), and the table must go on behaving after it.
TEST(KeyedTableAddDistinctTest, ABatchFilesAsAddsOneByOne) {
  const struct {
    int before;   // entries "b0" ... added first
    int removed;  // of those, the first ones removed again
    int batch;    // entries "n0" ... in the batch
    std::size_t reserve;
  } cases[] = {{0, 0, 1, 0},    {0, 0, 5, 0},  {0, 0, 40, 0},    {0, 0, 40, 1000},
               {3, 0, 2, 0},    {3, 0, 40, 0}, {20, 0, 3, 0},    {20, 15, 3, 0},
               {20, 15, 30, 0}, {6, 6, 9, 0},  {30, 20, 100, 64}};
  for (const auto& c : cases) {
    const std::string what =
        std::to_string(c.before) + "/" + std::to_string(c.removed) + "/" + std::to_string(c.batch);
    Table table, reference;
    for (Table* t : {&table, &reference}) {
      t->Reserve(c.reserve);
      for (int i = 0; i < c.before; ++i) {
        const std::string key = "b" + std::to_string(i);
        ASSERT_TRUE(t->Add(key, std::make_shared<Item>(Item{key})));
      }
      for (int i = 0; i < c.removed; ++i) t->Remove("b" + std::to_string(i));
    }
    std::vector<Table::Entry> batch;
    for (int i = 0; i < c.batch; ++i) {
      const std::string key = "n" + std::to_string(i);
      auto item = std::make_shared<Item>(Item{key});
      ASSERT_TRUE(reference.Add(key, item));
      batch.push_back({key, std::move(item), Table::HashOf(key)});
    }
    table.AddDistinct(std::move(batch));

    ASSERT_EQ(Keys(table), Keys(reference)) << what;
    EXPECT_EQ(table.Count(), reference.Count()) << what;
    for (const std::string& key : Keys(reference)) {
      ASSERT_TRUE(table.Item(key)) << what << " " << key;
      EXPECT_EQ(table.Item(key)->Key, key);
      EXPECT_FALSE(table.Add(key, std::make_shared<Item>(Item{key}))) << what << " " << key;
    }
    EXPECT_FALSE(table.Exists("b0") && c.removed > 0) << what;
    EXPECT_FALSE(table.Exists("x")) << what;

    // Later changes, on both tables alike.
    for (Table* t : {&table, &reference}) {
      t->Remove("n0");
      EXPECT_TRUE(t->Rename("b" + std::to_string(c.before - 1), "renamed") ==
                  (c.before > c.removed))
          << what;
      EXPECT_TRUE(t->Add("x", std::make_shared<Item>(Item{"x"})));
      EXPECT_TRUE(t->Add("n0", std::make_shared<Item>(Item{"n0"})));
    }
    EXPECT_EQ(Keys(table), Keys(reference)) << what;
    EXPECT_TRUE(table.Exists("renamed") == (c.before > c.removed)) << what;
    EXPECT_EQ(table.Item("x")->Key, "x");
  }
}

}  // namespace
}  // namespace tarnel::test
