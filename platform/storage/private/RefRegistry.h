// RefRegistry: the process-wide record of directory paths behind refs.
//
// A ref names a file by device, directory inode and leaf, and Linux cannot
// turn an inode back into a path. So whenever the platform makes a ref from
// a path it records the directory's path under (device, inode); turning a
// ref into a path looks the directory up there and stats it again, so that a
// directory moved or replaced since is not trusted. A ref whose directory
// this process never saw has no path.
#pragma once

#include <string>
#include <sys/stat.h>

#include "EntryRef.h"

class RefRegistry {
public:
	// The ref of an absolute path whose folder exists; the leaf itself need
	// not exist. The root "/" is the entry "." of itself.
	static status_t MakeRef(const std::string& path, entry_ref* ref);
	// The ref of leaf in a folder already found: its canonical path, its
	// stat and the device that refs under it carry.
	static status_t MakeRefIn(const std::string& folder, const struct stat& info, dev_t device,
		const char* leaf, entry_ref* ref);
	// The path of a ref's entry, or B_ENTRY_NOT_FOUND.
	static status_t PathOf(const entry_ref& ref, std::string* path);
	// The recorded path of a directory, checked against the disk.
	static status_t DirectoryPath(dev_t device, ino_t directory, std::string* path);
};
