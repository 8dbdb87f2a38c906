#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FilesFixture.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

using SaveTest = FolderTest;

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

// A limit on the size of the files the program may write, as `ulimit -f` sets it: the save that
// passes it fails with the system's reason, leaves no temporary file, and the program goes on.
// The saves run in a process of their own that starts with the signal for a file too large at
// its default action, which kills the process.
TEST_F(SaveTest, ASavePastTheFileSizeLimitFailsAndTheProgramGoesOn) {
  for (int i = 0; i < 2000; ++i) Task(std::to_string(i), 1, 500.0f * static_cast<float>(i), 500);
  const fs::path plan = folder / "plan.xml";
  Put(plan, "old");
  GTEST_FLAG_SET(death_test_style, "fast");  // the child saves into this test's folder
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{};
        small.rlim_cur = small.rlim_max = 16384;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const SaveResult old = WriteWeb(web, 7410, 8265, plan);
        const SaveResult made = WriteWeb(web, 7410, 8265, folder / "new.xml");
        std::_Exit(!old.Ok && old.Message == "Cannot save plan.xml: File too large" && !made.Ok &&
                           made.Message == "Cannot save new.xml: File too large"
                       ? 0
                       : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Slurp(plan), "old");
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"plan.xml"});
}

// A save does what a plain write would: through a link into the file it leads to, never into
// a pipe (nor a device, which a test must not risk replacing), and not over a file the user
// may not write.
TEST_F(SaveTest, ASaveGoesThroughLinksAndLeavesWhatItMayNotWriteAlone) {
  fs::create_directory(folder / "real");
  Put(folder / "real" / "plan.xml", "old");
  fs::create_symlink("real/plan.xml", folder / "link.xml");
  EXPECT_TRUE(SaveWebFile(folder / "link.xml", "new").Ok);
  EXPECT_TRUE(fs::is_symlink(folder / "link.xml"));
  EXPECT_EQ(Slurp(folder / "real" / "plan.xml"), "new");
  EXPECT_EQ(Listing(folder / "real"), std::vector<std::string>{"plan.xml"});

  ASSERT_EQ(::mkfifo((folder / "pipe.xml").c_str(), 0666), 0);
  const SaveResult pipe = SaveWebFile(folder / "pipe.xml", "new");
  EXPECT_FALSE(pipe.Ok);
  EXPECT_EQ(pipe.Message, "Cannot save pipe.xml: Not a regular file");
  EXPECT_TRUE(fs::is_fifo(folder / "pipe.xml"));
}

