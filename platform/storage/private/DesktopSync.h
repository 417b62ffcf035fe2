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
#pragma once

#include <string>
#include <vector>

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
};
