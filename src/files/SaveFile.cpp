#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <string>

#include "files/WebFile.h"

namespace tarnel {

namespace {

SaveResult Failure(const std::string& path, int error) {
  return SaveResult::Failed(path, std::strerror(error));
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

// A temporary file next to a path that is removed again unless it is kept.
class Temporary {
 public:
  // Creates a file that no one else has, open for writing, with the given permission bits
  // before anything is written to it. A new file (mode nullopt) gets those that creating it
  // gives (0666 less the umask); a replacement gets the old file's.
  int Create(const std::string& beside, const std::optional<mode_t>& mode) {
    std::random_device seed;
    std::mt19937 random(seed());
    const std::string stem = FolderOf(beside) + "/.tarnel-";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = stem + std::to_string(random() % 1000000) + ".tmp";
      // Private at first: an old file's mode may give fewer rights than a new file's.
      fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666);
      if (fd_ >= 0) {
        path_ = std::move(candidate);
        return mode && ::fchmod(fd_, *mode) != 0 ? errno : 0;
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
  Temporary temp;
  std::optional<mode_t> mode;
  if (replacing) mode = old.st_mode & 07777;
  int error = temp.Create(path, mode);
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