// A read-only file in a folder that anyone may write: the rename would replace it, a plain
// write would not. The save runs as another user in a process of its own, since this one may
// be root, who may write anything.
TEST_F(SaveTest, AFileTheUserMayNotWriteIsNotReplaced) {
  const fs::path plan = folder / "plan.xml";
  Put(plan, "old");
  ASSERT_EQ(::chmod(plan.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (::getuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
        const SaveResult r = SaveWebFile(plan, "new");
        std::_Exit(!r.Ok && r.Message == "Cannot save plan.xml: Permission denied" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Slurp(plan), "old");
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"plan.xml"});
}

// ---- owner and group ----

struct Owners {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  friend bool operator==(const Owners&, const Owners&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Owners& o) {
    return os << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
  }
};

Owners OwnersOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// A file of one owner and group made by another user: root may give it both.
TEST_F(SaveTest, RootSavingAnotherUsersFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const fs::path plan = folder / "plan.xml";
  for (const Owners old : {Owners{12345, 23456, 0600}, Owners{12345, 23456, 0640}}) {
    Put(plan, "old");
    ASSERT_EQ(::chown(plan.c_str(), old.uid, old.gid), 0);
    ASSERT_EQ(::chmod(plan.c_str(), old.mode), 0);
    ASSERT_TRUE(SaveWebFile(plan, "new").Ok);
    EXPECT_EQ(Slurp(plan), "new");
    EXPECT_EQ(OwnersOf(plan), old);
  }
}

// A user who may write another's file replaces it with a file of the user's own: the group stays
// when the user belongs to it, and no one gets a right the old file did not give them. The
// saves run as that user, in a process of its own.
TEST_F(SaveTest, AUsersSaveOfAnotherUsersFileKeepsTheGroupItMayAndGivesNoNewRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "the test takes on another user, which needs root";
  constexpr uid_t kUser = 23457, kOther = 12345;
  constexpr gid_t kOwnGroup = 30000, kFileGroup = 23456;
  const struct {
    const char* what;
    bool inGroup;  // the user belongs to the file's group
    Owners old;
    Owners made;
  } cases[] = {
      {"the group's file, written through the group",
       true,
       {kOther, kFileGroup, 0660},
       {kUser, kFileGroup, 0660}},
      {"read by all", true, {kOther, kFileGroup, 0664}, {kUser, kFileGroup, 0664}},
      // The group may write but not read: as the owner, the user may not read either.
      {"written, not read, by the group",
       true,
       {kOther, kFileGroup, 0620},
       {kUser, kFileGroup, 0220}},
      // The user's own file in a group it has left: the new group gets nothing.
      {"the user's own file", false, {kUser, kFileGroup, 0660}, {kUser, kOwnGroup, 0600}},
      {"written by all", false, {kOther, kFileGroup, 0666}, {kUser, kOwnGroup, 0666}},
      // The old group had no rights; as others, its members would have got some.
      {"written by all but the group", false, {kOther, kFileGroup, 0606}, {kUser, kOwnGroup, 0600}},
  };
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  GTEST_FLAG_SET(death_test_style, "fast");  // the child saves into this test's folder
  const fs::path plan = folder / "plan.xml";
  const gid_t groups[] = {kOwnGroup, kFileGroup};
  for (const auto& c : cases) {
    Put(plan, "old");
    ASSERT_EQ(::chown(plan.c_str(), c.old.uid, c.old.gid), 0);
    ASSERT_EQ(::chmod(plan.c_str(), c.old.mode), 0);
    EXPECT_EXIT(
        {
          if (::setgroups(c.inGroup ? 2 : 1, groups) != 0 || ::setgid(kOwnGroup) != 0 ||
              ::setuid(kUser) != 0) {
            std::_Exit(3);
          }
          std::_Exit(SaveWebFile(plan, "new").Ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what;
    EXPECT_EQ(Slurp(plan), "new") << c.what;
    EXPECT_EQ(OwnersOf(plan), c.made) << c.what;
  }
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
  const ReadOutcome r = ReadWeb(plan, ed);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Height, 6000);
  EXPECT_EQ(r.Width, 9000);
  EXPECT_EQ(Write(6000, 9000), bytes);
  EXPECT_TRUE(r.Skipped.empty());
}

// Through a link to a file that is not there yet, the file is made where the link points, and
// the link stays; a chain of links that never ends is refused and nothing is made.
TEST_F(SaveTest, ASaveThroughADanglingLinkMakesTheFileItNames) {
  fs::create_directory(folder / "real");
  fs::create_symlink("real/new.xml", folder / "relative.xml");
  fs::create_symlink(folder / "real" / "other.xml", folder / "absolute.xml");
  fs::create_symlink("relative.xml", folder / "chain.xml");
  const struct {
    const char* link;
    const char* made;
  } cases[] = {
      {"relative.xml", "new.xml"}, {"absolute.xml", "other.xml"}, {"chain.xml", "new.xml"}};
  for (const auto& c : cases) {
    const SaveResult r = SaveWebFile(folder / c.link, c.link);
    EXPECT_TRUE(r.Ok) << c.link << ": " << r.Message;
    EXPECT_TRUE(fs::is_symlink(folder / c.link)) << c.link;
    EXPECT_EQ(Slurp(folder / "real" / c.made), c.link);
  }
  EXPECT_EQ(Listing(folder / "real"), (std::vector<std::string>{"new.xml", "other.xml"}));

  fs::create_symlink("loop-b.xml", folder / "loop-a.xml");
  fs::create_symlink("loop-a.xml", folder / "loop-b.xml");
  fs::create_symlink("self.xml", folder / "self.xml");
  for (const char* loop : {"loop-a.xml", "self.xml"}) {
    const SaveResult r = SaveWebFile(folder / loop, "new");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message,
              "Cannot save " + std::string(loop) + ": Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(folder / loop));
  }
  EXPECT_EQ(Listing(folder),
            (std::vector<std::string>{"absolute.xml", "chain.xml", "loop-a.xml", "loop-b.xml",
                                      "real", "relative.xml", "self.xml"}));
}

// ---- saves that are killed ----

// Saves to target in a process of its own that its first write kills, as a signal or a crash
// may kill a save: the file size limit of 0 stops it there, which leaves the temporary file as
// it was then. Returns the id of the process, which has ended.
pid_t SaveKilledAtItsFirstByte(const fs::path& target, mode_t umaskBits = 022) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::umask(umaskBits);
    // Saving leaves a handler of the program's own in place: this one ends the process as the
    // signal's default action does.
    std::signal(SIGXFSZ, [](int) {
      std::signal(SIGXFSZ, SIG_DFL);
      std::raise(SIGXFSZ);
    });
    const rlimit none{};
    ::setrlimit(RLIMIT_CORE, &none);
    ::setrlimit(RLIMIT_FSIZE, &none);
    SaveWebFile(target, "new");
    std::_Exit(0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  return child;
}

// The one name in the folder that is not among those given.
std::string OneMore(const fs::path& folder, const std::vector<std::string>& known) {
  std::vector<std::string> more;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename();
    if (std::find(known.begin(), known.end(), name) == known.end()) more.push_back(name);
  }
  EXPECT_EQ(more.size(), 1u);
  return more.empty() ? "" : more.front();
}

// The permission bits of the temporary file of a save killed at its first byte, which this
// removes.
mode_t ModeOfASaveKilledAtItsFirstByte(const fs::path& plan, mode_t umaskBits) {
  const fs::path folder = plan.parent_path();
  std::vector<std::string> before;
  for (const auto& e : fs::directory_iterator(folder)) before.push_back(e.path().filename());
  SaveKilledAtItsFirstByte(plan, umaskBits);
  const fs::path temporary = folder / OneMore(folder, before);
  struct stat st {};
  ::stat(temporary.c_str(), &st);
  fs::remove(temporary);
  return st.st_mode & 07777;
}

TEST_F(SaveTest, ATemporaryFileNeverHasMoreRightsThanTheFileItReplaces) {
  const fs::path plan = folder / "plan.xml";
  Put(plan, "old");
  for (const mode_t mode : {0600, 0640, 0660}) {
    ASSERT_EQ(::chmod(plan.c_str(), mode), 0);
    EXPECT_EQ(ModeOfASaveKilledAtItsFirstByte(plan, 022), mode) << std::oct << mode;
    EXPECT_EQ(Slurp(plan), "old");
  }
  EXPECT_EQ(ModeOfASaveKilledAtItsFirstByte(folder / "new.xml", 027), 0640u);
  EXPECT_EQ(ModeOfASaveKilledAtItsFirstByte(folder / "new.xml", 077), 0600u);
}

// A killed save leaves its temporary file, named after the file it was saving and the process
// it ran in. The next save of that file removes those of processes that no longer run, and
// nothing else: not another file's, not one of a process that runs, not one that is not a
// regular file, not a name that only starts like one.
TEST_F(SaveTest, ASaveRemovesWhatKilledSavesOfItsFileLeft) {
  const fs::path plan = folder / "plan.xml", other = folder / "other.xml";
  Put(plan, "old");
  Put(other, "old");
  Put(folder / "kept", "kept");
  const pid_t dead = SaveKilledAtItsFirstByte(plan);
  const std::string stale = OneMore(folder, {"plan.xml", "other.xml", "kept"});
  SaveKilledAtItsFirstByte(other);
  const std::string otherStale = OneMore(folder, {"plan.xml", "other.xml", "kept", stale});
  EXPECT_TRUE(stale.starts_with(".plan.xml.")) << stale;
  EXPECT_TRUE(otherStale.starts_with(".other.xml.")) << otherStale;

  // Names like the stale one's, of a process that runs and of the dead one.
  const std::string pid = "-" + std::to_string(dead) + "-";
  ASSERT_NE(stale.find(pid), std::string::npos) << stale;
  const std::string head = stale.substr(0, stale.find(pid));
  const std::string live = head + "-" + std::to_string(::getpid()) + "-1.tmp";
  const std::string folderLike = head + pid + "2.tmp", pipeLike = head + pid + "3.tmp",
                    linkLike = head + pid + "4.tmp", longer = stale + "~";
  Put(folder / live, "live");
  Put(folder / longer, "longer");
  fs::create_directory(folder / folderLike);
  ASSERT_EQ(::mkfifo((folder / pipeLike).c_str(), 0666), 0);
  fs::create_symlink("kept", folder / linkLike);

  ASSERT_TRUE(SaveWebFile(plan, "new").Ok);
  EXPECT_EQ(Slurp(plan), "new");
  std::vector<std::string> expected = {"plan.xml", "other.xml", "kept",   otherStale, live,
                                       longer,     folderLike,  pipeLike, linkLike};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(folder), expected);
  EXPECT_EQ(Slurp(folder / "kept"), "kept");

  ASSERT_TRUE(SaveWebFile(other, "new").Ok);
  expected.erase(std::find(expected.begin(), expected.end(), otherStale));
  EXPECT_EQ(Listing(folder), expected);
}

// Names as long as a folder takes: the temporary file's name fits all the same, and stays
// apart from that of another long name that starts the same.
TEST_F(SaveTest, ALongNameGetsATemporaryFileOfItsOwn) {
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 20);
  const std::string base(static_cast<std::size_t>(nameMax) - 5, 'n');
  const fs::path one = folder / (base + "1.xml"), two = folder / (base + "2.xml");
  Put(one, "old");
  Put(two, "old");
  SaveKilledAtItsFirstByte(one);
  const std::string staleOne = OneMore(folder, {one.filename(), two.filename()});
  SaveKilledAtItsFirstByte(two);
  const std::string staleTwo = OneMore(folder, {one.filename(), two.filename(), staleOne});
  EXPECT_LE(staleOne.size(), static_cast<std::size_t>(nameMax));
  EXPECT_NE(staleOne.substr(0, staleOne.find(".tarnel-")),
            staleTwo.substr(0, staleTwo.find(".tarnel-")));

  ASSERT_TRUE(SaveWebFile(one, "new").Ok);
  EXPECT_EQ(Slurp(one), "new");
  std::vector<std::string> expected = {one.filename(), two.filename(), staleTwo};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(folder), expected);
}

}  // namespace
}  // namespace tarnel::test
