// DesktopEntryIndex: see private/DesktopEntryIndex.h.
#include "DesktopEntryIndex.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

#include "BaseFolders.h"
#include "DesktopSignature.h"
#include "MessagesLocale.h"

namespace {

const char kExtension[] = ".desktop";
// Deeper than any real tree of entries; stops a loop of links that the
// visited set does not see (a link to a folder on another path).
const int kMaximumDepth = 16;

bool HasExtension(const std::string& name)
{
	const size_t length = sizeof(kExtension) - 1;
	return name.size() > length && name.compare(name.size() - length, length, kExtension) == 0;
}

struct Found {
	int depth;
	std::string relative;
};

// Every regular file named *.desktop below folder, as paths relative to it.
// Returns false when folder exists but cannot be read.
bool Walk(const std::string& folder, const std::string& relative, int depth,
	std::set<std::pair<dev_t, ino_t>>* visited, std::vector<Found>* found,
	std::vector<DesktopEntryIndex::Folder>* read)
{
	struct stat info;
	std::string path = relative.empty() ? folder : folder + "/" + relative;
	if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
		return true;
	if (depth > kMaximumDepth || !visited->insert({info.st_dev, info.st_ino}).second)
		return true;
	read->push_back({path, info});
	DIR* directory = opendir(path.c_str());
	if (directory == nullptr)
		return errno == ENOENT;
	std::vector<std::pair<std::string, unsigned char>> names;
	while (const dirent* entry = readdir(directory)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back({name, entry->d_type});
	}
	closedir(directory);
	// The folder's listing tells most kinds (a desktop holds hundreds of
	// entries, each a stat less); a link, and whatever a file system does
	// not tell, is looked at through stat, which follows links.
	for (const auto& [name, kind] : names) {
		std::string child = relative.empty() ? name : relative + "/" + name;
		bool isFolder = kind == DT_DIR;
		bool isFile = kind == DT_REG;
		if (!isFolder && !isFile) {
			if (stat((folder + "/" + child).c_str(), &info) != 0)
				continue;
			isFolder = S_ISDIR(info.st_mode);
			isFile = S_ISREG(info.st_mode);
		}
		if (isFolder)
			Walk(folder, child, depth + 1, visited, found, read);
		else if (isFile && HasExtension(name))
			found->push_back({depth, child});
	}
	return true;
}

// The ID of path as a file of one of the folders, "" when it is none.
std::string IDOf(const std::vector<std::string>& folders, const std::string& path)
{
	for (const std::string& folder : folders) {
		if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0
			|| path[folder.size()] != '/')
			continue;
		std::string id = path.substr(folder.size() + 1);
		if (!HasExtension(id))
			continue;
		std::replace(id.begin(), id.end(), '/', '-');
		return id;
	}
	return std::string();
}

}	// namespace

std::vector<std::string> DesktopEntryIndex::Folders()
{
	std::vector<std::string> folders;
	for (const std::string& base : BaseFolders::Data())
		folders.push_back(base + "/applications");
	return folders;
}

void DesktopEntryIndex::Scan(const std::vector<std::string>& folders,
	const MessagesLocale& locale)
{
	ScanMatching(folders, locale, nullptr);
}

void DesktopEntryIndex::ScanFor(const std::vector<std::string>& folders,
	const MessagesLocale& locale, const std::string& id)
{
	// Letters keep their case in a signature and escapes are never
	// letters, so two IDs' keys are equal exactly when their signatures'
	// are.
	const std::string key = DesktopSignature::CollisionKey(id);
	ScanMatching(folders, locale, &key);
}

void DesktopEntryIndex::ReadOwner(const std::vector<std::string>& folders,
	const MessagesLocale& locale, const std::string& id, const std::string& path)
{
	Clear();
	struct stat info;
	if (IDOf(folders, path) != id || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
		fSkipped.push_back({id, path, "is not the file of this ID in the applications folders"});
		return;
	}
	Add({id, path}, locale);
	fTakenIDs.clear();
	fTakenKeys.clear();
}

void DesktopEntryIndex::Clear()
{
	fEntries.clear();
	fSkipped.clear();
	fFoldersRead.clear();
	fTakenIDs.clear();
	fTakenKeys.clear();
}

// An ID shadows only the same ID, and its signature can meet only that of
// an ID equal to it up to case: the other files change nothing of the
// answer for such IDs, and are not read.
void DesktopEntryIndex::ScanMatching(const std::vector<std::string>& folders,
	const MessagesLocale& locale, const std::string* onlyKey)
{
	Clear();
	for (const std::string& folder : folders) {
		std::vector<Candidate> candidates;
		Collect(folder, &candidates);
		for (const Candidate& candidate : candidates) {
			if (onlyKey == nullptr || DesktopSignature::CollisionKey(candidate.id) == *onlyKey)
				Add(candidate, locale);
		}
	}
	fTakenIDs.clear();
	fTakenKeys.clear();
	std::sort(fEntries.begin(), fEntries.end(),
		[](const DesktopEntry& a, const DesktopEntry& b) { return a.ID() < b.ID(); });
}

void DesktopEntryIndex::Collect(const std::string& folder, std::vector<Candidate>* candidates)
{
	std::set<std::pair<dev_t, ino_t>> visited;
	std::vector<Found> found;
	if (!Walk(folder, "", 0, &visited, &found, &fFoldersRead)) {
		fSkipped.push_back({"", folder, "the folder cannot be read"});
		return;
	}
	std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
		return a.depth != b.depth ? a.depth < b.depth : a.relative < b.relative;
	});
	for (const Found& file : found) {
		std::string id = file.relative;
		std::replace(id.begin(), id.end(), '/', '-');
		candidates->push_back({id, folder + "/" + file.relative});
	}
}

void DesktopEntryIndex::Add(const Candidate& candidate, const MessagesLocale& locale)
{
	auto [taken, added] = fTakenIDs.insert({candidate.id, candidate.path});
	if (!added) {
		fSkipped.push_back({candidate.id, candidate.path, "shadowed by " + taken->second});
		return;
	}
	DesktopEntry entry;
	entry.Load(candidate.path, candidate.id, locale);
	if (!entry.IsUsable()) {
		fSkipped.push_back({candidate.id, candidate.path, entry.Reason()});
		return;
	}
	std::string signature;
	status_t status = DesktopSignature::FromDesktopID(candidate.id, &signature);
	if (status != B_OK) {
		fSkipped.push_back({candidate.id, candidate.path, status == B_NAME_TOO_LONG
			? "its ID is too long for an application signature"
			: "its ID makes no application signature"});
		return;
	}
	auto [owner, claimed] = fTakenKeys.insert(
		{DesktopSignature::CollisionKey(signature), candidate.id});
	if (!claimed) {
		fSkipped.push_back({candidate.id, candidate.path, "its signature " + signature
			+ " is taken by " + owner->second + ", an ID that differs only in case"});
		return;
	}
	fEntries.push_back(std::move(entry));
}

const DesktopEntry* DesktopEntryIndex::Find(const std::string& id) const
{
	auto found = std::lower_bound(fEntries.begin(), fEntries.end(), id,
		[](const DesktopEntry& entry, const std::string& key) { return entry.ID() < key; });
	return found != fEntries.end() && found->ID() == id ? &*found : nullptr;
}
