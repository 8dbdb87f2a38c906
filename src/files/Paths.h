#pragma once

#include <string>

namespace tarnel {

// The file name part of a path, as the messages and the caption show it: what follows its last
// "/" (the whole path when it has none, or when nothing follows it).
std::string FileNameOf(const std::string& path);

// The folder part of a path: what comes before its last "/" ("/" for a file in the root
// folder, "." for a name without a folder: the current folder).
std::string FolderOf(const std::string& path);

}  // namespace tarnel
