// IconTheme: see private/IconTheme.h.
#include "IconTheme.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "BaseFolders.h"
#include "KeyFile.h"
#include "StandardFolders.h"

namespace {

// Finds the file for an icon name and size among themes spread over several base folders. SetTo
// builds the ordered theme list: the chosen theme, its parents depth first, then hicolor; a
// theme's folders come from its index, or from a listing of the disk when no index loads. Find
// walks that list, stops at the first theme that holds the icon in whatever size, and then tries
// loose files in the base folders. SetTo has to come before Find, which looks up plain names only
// in what SetTo stored.
const char kFallbackTheme[] = "hicolor";
const char kIndexGroup[] = "Icon Theme";
// Larger than any icon a theme holds; bounds what a malformed index says.
const int32 kMaximumEdge = 8192;

bool IsRegularFile(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// One component of a path, as theme and icon names must be.
bool IsLeafName(const std::string& name)
{
	return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
		&& name.find('\0') == std::string::npos;
}

// The items of a comma-separated list, blanks around each dropped.
std::vector<std::string> SplitCommas(const std::string& text)
{
	std::vector<std::string> items;
	size_t start = 0;
	while (start <= text.size()) {
		// Without a further comma the end is the text's size; start then passes that size, which
		// ends the loop after the last item.
		size_t end = std::min(text.find(',', start), text.size());
		std::string item = text.substr(start, end - start);
		start = end + 1;
		// An item of blanks alone gives npos here and is erased whole, so "a, ,b" yields a and b.
		item.erase(0, item.find_first_not_of(" \t"));
		item.erase(item.find_last_not_of(" \t") + 1);
		if (!item.empty())
			items.push_back(item);
	}
	return items;
}

// A positive number of pixels, or 0.
int32 ReadEdge(const KeyFile& index, const std::string& group, const char* key, int32 fallback)
{
	std::string text;
	if (index.GetString(group, key, &text) != B_OK)
		return fallback;
	char* end = nullptr;
	long value = strtol(text.c_str(), &end, 10);
	// The whole text must be the number: "48px" stops at the p and gives 0, which makes ReadIndex
	// leave the folder out. The fallback is only for a failed lookup.
	if (text.empty() || *end != '\0' || value <= 0 || value > kMaximumEdge)
		return 0;
	return static_cast<int32>(value);
}

// The edge and scale of a folder named <N>x<N> or <N>x<N>@<scale>, or 0.
int32 FolderEdge(const std::string& name)
{
	int edge = 0, height = 0, scale = 1;
	char rest = 0;
	// The last conversion matches only when something follows the scale: "48x48@2" counts 3 and
	// gives 96, while "48x48@2x" counts 4 and is refused.
	int count = sscanf(name.c_str(), "%dx%d@%d%c", &edge, &height, &scale, &rest);
	if (count < 2 || count > 3 || edge != height || edge <= 0 || edge > kMaximumEdge
		|| scale <= 0 || scale > 8)
		return 0;
	// sscanf also counts 2 for "48x48foo" or "48x48@", so the name is rebuilt from the edge and
	// compared.
	if (count == 2 && name != std::to_string(edge) + "x" + std::to_string(edge))
		return 0;
	return edge * scale;
}

std::vector<std::string> Subfolders(const std::string& path)
{
	std::vector<std::string> names;
	DIR* directory = opendir(path.c_str());
	if (directory == nullptr)
		return names;
	while (const dirent* entry = readdir(directory)) {
		std::string name = entry->d_name;
		struct stat info;
		if (IsLeafName(name) && stat((path + "/" + name).c_str(), &info) == 0
			&& S_ISDIR(info.st_mode))
			names.push_back(name);
	}
	closedir(directory);
	// readdir promises no order; sorting keeps the choice between equally good folders stable.
	std::sort(names.begin(), names.end());
	return names;
}

// How far an icon of edge is from the wanted one: 0 for the same size,
// then larger ones (which scale down well) nearest first, then smaller ones.
int64 Distance(int32 edge, int32 wanted)
{
	// With 32 wanted, an edge of 48 gives 16 and one of 24 gives 8192 + 8 = 8200, so the 48 is
	// preferred.
	if (edge >= wanted)
		return edge - wanted;
	return int64(kMaximumEdge) + (wanted - edge);
}

}	// namespace

std::vector<std::string> IconTheme::BaseFolders()
{
	std::vector<std::string> folders;
	std::string home;
	if (StandardFolders::Locate(StandardFolder::kHome, &home) == B_OK)
		folders.push_back(home + "/.icons");
	// The leading :: is needed because inside this method the plain name means the method itself.
	for (const std::string& base : ::BaseFolders::Data())
		folders.push_back(base + "/icons");
	folders.push_back("/usr/share/pixmaps");
	return folders;
}

std::string IconTheme::UserThemeName()
{
	// The first folder whose settings name a usable theme decides; a file that fails to load or
	// names none is passed over.
	for (const std::string& folder : ::BaseFolders::Config()) {
		KeyFile settings;
		std::string name;
		if (settings.Load(folder + "/gtk-3.0/settings.ini", {"Settings"}) == B_OK
			&& settings.GetString("Settings", "gtk-icon-theme-name", &name) == B_OK
			&& IsLeafName(name))
			return name;
	}
	return kFallbackTheme;
}

void IconTheme::SetTo(const std::vector<std::string>& baseFolders, const std::string& themeName)
{
	fBaseFolders = baseFolders;
	fThemes.clear();
	// hicolor counts as seen during the first walk, so a theme that inherits it cannot place it
	// early. Clearing the list lets the second call add it at the end, and only once even when it
	// is the chosen theme.
	std::vector<std::string> seen = {kFallbackTheme};
	AddTheme(themeName, &seen);
	seen.clear();
	AddTheme(kFallbackTheme, &seen);
}

void IconTheme::AddTheme(const std::string& name, std::vector<std::string>* seen)
{
	if (!IsLeafName(name) || std::find(seen->begin(), seen->end(), name) != seen->end())
		return;
	// Marked before the parents are visited, so themes that inherit each other in a circle do not
	// recurse endlessly.
	seen->push_back(name);
	std::vector<std::string> parents;
	Theme theme = {name, {}};
	if (!ReadIndex(name, &theme.directories, &parents))
		theme.directories = ListFolders(name);
	// A theme without folders is not stored, but its parents are still followed.
	if (!theme.directories.empty())
		fThemes.push_back(std::move(theme));
	// hicolor comes last whatever a theme says, so it is never a parent.
	if (name == kFallbackTheme)
		return;
	for (const std::string& parent : parents)
		AddTheme(parent, seen);
}

bool IconTheme::ReadIndex(const std::string& name, std::vector<Directory>* directories,
	std::vector<std::string>* parents) const
{
	for (const std::string& base : fBaseFolders) {
		KeyFile index;
		if (index.Load(base + "/" + name + "/index.theme") != B_OK)
			continue;
		std::string list, scaled, inherits;
		index.GetString(kIndexGroup, "Directories", &list);
		index.GetString(kIndexGroup, "ScaledDirectories", &scaled);
		index.GetString(kIndexGroup, "Inherits", &inherits);
		// A missing key leaves its string empty, and SplitCommas drops the empty item that the
		// joining comma then makes. A folder with Size 48 and Scale 2 is stored as 96.
		for (const std::string& folder : SplitCommas(list + "," + scaled)) {
			int32 edge = ReadEdge(index, folder, "Size", 0);
			int32 scale = ReadEdge(index, folder, "Scale", 1);
			if (edge > 0 && scale > 0 && folder.find("..") == std::string::npos)
				directories->push_back({folder, edge * scale});
		}
		*parents = SplitCommas(inherits);
		// The first index that loads is the only one read, though FindInTheme looks for its
		// folders under each base folder.
		return true;
	}
	return false;
}

std::vector<IconTheme::Directory> IconTheme::ListFolders(const std::string& name) const
{
	std::vector<Directory> directories;
	for (const std::string& base : fBaseFolders) {
		std::string root = base + "/" + name;
		for (const std::string& sized : Subfolders(root)) {
			int32 edge = FolderEdge(sized);
			if (edge == 0)
				continue;
			for (const std::string& context : Subfolders(root + "/" + sized)) {
				std::string path = sized + "/" + context;
				// The same folder may exist under several base folders; one entry is enough, since
				// FindInTheme tries them all.
				bool listed = std::any_of(directories.begin(), directories.end(),
					[&path](const Directory& directory) { return directory.path == path; });
				if (!listed)
					directories.push_back({path, edge});
			}
		}
	}
	return directories;
}

std::vector<std::string> IconTheme::Themes() const
{
	std::vector<std::string> names;
	for (const Theme& theme : fThemes)
		names.push_back(theme.name);
	return names;
}

status_t IconTheme::Find(const std::string& icon, int32 size, IconFile* file) const
{
	if (icon.empty() || icon.find('\0') != std::string::npos)
		return B_BAD_VALUE;
	if (icon[0] == '/') {
		if (!IsRegularFile(icon))
			return B_ENTRY_NOT_FOUND;
		*file = {icon, 0};
		return B_OK;
	}
	if (!IsLeafName(icon))
		return B_BAD_VALUE;
	std::string name = icon;
	// The searches below add .png themselves, so "edit.svg" is looked up as edit.png. The length
	// test keeps a name that is nothing but an extension from becoming empty.
	for (const char* extension : {".png", ".svg", ".xpm"}) {
		if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, extension) == 0) {
			name.resize(name.size() - 4);
			break;
		}
	}
	for (const Theme& theme : fThemes) {
		if (FindInTheme(theme, name, size, file))
			return B_OK;
	}
	for (const std::string& base : fBaseFolders) {
		std::string path = base + "/" + name + ".png";
		if (IsRegularFile(path)) {
			*file = {path, 0};
			return B_OK;
		}
	}
	return B_ENTRY_NOT_FOUND;
}

bool IconTheme::FindInTheme(const Theme& theme, const std::string& name, int32 size,
	IconFile* file) const
{
	IconFile best;
	for (const Directory& directory : theme.directories) {
		// Only a strictly nearer size is worth looking for on disk, so of two equal ones the
		// folder listed first wins.
		if (!best.path.empty() && Distance(directory.size, size) >= Distance(best.size, size))
			continue;
		for (const std::string& base : fBaseFolders) {
			std::string path = base + "/" + theme.name + "/" + directory.path + "/" + name + ".png";
			if (!IsRegularFile(path))
				continue;
			best = {path, directory.size};
			break;
		}
		if (!best.path.empty() && best.size == size)
			break;
	}
	if (best.path.empty())
		return false;
	*file = best;
	return true;
}
