// CheckStamp: what a database file and its write-ahead log looked like when
// they were last known sound, so that opening need not read every page to
// find out again.
//
// The stamp is an extended attribute of the database's folder, one per
// database file there: the file's device, inode, size, modification and
// change time, and its log's device, inode, size and modification time (an
// empty or missing log counts as none). It is recorded after a whole-file
// check passed and after each commit and checkpoint of a connection that
// knew the file sound, so that it follows the platform's own writes, and
// nothing else. Anything else that writes the file, or even only sets its
// times back, moves its change time, which no program can choose; a write
// of the log moves its size or modification time. The stamp then no longer
// matches, and the next opening checks the whole file again.
//
// A stamp vouches only when it is settled: the file's change time and the
// log's modification time older than the folder's change time just after
// the stamp was first written, which the stamp then carries. File times
// are as coarse as the kernel's clock tick, so a write in the tick the
// state was taken in could leave the times as they were; such a stamp is
// checked anew (as git treats a file changed in the second its index was
// written). Every write after that moment gets a later time.
//
// Where the folder takes no extended attributes (or may not be written),
// nothing is recorded and every opening checks the whole file, as it
// would without stamps. A process killed between a commit and the stamp
// leaves a stamp of the state before: it no longer matches.
#pragma once

#include <string>

class CheckStamp {
public:
	// The file and its log as they are now, in the stamp's text; "" when
	// the file cannot be examined.
	static std::string Current(const std::string& path);

	// The stamp recorded for the file, "" when there is none.
	static std::string Recorded(const std::string& path);

	// The recorded stamp is that of the file and its log as they are now.
	static bool Matches(const std::string& path);

	// Matches, and is settled: opening may skip the whole-file check.
	static bool Vouches(const std::string& path);

	// Records the file and its log as they are now as sound. Best effort:
	// a stamp that cannot be written leaves the whole-file check in place.
	static void Record(const std::string& path);

	// Takes again a stamp that matches but was taken in the tick of the
	// file's last change, so that it vouches from now on. A commit's stamp
	// is nearly always taken in the tick of the commit, and without this
	// the next opening, in whatever process, would read every page once
	// more. What nothing can show then is a write by another program in
	// the rest of that tick that kept every size and time as it was: the
	// same blind spot as the instant between a commit and its stamp, made
	// as long as one tick. Called at a watcher's idle ticks, well after.
	static void Settle(const std::string& path);
};
