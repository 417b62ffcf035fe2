// BaseFolders: see private/BaseFolders.h.
#include "BaseFolders.h"

#include <algorithm>
#include <cstdlib>

#include "PathText.h"
#include "StandardFolders.h"

namespace {

// The user's folder goes in first and keeps that place when the variable lists it again; if it
// can't be located, the system folders stand alone.
std::vector<std::string> UserThenSystem(StandardFolder user, const char* variable,
	const char* fallback)
{
	std::vector<std::string> folders;
	std::string home;
	if (StandardFolders::Locate(user, &home) == B_OK)
		folders.push_back(PathText::Clean(home, true));
	for (const std::string& folder : BaseFolders::Split(getenv(variable), fallback)) {
		if (std::find(folders.begin(), folders.end(), folder) == folders.end())
			folders.push_back(folder);
	}
	return folders;
}

}	// namespace

std::vector<std::string> BaseFolders::Data()
{
	return UserThenSystem(StandardFolder::kData, "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> BaseFolders::Config()
{
	return UserThenSystem(StandardFolder::kSettings, "XDG_CONFIG_DIRS", "/etc/xdg");
}

// Empty and relative pieces are dropped, and a repeated folder keeps its first place.
std::vector<std::string> BaseFolders::Split(const char* list, const char* fallback)
{
	std::vector<std::string> folders;
	std::string text = list != nullptr ? list : "";
	size_t start = 0;
	while (start <= text.size()) {
		size_t end = std::min(text.find(':', start), text.size());
		std::string folder = text.substr(start, end - start);
		// Advanced before the skip below, which would otherwise loop forever. For "/a:/b" start
		// goes 0, 3, 6, and 6 exceeds the size of 5.
		start = end + 1;
		if (folder.empty() || folder[0] != '/')
			continue;
		folder = PathText::Clean(folder, true);
		if (std::find(folders.begin(), folders.end(), folder) == folders.end())
			folders.push_back(folder);
	}
	// Also reached when the list is set but holds no absolute path; the null fallback stops a
	// second recursion.
	if (folders.empty() && fallback != nullptr)
		return Split(fallback, nullptr);
	return folders;
}
