// DesktopAssociations: see private/DesktopAssociations.h.
#include "DesktopAssociations.h"

#include <algorithm>
#include <cstring>

#include "BaseFolders.h"
#include "DesktopEntry.h"
#include "DesktopEntryIndex.h"
#include "KeyFile.h"
#include "PathText.h"
#include "StandardFolders.h"
#include "String.h"
#include "UserAssociations.h"

namespace {

// Reads the association files of the desktop and answers which applications they name, add or
// remove for a URL scheme. Load or LoadUser empties the lists and reads the files in order of
// precedence, so the order within fDefaults and fAdded is itself the order of preference. Each
// association carries the number of its place, where a lower number outranks a higher one. The
// queries compare these numbers to decide whether a removal beats an addition or an entry's own
// declaration.
const char kDefaultGroup[] = "Default Applications";
const char kAddedGroup[] = "Added Associations";
const char kRemovedGroup[] = "Removed Associations";
const char kFileName[] = "mimeapps.list";
const char kSchemeTypePrefix[] = "x-scheme-handler/";

std::string Lowered(const std::string& text)
{
	BString lowered(text.c_str());
	return lowered.ToLower().String();
}

// The scheme of a key x-scheme-handler/<scheme>, lower-cased; "" for any
// other key.
std::string SchemeOfKey(const std::string& key)
{
	// "X-Scheme-Handler/HTTP" gives "http"; "text/html", or the prefix with nothing after it,
	// gives "".
	const size_t length = strlen(kSchemeTypePrefix);
	std::string lowered = Lowered(key);
	if (lowered.compare(0, length, kSchemeTypePrefix) != 0)
		return "";
	std::string scheme = lowered.substr(length);
	return DesktopEntry::IsValidScheme(scheme) ? scheme : "";
}

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
	return std::find(list.begin(), list.end(), item) != list.end();
}

// The user's own places: the configuration home, and the applications
// folder of the data home.
std::vector<std::string> UserPlaces()
{
	// Files compares these paths with those of Places() as plain text, so the spelling has to
	// agree. A folder that cannot be located is left out.
	std::vector<std::string> places;
	std::string folder;
	if (StandardFolders::Locate(StandardFolder::kSettings, &folder) == B_OK)
		places.push_back(PathText::Clean(folder, true));
	if (StandardFolders::Locate(StandardFolder::kData, &folder) == B_OK)
		places.push_back(PathText::Clean(folder, true) + "/applications");
	return places;
}

}	// namespace

// The index in this list is the place number used throughout: configuration folders come first,
// then the folders of desktop entries. With two of each, the entry folders are places 2 and 3.
std::vector<std::string> DesktopAssociations::Places()
{
	std::vector<std::string> places = BaseFolders::Config();
	for (const std::string& folder : DesktopEntryIndex::Folders())
		places.push_back(folder);
	return places;
}

std::vector<DesktopAssociations::File> DesktopAssociations::Files(bool desktopSpecific)
{
	std::vector<std::string> desktopNames;
	if (desktopSpecific)
		desktopNames = UserAssociations::DesktopFileNames();
	std::vector<File> files;
	std::vector<std::string> places = Places();
	std::vector<std::string> userPlaces = UserPlaces();
	for (size_t place = 0; place < places.size(); place++) {
		bool user = Contains(userPlaces, places[place]);
		// Within a place the desktop's own files come before the general one, but they share its
		// number, so a removal cannot tell them apart.
		for (const std::string& name : desktopNames)
			files.push_back({places[place] + "/" + name, (int32)place, true, user});
		files.push_back({places[place] + "/" + kFileName, (int32)place, false, user});
	}
	return files;
}

void DesktopAssociations::Clear()
{
	// PlaceOf searches this copy, and its results are compared with the numbers that Files gives
	// out, so both have to stem from the same list.
	fPlaces = Places();
	fDefaults.clear();
	fAdded.clear();
	fRemoved.clear();
	fProblems.clear();
}

void DesktopAssociations::Load(bool desktopSpecific)
{
	Clear();
	for (const File& file : Files(desktopSpecific))
		Read(file);
}

void DesktopAssociations::LoadUser()
{
	Clear();
	// Files numbers the places before the others are passed over, so the numbers mean the same as
	// after Load.
	for (const File& file : Files(true)) {
		if (file.user)
			Read(file);
	}
}

