#include "support/WebWorld.h"

#include <gtest/gtest.h>

#include "model/Numbers.h"

namespace tarnel::test {

NodePtr WebWorld::Task(const std::string& key, float length, float x, float y) {
  const std::size_t shown = prompts.Messages.size();
  EXPECT_TRUE(ed.InsertNode(x, y, key, length)) << key;
  EXPECT_EQ(prompts.Messages.size(), shown) << key;
  return N(key);
}

LinkPtr WebWorld::Join(const NodePtr& from, const NodePtr& to) {
  if (!from || !to) {
    ADD_FAILURE() << "Join of a node that is not in the web";
    return nullptr;
  }
  EXPECT_EQ(ed.AddLink(from, to, LinkLengthOf(from->Length)), LinkResult::Added)
      << from->Key << "-" << to->Key;
  return L(from->Key, to->Key);
}

}  // namespace tarnel::test
