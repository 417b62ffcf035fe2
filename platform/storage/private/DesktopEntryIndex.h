// DesktopEntryIndex: every desktop entry of the applications folders, by
// desktop file ID, with the reason for each one left out.
//
// The folders are $XDG_DATA_HOME/applications, then <dir>/applications for
// each of $XDG_DATA_DIRS, each searched recursively (symbolic links
// followed, a folder seen twice read once). A file's ID is its path below
// the folder with '/' turned into '-'; the first file found for an ID owns
// it, and later ones are shadowed, even when the first is not usable: a
// Hidden user entry hides the system one of the same ID. Within one folder
// the shallower file comes first, then byte order of the path, so that
// "kde-foo.desktop" and "kde/foo.desktop" always resolve the same way.
//
// Each usable entry has a signature (DesktopSignature::FromDesktopID of its
// ID); one whose
// signature the type database would take for an earlier entry's (IDs that
// differ only in case) is left out, as is one whose ID is too long for a
// signature.
#pragma once

#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "DesktopEntry.h"

class MessagesLocale;

class DesktopEntryIndex {
public:
	struct Skipped {
		std::string id;	// "" for a folder that could not be read
		std::string path;
		std::string reason;
	};
	// A folder that Scan read, with what stat said of it just before.
	struct Folder {
		std::string path;
		struct stat info;
	};

	// The applications folders of this environment, in lookup order.
	static std::vector<std::string> Folders();

	// Reads every entry of the folders; a folder that does not exist has
	// no entries.
	void Scan(const std::vector<std::string>& folders, const MessagesLocale& locale);
	// As Scan, but reads only the files whose IDs are the ID up to ASCII
	// case (the only ones that can own it or take its signature): Find(id)
	// then answers as after Scan, at the cost of listing the folders, and
	// the entries and skipped files are those of such IDs alone.
	void ScanFor(const std::vector<std::string>& folders, const MessagesLocale& locale,
		const std::string& id);
	// Reads only the file at path, as the entry of the ID: what ScanFor
	// finds when that file owns the ID and no file of an ID equal to it up
	// to case is usable before it, which holds while the folders list what
	// they listed when it was found to (DesktopStamp) and nobody edited the
	// others in place. Path must be the ID's own in one of the folders, an
	// existing regular file; Find(id) then answers when it is usable, and
	// SkippedEntries says why not otherwise. No folder is listed.
	void ReadOwner(const std::vector<std::string>& folders, const MessagesLocale& locale,
		const std::string& id, const std::string& path);

	// The usable entries, in byte order of their IDs.
	const std::vector<DesktopEntry>& Entries() const { return fEntries; }
	const DesktopEntry* Find(const std::string& id) const;
	// Every file left out, in lookup order, and why.
	const std::vector<Skipped>& SkippedEntries() const { return fSkipped; }
	// Every folder read, in the order read: each applications folder that
	// exists, then its subfolders. What changed in them since shows in
	// these stats (DesktopStamp).
	const std::vector<Folder>& FoldersRead() const { return fFoldersRead; }

private:
	struct Candidate {
		std::string id;
		std::string path;
	};

	void Clear();
	// Scan, of the IDs whose collision key (DesktopSignature) is onlyKey,
	// or of all when it is null.
	void ScanMatching(const std::vector<std::string>& folders, const MessagesLocale& locale,
		const std::string* onlyKey);
	void Collect(const std::string& folder, std::vector<Candidate>* candidates);
	void Add(const Candidate& candidate, const MessagesLocale& locale);

	std::vector<DesktopEntry> fEntries;
	std::vector<Skipped> fSkipped;
	std::vector<Folder> fFoldersRead;
	// Scan's bookkeeping: the IDs taken so far with the path that took each,
	// and the signatures' collision keys with the ID that took each.
	std::map<std::string, std::string> fTakenIDs;
	std::map<std::string, std::string> fTakenKeys;
};
