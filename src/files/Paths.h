#pragma once

#include <string>

namespace tarnel {

// The file name part of a path, as the messages and the caption show it: what follows its last
// "/" (the whole path when it has none, or when nothing follows it).
std::string FileNameOf(const std::string& path);

// The folder part of a path: what comes before its last "/" ("/" for a file in the root
// folder, "." for a name without a folder: the current folder).
std::string FolderOf(const std::string& path);

// Whether a file (or folder, or anything else) of this path exists.
bool PathExists(const std::string& path);

// Whether the user may make files in this folder: it exists, and may be written and entered.
// False for "".
bool FolderWritable(const std::string& folder);

}  // namespace tarnel
