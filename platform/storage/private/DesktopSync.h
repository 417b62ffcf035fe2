// DesktopSync: the desktop's own applications in the type database, brought
// up to date with the desktop entries and the association files.
//
// Each usable desktop entry that handles a URL scheme (the schemes of its
// x-scheme-handler types and those the association files add for it, less
// those they remove; DesktopAssociations) is an application of source
// "desktop": its signature made from its desktop ID (DesktopSignature),
// supporting application/x-vnd.Be.URL.<scheme> for each of its schemes, in
// the order the entry declares them, then in the order the files add them.
// A URL type that the database lacks is installed, with nothing but its
// name. Each has a file of the platform's own (DesktopAppFiles) that the
// program's query finds, named and drawn from the entry. An entry that is
// gone, is no longer usable or handles no scheme any more loses its
// application and its file; the URL types stay, and so does every choice
// made with them.
//
// A synchronisation reads the desktop outside any transaction and compares
// in a reading one; only when something differs does it compare again and
// write, in one writing transaction (BEGIN IMMEDIATE: no other process
// writes between its comparison and its writes). Only what differs is
// written, and the journal rows, which are the notices, are those of real
// changes: an unchanged desktop writes nothing and sends nothing, and two
// processes that synchronise at once send each notice once. The files are
// written inside the writing transaction, before the rows that name them
// commit, so that a program that hears of an application finds its file. A
// file that cannot be written (a volume without attributes, a full disk)
// costs only the file: its application is recorded with no icons made, and
// the next synchronisation tries the file again.
//
// The user's choices ride along: for each URL scheme that the user's
// association files choose for, or that a record names, the choice the
// files make now (UserChoices) is compared with the one this database last
// published or read (MimeDatabase::GetPublishedChoices); only a choice that
// differs sets (or clears) the URL type's preferred application, journals
// B_PREFERRED_APP_CHANGED when that changes, and is recorded. So a choice
// that xdg-mime, gio or a hand edit made reaches every watcher, an
// unchanged file changes nothing, and a database from before, without
// records, keeps its choices where the files say nothing. Entries that
// stand for applications known only to the platform (PlatformAppEntry) are
// no applications of the desktop's.
#pragma once

#include <string>
#include <vector>

#include "DesktopApplications.h"
#include "SupportDefs.h"

class MimeDatabase;

class DesktopSync {
public:
	// What a synchronisation changed.
	struct Result {
		std::vector<std::string> added;	// desktop IDs
		std::vector<std::string> changed;
		std::vector<std::string> removed;
		std::vector<std::string> installedTypes;
		// The preferred applications changed to the user's choices.
		std::vector<DesktopApplications::AdoptedChoice> adoptedChoices;
	};

	// Reads the desktop and brings the database and the files in line with
	// it. The database's connection is free of any transaction; this runs
	// its own.
	static status_t Synchronize(MimeDatabase& database, Result* result = nullptr);
	// The same, only when the stamp of the desktop's folders and files
	// (DesktopStamp) differs from the one the last synchronisation stored:
	// at a process's first call that lists types or applications
	// (MimeDatabase::Shared).
	static status_t SynchronizeIfChanged(MimeDatabase& database);
	// The user's choices alone (the preferred applications of URL types
	// that the user's association files choose; UserChoices), when their
	// files' stamp changed since the choices were last read: at every
	// lookup of a URL type's preferred application, so that a choice
	// another program wrote is the answer even where no watcher runs. A
	// few stat calls when nothing changed; the applications folders are
	// read only when a file names an ID to look for. The desktop's
	// applications are left to the synchronisations above.
	static status_t SynchronizeChoicesIfChanged(MimeDatabase& database);
	// Whether the stamp of the user's choices that the database stored is
	// that of their files now, so that SynchronizeChoicesIfChanged would do
	// nothing; a read, which joins a transaction under way.
	static status_t UserChoicesAreCurrent(MimeDatabase& database, bool* current);
	// The path of the entry that owned the desktop ID at the last
	// synchronisation, while the desktop's stamp is still the one that it
	// stored: the folders list the same files, so the same file owns the
	// ID (though its text may have changed since: the caller reads it).
	// B_ENTRY_NOT_FOUND when the desktop changed since, or when the ID has
	// no application (an entry that handles no URL scheme has none).
	static status_t StoredEntryPath(MimeDatabase& database, const std::string& desktopID,
		std::string* path);
	// The desktop's stamp as it is now (DesktopStamp::Current), while its
	// folders are as the last synchronisation read them, so that it covers
	// every subfolder there is; *settled as DesktopStamp::Settled. A read,
	// which joins a transaction under way. B_ENTRY_NOT_FOUND when a folder
	// changed since, or the desktop was never read. The association files
	// may have changed since: they do not say where entries are.
	static status_t CurrentStamp(MimeDatabase& database, std::string* stamp, bool* settled);
};
