// DesktopLaunch: opening a URL with one of the desktop's own applications,
// as the desktop does.
//
// The entry's Exec becomes an argument vector (DesktopExec: %u and %U the
// URL as one argument, %f and %F its local path for a file: URL, %i, %c,
// %k, %%), run as a child process (ProcessSpawn), never through a shell; Path= is the
// working folder; Terminal=true runs it in x-terminal-emulator -e, and is
// refused when there is none. The entry is looked up by its desktop ID in
// the applications folders as they are now, so what runs is what the
// desktop would run.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "SupportDefs.h"

class DesktopEntry;
class DesktopEntryIndex;

class DesktopLaunch {
public:
	// An entry found to be started: the desktop entry read from its file.
	class Target {
	public:
		// The entry's desktop ID and its file ("" for no entry).
		const std::string& ID() const;
		const std::string& Path() const;

	private:
		friend class DesktopLaunch;
		std::shared_ptr<const DesktopEntry> fEntry;
	};

	// True for a signature of a desktop entry (application/x-vnd.desktop.…).
	static bool IsDesktopApplication(const char* signature);
	// True for a file that stands for a desktop entry: one of the platform's
	// own, carrying such a signature; launching it means running its entry.
	static bool StandsForEntry(const char* path);

	// A launch in two halves, so that a caller can look the entry up among
	// other reads of the type database (in one transaction) and start it
	// once that has ended. Find and FindForFile answer the entry that the
	// signature, or the file, stands for: B_ENTRY_NOT_FOUND when no usable
	// entry has the ID, B_BAD_VALUE for what is no desktop entry's. Start
	// starts an entry so found with the URL: B_OK with the child's pid;
	// B_BAD_VALUE for a URL the entry cannot take (a web page for an entry
	// of local files), B_NOT_SUPPORTED for a terminal entry without a
	// terminal emulator, the status of the spawn otherwise. Each failure
	// says in *error, in words, what went wrong.
	static status_t Find(const char* signature, Target* target, std::string* error);
	static status_t FindForFile(const char* path, Target* target, std::string* error);
	// The entry of the ID read from its file at path, as Find would find
	// it while the applications folders list what they listed when it was
	// found there (the caller knows they do); nothing of the type database
	// is read. B_ENTRY_NOT_FOUND when the file is gone, is no longer usable
	// or is not the ID's.
	static status_t FindAt(const std::string& id, const std::string& path, Target* target,
		std::string* error);
	static status_t Start(const Target& target, const char* url, pid_t* child,
		std::string* error);

private:
	static status_t TargetOf(const DesktopEntryIndex& index, const std::string& id,
		Target* target, std::string* error);
};
