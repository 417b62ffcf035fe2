// StorageCalls: the host calls through which the storage kit reaches files,
// gathered in one table.
//
// Every open, read and write of a file, every extended-attribute call and
// every rename of an entry that the kit makes goes through the table in
// use, and so does each call by which a user file is replaced atomically
// (AtomicFileWriter.h). A test replaces an entry with one that fails the
// Nth call, for every N, and checks that nothing is left half done, as
// SQLite's tests do with its own table of system calls; it puts the host's
// calls back afterwards. Entries are replaced only while no other thread
// uses the kit.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct StorageCalls {
	int (*open)(const char* path, int flags, mode_t mode);
	ssize_t (*read)(int fd, void* buffer, size_t size);
	ssize_t (*write)(int fd, const void* buffer, size_t size);
	ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
	ssize_t (*pwrite)(int fd, const void* buffer, size_t size, off_t offset);

	ssize_t (*getxattr)(const char* path, const char* name, void* value, size_t size);
	ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
	int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
	ssize_t (*flistxattr)(int fd, char* list, size_t size);
	int (*fremovexattr)(int fd, const char* name);

	int (*renameat2)(int fromFolder, const char* from, int toFolder, const char* to,
		unsigned int flags);

	int (*fstat)(int fd, struct stat* info);
	int (*fchmod)(int fd, mode_t mode);
	int (*fsync)(int fd);
	int (*access)(const char* path, int mode);
	ssize_t (*readlink)(const char* path, char* buffer, size_t size);
	int (*unlinkat)(int folder, const char* path, int flags);
	int (*mkdir)(const char* path, mode_t mode);
};

// The table in use; it starts as the host's own calls.
StorageCalls& storage_calls();
// The host's own calls, to put back or to call from a replacement.
const StorageCalls& host_storage_calls();
