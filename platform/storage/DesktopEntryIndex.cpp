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
	std::vector<std::string> names;
	while (const dirent* entry = readdir(directory)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back(name);
	}
	closedir(directory);
	for (const std::string& name : names) {
		std::string child = relative.empty() ? name : relative + "/" + name;
		std::string childPath = folder + "/" + child;
		if (stat(childPath.c_str(), &info) != 0)
			continue;
		if (S_ISDIR(info.st_mode))
			Walk(folder, child, depth + 1, visited, found, read);
		else if (S_ISREG(info.st_mode) && HasExtension(name))
			found->push_back({depth, child});
	}
	return true;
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
	fEntries.clear();
	fSkipped.clear();
	fFoldersRead.clear();
	fTakenIDs.clear();
	fTakenKeys.clear();
	for (const std::string& folder : folders) {
		std::vector<Candidate> candidates;
		Collect(folder, &candidates);
		for (const Candidate& candidate : candidates)
			Add(candidate, locale);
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
