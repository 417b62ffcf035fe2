// OpenRecord: what lw open last found to open the links of a URL type,
// kept so that the next open of the type, while nothing that the answer
// came from has changed, starts it without opening the type database.
//
// A record names the answer (a desktop entry by its desktop ID and file, or
// a program by its path) and what it was found under: the database file
// (device, inode, size, modification and change time in nanoseconds) and
// its write-ahead log (the same but its change time, which an opening by
// the superuser moves: SQLite gives the log the database's owner), each
// file that the type's or the application's hint names (the same, or that
// it is missing), the stamp of the user's association files
// (DesktopStamp's), for an entry the desktop's stamp (its association
// files and its folders, with every subfolder the last synchronisation
// found, which must still be as it found them), and the environment that the lookup
// reads (HOME, PATH, the XDG folders and desktop, LW_VOLUMES), as strings.
// It is used only while all of it is the same now: every commit of the
// database writes the log (and a checkpoint the file), which moves its
// size or times; a hint file whose signature attribute or contents change
// gets a new change time, one replaced another inode; a choice written by
// another program changes an association file; an entry added, removed or
// renamed changes its folder. An entry's file is read again at each use,
// so an edited Exec runs as it is now.
//
// File times are as coarse as the kernel's clock tick, so a second change
// in the tick of the first could leave every stamp as it was: a record is
// written only when each time it holds is at least DesktopStamp's settle
// time old, the user's files' stamp is settled, and the stamps taken before
// the lookup are those taken after it; otherwise the next open looks up
// again. A write that keeps a file's size and sets its times back still
// moves its change time, which no program can choose (the log's is not
// compared: such a write of the log alone would go unseen, as by the
// database's check stamp); damage that no write made (the disk's own)
// changes no stamp, and the record then answers as the database did when
// it was last read. A program
// found by the query of the volumes is never recorded: the order of the
// files a query finds can change with nothing here.
//
// One file for each type under the user's cache folder
// (linkwright/open/), mode 0600, replaced whole by a rename and never
// flushed: it is a cache, and a record lost or torn in a crash only costs
// the next open a lookup (a check sum over its text tells a torn or foreign
// file, which is ignored). As it names a program to run, a record is taken
// only from a file of the user's own that nobody else may write, not
// through a link. A folder that cannot be written keeps nothing.
//
// LW_OPEN_SETTLE_TIME (microseconds) sets the settle time of the files'
// own stamps, for tests, whose database files are always new.
#pragma once

#include <string>
#include <vector>

#include "DesktopLaunch.h"
#include "SupportDefs.h"

class OpenRecord {
public:
	// What opens the type's links: a desktop entry, started as
	// DesktopLaunch starts it, or a program by its path.
	struct Answer {
		bool isEntry = false;
		std::string executable;
		DesktopLaunch::Target entry;
	};

	explicit OpenRecord(const std::string& urlType);

	// The answer recorded for the type, when the record is sound and every
	// stamp and the environment are as they were; an entry is read from its
	// file again. False otherwise: the caller looks the answer up.
	bool Recall(Answer* answer);

	// Around a lookup: Begin before it, outside any transaction (it reads
	// the user's choices back first when their files changed, as the
	// lookup would); Note inside
	// its reading transaction, with the signature found (the hints and the
	// desktop's stamp are read there); Keep after it, with what it
	// found: the record is written when everything is settled and the
	// same as at Begin, else left as it was.
	void Begin();
	void Note(const char* signature);
	void Keep(const Answer& answer);

	// Removes the record (an answer recalled that could not be started).
	void Forget();

private:
	// The record's text but its sum, with the files' stamps as they are
	// now; *settled turns false when a time is within the settle time.
	std::string Body(const std::string& answer, const std::vector<std::string>& hints,
		const std::string& choices, const std::string* desktop, bool* settled) const;
	std::string FileLine(const char* kind, const std::string& path, bool* settled) const;
	std::string DatabaseLines(bool* settled) const;

	std::string fType;
	std::string fPath;
	std::string fDatabase;
	bigtime_t fSettledBefore = 0;
	// Taken at Begin and Note.
	std::string fFilesBefore;
	std::string fChoicesBefore;
	bool fNoted = false;
	std::vector<std::string> fHints;
	// The desktop's stamp now, "" when its folders are not as last read.
	std::string fDesktop;
	bool fDesktopSettled = false;
};