void DesktopAssociations::Read(const File& file)
{
	std::vector<std::string> groups = {kDefaultGroup};
	// A desktop-specific file can set defaults only; additions and removals in it are not read.
	if (!file.desktopSpecific)
		groups = {kDefaultGroup, kAddedGroup, kRemovedGroup};
	KeyFile keys(KeyFile::KeySyntax::kTypeNames);
	// A file that does not load adds nothing, not even a problem, and the following files are
	// still read.
	if (keys.Load(file.path, groups) != B_OK)
		return;
	for (const KeyFile::Problem& problem : keys.Problems())
		fProblems.push_back({file.path, "line " + std::to_string(problem.line) + ": " + problem.text});
	const struct {
		const char* group;
		std::vector<Association>* list;
	} kGroups[] = {{kDefaultGroup, &fDefaults}, {kAddedGroup, &fAdded}, {kRemovedGroup, &fRemoved}};
	for (const auto& group : kGroups) {
		if (!Contains(groups, group.group))
			continue;
		for (const std::string& key : keys.Keys(group.group)) {
			std::string scheme = SchemeOfKey(key);
			std::vector<std::string> ids;
			if (scheme.empty() || keys.GetStringList(group.group, key, &ids) != B_OK)
				continue;
			// The IDs keep their order in the key, so the first one listed is met first by the
			// queries.
			for (const std::string& id : ids)
				group.list->push_back({id, scheme, file.place, file.path});
		}
	}
}

int32 DesktopAssociations::PlaceOf(const std::string& entryPath) const
{
	for (size_t place = 0; place < fPlaces.size(); place++) {
		const std::string& folder = fPlaces[place];
		// The slash test keeps /usr/share/applications2/a.desktop out of /usr/share/applications.
		// Entries in subfolders do belong to the place.
		if (entryPath.size() > folder.size() && entryPath.compare(0, folder.size(), folder) == 0
			&& entryPath[folder.size()] == '/')
			return (int32)place;
	}
	return kNowhere;
}

int32 DesktopAssociations::RemovedFrom(const std::string& id, const std::string& scheme) const
{
	// Starts at kNowhere, which must be greater than any place number: a pair that is never
	// removed then passes the comparisons with a place.
	int32 first = kNowhere;
	for (const Association& removed : fRemoved) {
		if (removed.id == id && removed.scheme == scheme)
			first = std::min(first, removed.place);
	}
	return first;
}

std::vector<std::string> DesktopAssociations::SchemesOf(const DesktopEntry& entry) const
{
	std::vector<std::string> schemes;
	int32 place = PlaceOf(entry.Path());
	for (const std::string& scheme : entry.Schemes()) {
		// A removal counts from its own place downwards. For an entry in place 3, a removal in
		// place 1 or 3 drops the scheme, and one in place 4 does not.
		if (RemovedFrom(entry.ID(), scheme) > place)
			schemes.push_back(scheme);
	}
	// An added scheme need not be declared by the entry, hence TakesScheme and not HandlesScheme.
	// When the same place both adds and removes it, the removal wins.
	for (const Association& added : fAdded) {
		if (added.id == entry.ID() && entry.TakesScheme(added.scheme)
			&& RemovedFrom(added.id, added.scheme) > added.place && !Contains(schemes, added.scheme))
			schemes.push_back(added.scheme);
	}
	return schemes;
}

// Removals have no say here, and the IDs are not checked against installed entries. The scheme has
// to be lower-case, as the stored ones are.
std::vector<DesktopAssociations::Association> DesktopAssociations::DefaultsFor(
	const std::string& scheme) const
{
	std::vector<Association> defaults;
	for (const Association& association : fDefaults) {
		if (association.scheme == scheme)
			defaults.push_back(association);
	}
	return defaults;
}

std::vector<DesktopAssociations::Association> DesktopAssociations::AddedFor(
	const std::string& scheme) const
{
	std::vector<Association> added;
	for (const Association& association : fAdded) {
		// Only a removal in the same or a more important place cancels the addition.
		if (association.scheme == scheme && RemovedFrom(association.id, scheme) > association.place)
			added.push_back(association);
	}
	return added;
}

// Defaults come first, then additions, including those that a removal cancels; an ID named twice
// appears twice.
std::vector<DesktopAssociations::Association> DesktopAssociations::Named() const
{
	std::vector<Association> named = fDefaults;
	named.insert(named.end(), fAdded.begin(), fAdded.end());
	return named;
}
