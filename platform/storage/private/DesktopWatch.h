// DesktopWatch: the watcher thread's eye on the desktop's folders, so that
// a program that watches the type database hears of an application
// installed or removed while it runs.
//
// inotify watches, in the thread's EventLoop, on every applications folder
// and the folders below it, and on the configuration folders that hold
// association files; a folder that does not exist yet is watched through
// the nearest folder above it that does, for the moment the next folder on
// the way is made (mkdir -p makes them all at once). Folders are watched
// rather than files because package managers and settings tools replace
// files by a rename. An event about a desktop entry, an association file
// or a folder starts a synchronisation (DesktopSync) a moment later, once
// the burst of events that an install or a settings tool makes is over;
// any other name is ignored, among them the temporary files that tools
// write before they rename them into place (".mimeapps.list.XXXXXX",
// "foo.desktop.dpkg-new") and editors' backups. The synchronisation runs on
// a connection of its own, so the application's threads never wait for the
// watcher's, and it watches the folders again first, to see those that came
// or went.
#pragma once

#include <map>
#include <set>
#include <string>

#include "EventLoop.h"
#include "MimeDatabase.h"

struct inotify_event;

class DesktopWatch {
public:
	// The watches join loop, which the calling thread sets up before the
	// loop's thread runs it; they leave it when this object goes, which
	// must be after that thread has ended or from that thread.
	explicit DesktopWatch(EventLoop& loop);
	~DesktopWatch();
	DesktopWatch(const DesktopWatch&) = delete;
	DesktopWatch& operator=(const DesktopWatch&) = delete;

	// B_OK, or why inotify cannot be had: the desktop is then followed at
	// each process's first listing only. databasePath: the database that the
	// synchronisations write.
	status_t Start(const std::string& databasePath);

	// Takes every watch off (an object about to go). Closing an inotify
	// instance waits until the kernel has freed the watches taken off until
	// then, a grace period that takes up to tens of milliseconds on a busy
	// machine; the watches of several instances taken off first are freed
	// in one such wait.
	void RemoveWatches();

	// The inotify instance, or -1 before Start or without inotify: the
	// watcher thread hands a copy of it to a LastCloser as it ends.
	int Descriptor() const { return fInotify; }

	// How long events must have stopped before a synchronisation starts.
	static const bigtime_t kSettleTime = 200000;

private:
	enum class Watched {
		kApplications,	// desktop entries, subfolders, mimeapps.list
		kSettings,	// mimeapps.list
	};
	// What a watched folder is watched for: its own files, and the folders
	// below it not made yet on the way to ones watched, by name.
	struct Watch {
		std::set<Watched> kinds;
		std::set<std::string> awaited;
	};

	void AddWatches();
	void AddWatch(const std::string& folder, Watched kind, int depth = 0);
	// Watches the nearest folder above one that does not exist, for the
	// next folder on the way to it.
	void AwaitFolder(const std::string& folder);
	void HandleEvents();
	bool Matters(const inotify_event& event) const;
	void Synchronize();

	EventLoop& fLoop;
	int fInotify;
	int32 fWatcherID;
	int32 fTimerID;
	std::map<int, Watch> fWatches;
	std::string fDatabasePath;
	MimeDatabase fDatabase;
};
