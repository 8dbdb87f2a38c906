/*
 * Splits paths by their text alone and asks the system whether one exists or a folder can take
 * files.
 */
#include "files/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return path;
  const std::string name = path.substr(slash + 1);
  return name.empty() ? path : name;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the slash is at 0, where substr would give an empty text.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool FolderWritable(const std::string& folder) {
  return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace tarnel
