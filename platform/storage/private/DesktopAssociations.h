// DesktopAssociations: the desktop's association files (mimeapps.list and
// its desktop-specific variants) in their lookup order, and what they say
// about URL schemes: the default applications, and the handlers added and
// removed.
//
// The files lie in places, looked at in this order: $XDG_CONFIG_HOME, each
// of $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications, each of
// $XDG_DATA_DIRS/applications. In each place, <desktop>-mimeapps.list for
// each desktop of $XDG_CURRENT_DESKTOP (lower-cased, in order), then
// mimeapps.list; a desktop-specific file counts for [Default Applications]
// alone. Only x-scheme-handler/<scheme> keys are kept, the scheme
// lower-cased.
//
// [Removed Associations] of the file of a place hides a desktop ID, for a
// scheme, from the additions of that file and of the places after it, and
// from the entries of the applications folders from that place on: a
// handler removed in the user's configuration is gone everywhere, one
// removed by a system folder's file only from that folder and the ones
// after it.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "SupportDefs.h"

class DesktopEntry;

class DesktopAssociations {
public:
	struct File {
		std::string path;
		int32 place;
		bool desktopSpecific;
		// In the user's own places: $XDG_CONFIG_HOME, and the deprecated
		// $XDG_DATA_HOME/applications. Their defaults are the user's choice;
		// the system folders' are the desktop's.
		bool user;
	};
	// A desktop ID that a file names for a scheme.
	struct Association {
		std::string id;
		std::string scheme;
		int32 place;
		std::string file;
	};
	struct Problem {
		std::string file;
		std::string text;
	};

	static const int32 kNowhere = INT32_MAX;

	// The places in lookup order: the configuration folders, then the
	// applications folders (DesktopEntryIndex::Folders).
	static std::vector<std::string> Places();
	// Every file that counts, in lookup order, whether it exists or not;
	// only the plain mimeapps.list of each place when desktopSpecific is
	// false (those are all that add or remove handlers).
	static std::vector<File> Files(bool desktopSpecific = true);

	// Reads the files of this environment (Places, Files); a file that is
	// missing says nothing.
	void Load(bool desktopSpecific = true);
	// Reads the files of the user's own places alone (File::user), all of
	// their kinds.
	void LoadUser();

	// The place of the applications folder that holds an entry's file, or
	// kNowhere for a file in none of them.
	int32 PlaceOf(const std::string& entryPath) const;
	// The first place whose file removes the ID for the scheme, or kNowhere.
	int32 RemovedFrom(const std::string& id, const std::string& scheme) const;

	// The schemes that an entry handles once the files had their say: those
	// it declares and can take that no file removes, then those that files
	// add for it and it can take, in the order of the files.
	std::vector<std::string> SchemesOf(const DesktopEntry& entry) const;
	// The IDs that [Default Applications] names for a scheme, in order of
	// preference: the files in lookup order, each list in its own order.
	std::vector<Association> DefaultsFor(const std::string& scheme) const;
	// The IDs that files add for a scheme and that no removal takes back,
	// in lookup order.
	std::vector<Association> AddedFor(const std::string& scheme) const;
	// Every ID that a file names as a default, then every one it adds.
	std::vector<Association> Named() const;
	// Lines of the files that were skipped, for lw host check.
	const std::vector<Problem>& Problems() const { return fProblems; }

private:
	void Clear();
	void Read(const File& file);

	std::vector<std::string> fPlaces;
	std::vector<Association> fDefaults;
	std::vector<Association> fAdded;
	std::vector<Association> fRemoved;
	std::vector<Problem> fProblems;
};
