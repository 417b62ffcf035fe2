// Path text helpers shared by BPath, BEntry, the ref registry and the volume
// table, so that every part of the kit splits and compares paths alike. They
// work on text only and never touch the disk, except CanonicalPath.
#pragma once

#include <string>

// An absolute path: relative text is taken relative to the working folder.
// Doubled and trailing slashes go; "." and ".." are resolved lexically when
// resolveDots is set. Empty text gives "".
std::string clean_path(const std::string& text, bool resolveDots);

// The folder part and the last component of a clean absolute path; the
// root's parent is itself and its leaf "".
std::string path_parent(const std::string& path);
std::string path_leaf(const std::string& path);
std::string path_join(const std::string& folder, const std::string& leaf);

// True when path is root or lies below it (both clean and absolute).
bool path_is_below(const std::string& path, const std::string& root);

// The path with every symbolic link resolved (realpath), or "" when some
// part of it does not exist.
std::string canonical_path(const std::string& path);
