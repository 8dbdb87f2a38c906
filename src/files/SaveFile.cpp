#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "files/Paths.h"
#include "files/WebFile.h"

namespace tarnel {

namespace {

SaveResult Failure(const std::string& path, int error) {
  return SaveResult::Failed(path, std::strerror(error));
}

// The file that a save to path writes: path itself, or, when path is a symbolic link, the file
// the chain of links ends at, whether or not that file exists yet. 0, or the errno that tells
// why there is none (ELOOP for a chain that does not end).
int FileBehind(const std::string& path, std::string& file) {
  constexpr int kMostLinks = 40;  // as the system follows them
  file = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (links == kMostLinks) return ELOOP;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(file.c_str(), buf, sizeof buf);
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == sizeof buf) return ENAMETOOLONG;
    const std::string target(buf, static_cast<std::size_t>(n));
    file = target.starts_with('/') ? target : FolderOf(file) + "/" + target;
  }
}

// True when this process belongs to the group, as its own group or one of its others.
bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The permission bits for a file that replaces `old` and has kept its owner, its group, both
// or neither. A user who may not give a file away (only root may) makes the new file the
// user's own. So that no one gets a right the old file did not give them:
// - a new owner gets the rights it had on the old file, as its group or as others;
// - a new group's members may be anyone, so they get only what everyone had: the old group's,
//   the others' and, when the owner changed too, the old owner's rights;
// - others get the others' rights, less the old group's when its members now count as others,
//   and less the old owner's when the old owner does.
// The set-user-ID, set-group-ID and sticky bits stay only when owner and group both do.
mode_t ReplacementMode(const struct stat& old, bool ownerKept, bool groupKept) {
  if (ownerKept && groupKept) return old.st_mode & 07777;
  const mode_t owner = (old.st_mode >> 6) & 7, group = (old.st_mode >> 3) & 7,
               other = old.st_mode & 7;
  mode_t mine = other;  // the rights this process had, by the class the system chose for it
  if (::geteuid() == old.st_uid) {
    mine = owner;
  } else if (InGroup(old.st_gid)) {
    mine = group;
  }
  const mode_t oldOwner = ownerKept ? 7 : owner;  // the old owner's, when it is not the owner
  const mode_t newOwner = ownerKept ? owner : mine;
  const mode_t newGroup = (groupKept ? group : group & other) & oldOwner;
  const mode_t others = other & (groupKept ? 7 : group) & oldOwner;
  return newOwner << 6 | newGroup << 3 | others;
}

// Gives the file open at fd, which replaces `old`, the old file's owner and group where the
// system allows it (another owner only to root; a group only to its members), then its
// permission bits; 0 or the errno of a failure.
int TakeOver(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);  // the group alone, when it can be
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  const mode_t mode = ReplacementMode(old, now.st_uid == old.st_uid, now.st_gid == old.st_gid);
  return ::fchmod(fd, mode) != 0 ? errno : 0;
}

// ---- temporary files ----

// The temporary file of a save is named after its target and the process that makes it:
// "." + target name + ".tarnel-" + process id + "-" + up to six digits + ".tmp". A target name
// too long for that within the folder's longest name keeps its first bytes and a hash of the
// whole name: "." + first bytes + "~" + 16 hex digits + ".tarnel-" ...
constexpr const char* kTemporaryMark = ".tarnel-";
constexpr const char* kTemporaryEnd = ".tmp";
constexpr std::size_t kTemporaryExtra = 32;  // ".", the mark, the id, "-", digits, the end

// The target name as temporary names hold it, for a folder whose names have at most nameMax
// bytes.
std::string TemporaryKey(const std::string& name, std::size_t nameMax) {
  constexpr std::size_t kHash = 17;  // "~" and 16 hex digits
  const std::size_t most = std::max(nameMax, kTemporaryExtra + kHash) - kTemporaryExtra;
  if (name.size() <= most) return name;
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  // Cut between whole characters: a UTF-8 name stays one.
  std::size_t cut = most - kHash;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut) + "~" + hex;
}

// The start shared by the names of the temporary files of saves to path.
std::string TemporaryPrefix(const std::string& path) {
  const std::string folder = FolderOf(path);
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::string name = path.substr(path.find_last_of('/') + 1);
  return "." + TemporaryKey(name, nameMax > 0 ? static_cast<std::size_t>(nameMax) : NAME_MAX) +
         kTemporaryMark;
}

