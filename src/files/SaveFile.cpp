#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "files/WebFile.h"

namespace tarnel {

namespace {
SaveResult Failure(const std::string& path, int error) {
  return SaveResult{false, "Cannot save " + FileNameOf(path) + ": " + std::strerror(error)};
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates a new file next to path that no one else has, open for writing; -1 with errno set
// when the folder can't take one.
int CreateTemporaryBeside(const std::string& path, std::string& tempPath) {
  std::random_device seed;
  std::mt19937 random(seed());
  const std::string stem = FolderOf(path) + "/.tarnel-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = stem + std::to_string(random() % 1000000) + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

bool WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The rename is on disk only once the folder is; a failure here loses nothing, so it is not
// reported.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

SaveResult SaveWebFile(const std::string& named, const std::string& bytes) {
  if (named.empty()) return Failure(named, ENOENT);
  // A name that ends in "/" names a folder, never a file.
  if (named.back() == '/') return Failure(named, EISDIR);

  struct stat old {};
  const bool replacing = ::stat(named.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return Failure(named, EISDIR);
  // Saving writes what a plain write would: a pipe or a device is no web file, and a file the
  // user may not write stays as it is, although its folder would take the rename.
  if (replacing && !S_ISREG(old.st_mode)) {
    return SaveResult{false, "Cannot save " + FileNameOf(named) + ": Not a regular file"};
  }
  if (replacing && ::access(named.c_str(), W_OK) != 0) return Failure(named, errno);
  // Through a symbolic link, the file it leads to takes the new bytes and the link stays.
  std::string path = named;
  if (replacing) {
    if (char* real = ::realpath(named.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }

  std::string tempPath;
  const int fd = CreateTemporaryBeside(path, tempPath);
  if (fd < 0) return Failure(named, errno);

  int error = 0;
  if (!WriteAll(fd, bytes)) error = errno;
  if (!error && replacing && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(tempPath.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(tempPath.c_str());
    return Failure(named, error);
  }
  SyncFolder(path);
  return SaveResult{};
}

}  // namespace tarnel
