// PathText: the text of paths, shared by BPath, BEntry, the ref registry and
// the volume table, so that every part of the kit splits and compares paths
// alike. It works on text only and never touches the disk, except Canonical.
#pragma once

#include <string>

class PathText {
public:
	// An absolute path: relative text is taken relative to the working
	// folder. Doubled and trailing slashes go; "." and ".." are resolved
	// lexically when resolveDots is set. Empty text gives "".
	static std::string Clean(const std::string& text, bool resolveDots);

	// The folder part and the last component of a clean absolute path; the
	// root's parent is itself and its leaf "".
	static std::string Parent(const std::string& path);
	static std::string Leaf(const std::string& path);
	static std::string Join(const std::string& folder, const std::string& leaf);

	// True when path is root or lies below it (both clean and absolute).
	static bool IsBelow(const std::string& path, const std::string& root);

	// The path with every symbolic link resolved (realpath), or "" when some
	// part of it does not exist.
	static std::string Canonical(const std::string& path);
};
