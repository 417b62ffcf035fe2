// BEntry: a named place in the file system, which may or may not hold a file.
// Its folder must exist; the entry itself need not. With traverse set, a
// symbolic link is followed to what it names; without it, the entry is the
// link itself. GetRef records the folder's path so that the ref can become a
// path again later in this process (RefRegistry.h).
#pragma once

#include <string>

#include "EntryRef.h"
#include "SupportDefs.h"

class BPath;

class BEntry {
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BEntry& other);
	BEntry& operator=(const BEntry& other);
	~BEntry();

	// B_BAD_VALUE for a null or empty path, B_ENTRY_NOT_FOUND when the
	// folder does not exist (or the ref's folder is unknown).
	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	void Unset();
	status_t InitCheck() const;

	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	// name: B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* name) const;
	status_t GetParent(BEntry* parent) const;

	// Removes the file (or the empty folder); the entry then names the
	// vacant place.
	status_t Remove();
	// A leaf moves the entry within its folder, a path anywhere on the same
	// device. Without clobber an existing target gives B_FILE_EXISTS.
	status_t Rename(const char* path, bool clobber = false);

	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const;

private:
	std::string fPath;
	status_t fStatus;
};
