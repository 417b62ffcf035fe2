// PathText: see private/PathText.h.
#include "PathText.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// Works on paths as text: Clean makes one absolute and drops doubled and trailing slashes, and the
// helpers after it split, join and compare such text without touching the disk. Canonical alone
// asks the file system to resolve links. A relative path starts at the working folder, or at "/"
// when that cannot be read.
std::string WorkingFolder()
{
	char buffer[PATH_MAX];
	if (getcwd(buffer, sizeof(buffer)) == nullptr)
		return "/";
	return buffer;
}

}	// namespace

std::string PathText::Clean(const std::string& text, bool resolveDots)
{
	if (text.empty())
		return "";
	std::string absolute = text[0] == '/' ? text : WorkingFolder() + "/" + text;

	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= absolute.size()) {
		size_t end = absolute.find('/', start);
		if (end == std::string::npos)
			end = absolute.size();
		std::string part = absolute.substr(start, end - start);
		start = end + 1;
		if (part.empty())
			continue;
		if (resolveDots && part == ".")
			continue;
		if (resolveDots && part == "..") {
			// A ".." at the root is dropped: "/../a" gives "/a". Links are not followed, so the
			// result can differ from the folder the kernel would reach.
			if (!parts.empty())
				parts.pop_back();
			continue;
		}
		parts.push_back(part);
	}

	std::string result;
	for (const std::string& part : parts)
		result += "/" + part;
	return result.empty() ? "/" : result;
}

std::string PathText::Parent(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos || slash == 0)
		return "/";
	return path.substr(0, slash);
}

std::string PathText::Leaf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return path;
	return path.substr(slash + 1);
}

std::string PathText::Join(const std::string& folder, const std::string& leaf)
{
	if (leaf.empty())
		return folder;
	if (folder == "/")
		return "/" + leaf;
	return folder + "/" + leaf;
}

bool PathText::IsBelow(const std::string& path, const std::string& root)
{
	if (root == "/")
		return !path.empty() && path[0] == '/';
	if (path.compare(0, root.size(), root) != 0)
		return false;
	// The match must end at a slash or at the path's end, or "/ab" would count as below "/a". A
	// path equal to root counts as below it.
	return path.size() == root.size() || path[root.size()] == '/';
}

std::string PathText::Canonical(const std::string& path)
{
	// The path must exist for realpath to succeed; the buffer it allocates is freed here.
	char* resolved = realpath(path.c_str(), nullptr);
	if (resolved == nullptr)
		return "";
	std::string result = resolved;
	free(resolved);
	return result;
}
