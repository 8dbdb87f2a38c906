#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FilesFixture.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A fresh folder of its own for every test, removed afterwards.
class SaveTest : public FilesTest {
 protected:
  fs::path folder;
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "tarnel-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    folder = name;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::vector<std::string> Listing(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SaveTest, WritesANewFileAndReplacesAnOldOneKeepingItsMode) {
  const fs::path plan = folder / "plan.xml";
  EXPECT_TRUE(SaveWebFile(plan, "first").Ok);
  EXPECT_EQ(Slurp(plan), "first");

  ::chmod(plan.c_str(), 0640);
  const SaveResult r = SaveWebFile(plan, "second");
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Message, "");
  EXPECT_EQ(Slurp(plan), "second");
  struct stat st {};
  ASSERT_EQ(::stat(plan.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"plan.xml"});  // no temporary file left
}

TEST_F(SaveTest, AFailedSaveSaysWhyAndLeavesEverythingAsItWas) {
  Put(folder / "old.xml", "old");
  fs::create_directory(folder / "sub.xml");
  Put(folder / "sub.xml" / "inside", "kept");
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {folder / "gone" / "plan.xml", "Cannot save plan.xml: No such file or directory"},
      {folder / "sub.xml", "Cannot save sub.xml: Is a directory"},
      {(folder / "sub.xml").string() + "/",
       "Cannot save " + (folder / "sub.xml/").string() + ": Is a directory"},
      {folder / "old.xml" / "plan.xml", "Cannot save plan.xml: Not a directory"},
      {"", "Cannot save : No such file or directory"},
  };
  for (const auto& c : cases) {
    const SaveResult r = SaveWebFile(c.path, "new");
    EXPECT_FALSE(r.Ok) << c.path;
    EXPECT_EQ(r.Message, c.message);
  }
  EXPECT_EQ(Slurp(folder / "old.xml"), "old");
  EXPECT_EQ(Slurp(folder / "sub.xml" / "inside"), "kept");
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"old.xml", "sub.xml"}));
  EXPECT_EQ(Listing(folder / "sub.xml"), std::vector<std::string>{"inside"});
}

// A full disk, as a limit on the size of files this process may write.
TEST_F(SaveTest, AWriteThatRunsOutOfSpaceKeepsTheOldFile) {
  const fs::path plan = folder / "plan.xml";
  Put(plan, "old");
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const SaveResult r = SaveWebFile(plan, std::string(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Message, "Cannot save plan.xml: File too large");
  EXPECT_EQ(Slurp(plan), "old");
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"plan.xml"});
}

TEST_F(SaveTest, WriteWebThenReadWebGivesTheWebBack) {
  Task("A", 2.5f, 500, 500);
  Task("B", 1, 1000, 500);
  Join("A", "B");
  const std::string bytes = Write(6000, 9000);
  const fs::path plan = folder / "plan.xml";
  ASSERT_TRUE(WriteWeb(web, 6000, 9000, plan).Ok);
  EXPECT_EQ(Slurp(plan), bytes);

  web.Clear();
  const ReadResult r = ReadWeb(plan, ed);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Height, 6000);
  EXPECT_EQ(r.Width, 9000);
  EXPECT_EQ(Write(6000, 9000), bytes);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarnel::test
