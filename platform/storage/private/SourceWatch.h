// SourceWatch: a cheap way to tell that what something was read from may
// have changed since, so that the reading need not be done again on every
// use (the volume table is asked for several times by each query).
//
// It follows the mounts (/proc/self/mountinfo answers poll with POLLPRI
// once for each change of the mount namespace) and any number of paths
// through inotify: for each path, the deepest folder above it that exists
// is watched for entries of the next name on the way (made, removed,
// renamed, written, closed after writing, their attributes changed), and
// every existing folder above that one for being removed or renamed
// itself. So a file edited in place or replaced by a rename, a folder made
// or removed, and a folder on the way renamed are all seen; events about
// other names in those folders are read and let go.
//
// A path may also be watched for its entry only (made, removed or renamed,
// not what is written to it): a database whose existence matters and whose
// every write would otherwise count as a change.
//
// Changed() asks without waiting: one call to the host for each source
// when nothing happened. When
// the watches cannot be had (no inotify, too many instances) it answers
// true every time, and the caller reads its sources every time, as it
// would without a watch. Arm() must be called before the sources are read,
// so that a change made while they are read is seen by the next call.
//
// A forked child must not read the parent's watches (it would take the
// parent's events, and the mounts' change mark is shared with it): its
// first Changed() answers true and drops what it inherited, and the
// caller's Arm() then makes watches of its own.
//
// The final close of its inotify instance waits for the kernel to free the
// watches (see LastCloser.h), on whatever thread drops the watch: the
// volume table's is dropped at the process's end. So the object's end
// leaves that close to a helper process.
#pragma once

#include <map>
#include <string>
#include <vector>

class LastCloser;

class SourceWatch {
public:
	SourceWatch();
	~SourceWatch();
	SourceWatch(const SourceWatch&) = delete;
	SourceWatch& operator=(const SourceWatch&) = delete;

	// Forgets earlier watches and watches the mounts (when mounts is set)
	// and the paths (absolute). Returns false when some of it could not be
	// watched: Changed() then answers true until the next Arm().
	bool Arm(bool mounts, const std::vector<std::string>& paths);
	// Watches more paths, each for its entry only, until the next Arm();
	// false when some of them could not be watched, whose changes Changed()
	// may then miss (the caller looks at them itself).
	bool WatchEntries(const std::vector<std::string>& paths);
	// True when a source may have changed since Arm(), or could not be
	// watched, or this is a forked child of the process that armed it.
	bool Changed();
	// Drops every watch, as the destructor does, leaving the inotify
	// instance's final close to closer's helper until closer.Release()
	// (or to this call, where none can be had).
	void HandOver(LastCloser& closer);

private:
	void Drop();
	// The events on the entry of path that count as its change; false when
	// some of the watches could not be had.
	bool WatchPath(const std::string& path, unsigned int events);
	int AddWatch(const std::string& folder, unsigned int mask);
	// Reads the queued events; true when one of them is about a watched
	// name or a watched folder itself, or the queue cannot be read.
	bool ReadEvents();

	int fMounts;	// /proc/self/mountinfo, polled for POLLPRI
	int fInotify;
	bool fArmed;	// every source is watched
	unsigned long fForks;	// the process's fork count when armed
	// The names that matter in each watched folder and the events about
	// each that count (none for a folder watched only for its own removal
	// or renaming).
	std::map<int, std::map<std::string, unsigned int>> fNames;
};
