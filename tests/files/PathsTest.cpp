#include "files/Paths.h"

#include <string>

#include <gtest/gtest.h>

namespace tarnel::test {
namespace {

// The caption, the messages, the save's temporary files and the export dialog all split paths
// here, so a name without a folder, a file in the root folder and a trailing "/" must agree.
TEST(PathsTest, SplitsAPathIntoItsFolderAndItsFileName) {
  struct Case {
    std::string path, folder, name;
  };
  for (const Case& c :
       {Case{"/home/ann/plan.xml", "/home/ann", "plan.xml"}, Case{"plan.xml", ".", "plan.xml"},
        Case{"/plan.xml", "/", "plan.xml"}, Case{"sub/plan.v2.xml", "sub", "plan.v2.xml"},
        Case{"odd/", "odd", "odd/"}}) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
  }
}

}  // namespace
}  // namespace tarnel::test