// The process id in the name of a temporary file that starts with the prefix: the digits of a
// positive int, then "-", digits and the end mark, and nothing else; 0 when the name is not
// one.
pid_t ProcessOfTemporary(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(kTemporaryEnd)) return 0;
  name = name.substr(prefix.size(), name.size() - prefix.size() - std::strlen(kTemporaryEnd));
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  const std::string_view id = name.substr(0, dash), serial = name.substr(dash + 1);
  const auto digits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (id.empty() || id.size() > 10 || id[0] == '0' || !digits(id) || !digits(serial)) return 0;
  const long long pid = std::stoll(std::string(id));
  return pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files that earlier saves to path left in its folder when they were
// killed: regular files named for path by a process that no longer runs. Whatever can't be
// looked at stays.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string prefix = TemporaryPrefix(path);
  DIR* dir = ::opendir(FolderOf(path).c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const pid_t pid = ProcessOfTemporary(e->d_name, prefix);
    if (pid == 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
  }
  ::closedir(dir);
}

// A temporary file next to a path that is removed again unless it is kept.
class Temporary {
 public:
  // Creates a file that no one else has, open for writing, owned and with permission bits as
  // it is to be before anything is written to it. A new file (old nullptr) gets what creating
  // it gives (the user's, 0666 less the umask); a replacement gets TakeOver's.
  int Create(const std::string& beside, const struct stat* old) {
    std::random_device seed;
    std::mt19937 random(seed());
    const std::string stem =
        FolderOf(beside) + "/" + TemporaryPrefix(beside) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = stem + std::to_string(random() % 1000000) + kTemporaryEnd;
      // Private at first: an old file's mode may give fewer rights than a new file's.
      fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
      if (fd_ >= 0) {
        path_ = std::move(candidate);
        return old ? TakeOver(fd_, *old) : 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  ~Temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Closes the file; 0 or the errno of the close.
  int Close() {
    const int result = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
  }

  // The file has been renamed into place: nothing to remove.
  void Keep() { kept_ = true; }

 private:
  std::string path_;  // once created
  int fd_ = -1;
  bool kept_ = false;
};

int WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The rename is on disk only once the folder is; a failure here loses nothing, so it is not
// reported.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A write past the limit on the size of the files the program may write (ulimit -f) raises
// SIGXFSZ, whose default action ends the program with its unsaved work and leaves the
// temporary file behind. Ignored, the signal turns into the write's failure EFBIG ("File too
// large"), which the save reports like any other. Set before every save, so that it holds
// whatever has reset the action since; a handler the program has set is left alone.
void IgnoreFileSizeSignal() {
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
    std::signal(SIGXFSZ, SIG_IGN);
  }
}

SaveResult Save(const std::string& named, const std::string& bytes) {
  IgnoreFileSizeSignal();
  if (named.empty()) return Failure(named, ENOENT);
  // A name that ends in "/" names a folder, never a file.
  if (named.back() == '/') return Failure(named, EISDIR);

  // Through symbolic links, the file they lead to takes the new bytes and the links stay.
  std::string path;
  if (const int error = FileBehind(named, path)) return Failure(named, error);
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return Failure(named, EISDIR);
  // Saving writes what a plain write would: a pipe or a device is no web file, and a file the
  // user may not write stays as it is, although its folder would take the rename.
  if (replacing && !S_ISREG(old.st_mode)) {
    return SaveResult::Failed(named, "Not a regular file");
  }
  if (replacing && ::access(path.c_str(), W_OK) != 0) return Failure(named, errno);

  const std::string folder = FolderOf(path);
  RemoveStaleTemporaries(path);
  Temporary temp;
  int error = temp.Create(path, replacing ? &old : nullptr);
  if (!error) error = WriteAll(temp.fd(), bytes);
  if (!error && ::fsync(temp.fd()) != 0) error = errno;
  if (!error) error = temp.Close();
  if (!error && ::rename(temp.path().c_str(), path.c_str()) != 0) error = errno;
  if (error) return Failure(named, error);
  temp.Keep();
  SyncFolder(folder);
  return SaveResult{};
}

}  // namespace

SaveResult SaveResult::Failed(const std::string& path, const std::string& reason) {
  return SaveResult{false, "Cannot save " + FileNameOf(path) + ": " + reason, reason};
}

SaveResult SaveWebFile(const std::string& path, const std::string& bytes) {
  try {
    return Save(path, bytes);
  } catch (const std::bad_alloc&) {
    return SaveResult::Failed(path, "not enough memory");
  }
}

}  // namespace tarnel
