#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Selection.h"
#include "model/Editor.h"
#include "model/Web.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"
#include "support/WebWorld.h"

namespace tarnel {
// For failure messages: "ES 0 EF 2 LS 3 LF 5 TF 3 FF 3".
void PrintTo(const TaskTimes& t, std::ostream* os);
}  // namespace tarnel

namespace tarnel::test {

// Every field the analysis writes, in NodeTable and LinkTable order.
struct Fields {
  std::vector<int16_t> Distance;
  std::vector<const Link*> InLink;
  std::vector<bool> InTree;
  std::vector<bool> Critical;
  bool operator==(const Fields&) const = default;
};

Fields TakeFields(const Web& web);
// The first difference between two pictures of the same web, for a failure message.
std::string FirstDifference(const Web& web, const Fields& want, const Fields& got);

// A web with the editor over it.
class AnalysisTest : public ::testing::Test, protected WebWorld {
 protected:
  // The keys of the links with Critical set, and of those with InTree set, in LinkTable order.
  std::vector<std::string> CriticalKeys() const;
  std::vector<std::string> TreeKeys() const;
};

}  // namespace tarnel::test
