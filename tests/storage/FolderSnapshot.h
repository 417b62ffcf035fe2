// FolderSnapshot: what a folder holds, read behind the kit: each entry's
// name, kind, permission bits and content (a file's bytes, a link's text),
// so that a test states everything an operation may change and sees that
// nothing else did, a temporary file left behind included.
#pragma once

#include <dirent.h>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "StorageFixtures.h"

namespace storagetest {

struct SnapshotEntry {
	char kind;	// 'f' file, 'l' link, 'd' folder, '?' anything else
	mode_t mode;	// permission bits (none for a link)
	std::string content;

	bool operator==(const SnapshotEntry& other) const = default;
};

inline void PrintTo(const SnapshotEntry& entry, std::ostream* stream)
{
	*stream << entry.kind << " " << std::oct << entry.mode << std::dec << " \"" << entry.content
		<< "\"";
}

typedef std::map<std::string, SnapshotEntry> FolderSnapshot;

inline SnapshotEntry EntryOf(const std::string& path)
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return SnapshotEntry{'?', 0, "(gone)"};
	if (S_ISLNK(info.st_mode)) {
		char text[4096];
		ssize_t length = readlink(path.c_str(), text, sizeof(text));
		return SnapshotEntry{'l', 0, std::string(text, length > 0 ? length : 0)};
	}
	mode_t mode = info.st_mode & 07777;
	if (S_ISREG(info.st_mode))
		return SnapshotEntry{'f', mode, ReadFile(path)};
	return SnapshotEntry{S_ISDIR(info.st_mode) ? 'd' : '?', mode, ""};
}

// The folder's entries, not those of the folders in it.
inline FolderSnapshot SnapshotOf(const std::string& folder)
{
	FolderSnapshot snapshot;
	DIR* listing = opendir(folder.c_str());
	if (listing == nullptr)
		return snapshot;
	while (dirent* entry = readdir(listing)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			snapshot[name] = EntryOf(folder + "/" + name);
	}
	closedir(listing);
	return snapshot;
}

inline SnapshotEntry File(const std::string& content, mode_t mode)
{
	return SnapshotEntry{'f', mode, content};
}

inline SnapshotEntry Link(const std::string& text)
{
	return SnapshotEntry{'l', 0, text};
}

}	// namespace storagetest
