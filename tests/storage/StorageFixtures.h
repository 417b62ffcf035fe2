// Small helpers for the storage tests: files with given contents, a volume
// table of folders below the test's temporary home, which lies on a file
// system with user extended attributes (ext4 or tmpfs on kernels that have
// them; the tests check and say so otherwise), and a small file system of a
// test's own.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "TestEnvironment.h"
#include "TestFiles.h"

namespace storagetest {

using lwtest::ReadFile;
using lwtest::WriteFile;

inline bool FolderTakesUserAttributes(const std::string& folder)
{
	char value;
	return getxattr(folder.c_str(), "user.lw-test-probe", &value, 1) >= 0 || errno == ENODATA;
}

// The path with links resolved, as the platform names the files it finds.
inline std::string Canonical(const std::string& path)
{
	char resolved[PATH_MAX];
	return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// Points LW_VOLUMES at a table of the given lines (each "<root> <name>
// [capabilities]") for as long as the object lives.
class VolumeTableFile {
public:
	explicit VolumeTableFile(const std::vector<std::string>& lines)
	{
		fPath = lwtest::MakeTemporaryFolder("table") + "/volumes";
		Rewrite(lines);
		setenv("LW_VOLUMES", fPath.c_str(), 1);
	}
	~VolumeTableFile() { unsetenv("LW_VOLUMES"); }

	void Rewrite(const std::vector<std::string>& lines)
	{
		std::string text;
		for (const std::string& line : lines)
			text += line + "\n";
		WriteFile(fPath, text);
	}
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

// A tmpfs of 1 MB mounted on a new folder for the life of the object, which
// needs root (or the right to mount): MountError() is the errno otherwise.
// It is detached at the end, as the process's connections may still hold
// files open on it.
class SmallFileSystem {
public:
	SmallFileSystem()
		:
		fRoot(lwtest::MakeTemporaryFolder("small-disk"))
	{
		fMountError = mount("lw-test", fRoot.c_str(), "tmpfs", 0, kOptions) == 0 ? 0 : errno;
	}

	~SmallFileSystem()
	{
		if (fMountError == 0)
			umount2(fRoot.c_str(), MNT_DETACH);
	}

	SmallFileSystem(const SmallFileSystem&) = delete;
	SmallFileSystem& operator=(const SmallFileSystem&) = delete;

	int MountError() const { return fMountError; }
	const std::string& Root() const { return fRoot; }

	// ENOSPC: fills it to its last byte; EROFS: mounts it read-only. The
	// errno of the failure, 0 on success.
	int RefuseWrites(int error)
	{
		if (error == EROFS)
			return Remount(MS_RDONLY);
		int fd = open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (fd < 0)
			return errno;
		std::string block(65536, 'x');
		for (size_t size : {65536, 4096, 1}) {
			while (write(fd, block.data(), size) == (ssize_t)size) {
			}
		}
		int full = errno;
		close(fd);
		return full == ENOSPC ? 0 : full;
	}

	// Takes back what RefuseWrites did.
	int AllowWrites(int error)
	{
		if (error == EROFS)
			return Remount(0);
		return unlink(Filler().c_str()) == 0 ? 0 : errno;
	}

private:
	static constexpr const char* kOptions = "size=1m,mode=0700";

	int Remount(unsigned long flags)
	{
		return mount("lw-test", fRoot.c_str(), "tmpfs", MS_REMOUNT | flags, kOptions) == 0
			? 0 : errno;
	}

	std::string Filler() const { return fRoot + "/filler"; }

	std::string fRoot;
	int fMountError;
};

// The type database (XDG_DATA_HOME points into it) and the root of a volume
// that takes queries, on a SmallFileSystem, for the life of the object.
// Unavailable() says why a test cannot have them ("" when it can).
class DatabaseOnSmallDisk {
public:
	explicit DatabaseOnSmallDisk(const std::string& volumeName)
	{
		if (fDisk.MountError() != 0) {
			fUnavailable = std::string("cannot mount a small file system (")
				+ strerror(fDisk.MountError()) + "; root may)";
			return;
		}
		setenv("XDG_DATA_HOME", (fDisk.Root() + "/data").c_str(), 1);
		fVolumeRoot = fDisk.Root() + "/volume";
		if (mkdir(fVolumeRoot.c_str(), 0700) != 0 || !FolderTakesUserAttributes(fVolumeRoot)) {
			fUnavailable = "the small file system takes no user attributes, so it has no index";
			return;
		}
		fTable = std::make_unique<VolumeTableFile>(std::vector<std::string>{
			fVolumeRoot + " " + volumeName + " attr mime query"});
	}

	const std::string& Unavailable() const { return fUnavailable; }
	SmallFileSystem& Disk() { return fDisk; }
	const std::string& VolumeRoot() const { return fVolumeRoot; }

private:
	SmallFileSystem fDisk;
	std::string fVolumeRoot;
	std::unique_ptr<VolumeTableFile> fTable;
	std::string fUnavailable;
};

}	// namespace storagetest
