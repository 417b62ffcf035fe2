// BFile: the platform's open modes over open(2), and the stream calls over
// read/write/pread/pwrite/lseek with errno turned into status codes. Opening,
// reading and writing go through the kit's table of calls (StorageCalls.h).
#include "File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Entry.h"
#include "Path.h"
#include "PathText.h"
#include "RefRegistry.h"
#include "StorageCalls.h"

namespace {

const uint32 kKnownModeBits = B_ACCESS_MODE_MASK | B_CREATE_FILE | B_ERASE_FILE
	| B_FAIL_IF_EXISTS | B_OPEN_AT_END;

bool HostFlags(uint32 openMode, int* flags)
{
	if ((openMode & ~kKnownModeBits) != 0)
		return false;
	switch (openMode & B_ACCESS_MODE_MASK) {
		case B_READ_ONLY: *flags = O_RDONLY; break;
		case B_WRITE_ONLY: *flags = O_WRONLY; break;
		case B_READ_WRITE: *flags = O_RDWR; break;
		default: return false;
	}
	*flags |= O_CLOEXEC;
	if (openMode & B_CREATE_FILE)
		*flags |= O_CREAT;
	if (openMode & B_ERASE_FILE)
		*flags |= O_TRUNC;
	if ((openMode & B_FAIL_IF_EXISTS) && (openMode & B_CREATE_FILE))
		*flags |= O_EXCL;
	if (openMode & B_OPEN_AT_END)
		*flags |= O_APPEND;
	return true;
}

// What a descriptor opened for a BFile holds: B_OK for a regular file.
status_t CheckRegularFile(int fd)
{
	struct stat info;
	if (fstat(fd, &info) != 0)
		return status_from_errno(errno);
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	return S_ISREG(info.st_mode) ? B_OK : B_BAD_TYPE;
}

status_t MakeBlocking(int fd)
{
	int flags = fcntl(fd, F_GETFL);
	if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
		return status_from_errno(errno);
	return B_OK;
}

// A named pipe, a device or a socket is not a file: opening a pipe can wait
// for a peer that never comes, and reading one can wait for ever. So the
// open itself never waits (O_NONBLOCK; nor does a terminal become ours,
// O_NOCTTY), anything but a regular file is closed unread, and a file's
// descriptor then blocks as usual. Truncating before the check is safe: the
// host ignores O_TRUNC on anything but a regular file. The host refuses a
// socket, a pipe that nobody reads (opened write-only) and a device without
// a driver with ENXIO: none of them is a file either.
status_t OpenRegularFile(const char* path, int flags, int* fd)
{
	*fd = storage_calls().open(path, flags | O_NONBLOCK | O_NOCTTY, 0644);
	if (*fd < 0)
		return errno == ENXIO ? B_BAD_TYPE : status_from_errno(errno);
	status_t status = CheckRegularFile(*fd);
	if (status == B_OK)
		status = MakeBlocking(*fd);
	if (status != B_OK) {
		close(*fd);
		*fd = -1;
	}
	return status;
}

ssize_t Transferred(ssize_t result)
{
	return result >= 0 ? result : status_from_errno(errno);
}

}	// namespace

BFile::BFile()
	: fMode(0)
{
}

BFile::BFile(const char* path, uint32 openMode)
	: fMode(0)
{
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode)
	: fMode(0)
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode)
	: fMode(0)
{
	SetTo(entry, openMode);
}

BFile::~BFile()
{
	BFile::Unset();
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	int flags;
	if (path == nullptr || path[0] == '\0' || !HostFlags(openMode, &flags))
		return SetStatus(B_BAD_VALUE);
	int fd;
	status_t status = OpenRegularFile(path, flags, &fd);
	if (status != B_OK)
		return SetStatus(status);
	Adopt(fd, PathText::Clean(path, true));
	fMode = openMode;
	return B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	Unset();
	if (ref == nullptr)
		return SetStatus(B_BAD_VALUE);
	std::string path;
	status_t status = RefRegistry::PathOf(*ref, &path);
	if (status != B_OK)
		return SetStatus(status);
	return SetTo(path.c_str(), openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	Unset();
	if (entry == nullptr)
		return SetStatus(B_BAD_VALUE);
	BPath path;
	status_t status = entry->GetPath(&path);
	if (status != B_OK)
		return SetStatus(status);
	return SetTo(path.Path(), openMode);
}

void BFile::Unset()
{
	BNode::Unset();
	fMode = 0;
}

bool BFile::IsReadable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return InitCheck() == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return InitCheck() == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (Descriptor() < 0)
		return B_FILE_ERROR;
	return Transferred(storage_calls().read(Descriptor(), buffer, size));
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (Descriptor() < 0)
		return B_FILE_ERROR;
	return Transferred(storage_calls().write(Descriptor(), buffer, size));
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (Descriptor() < 0)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	return Transferred(storage_calls().pread(Descriptor(), buffer, size, position));
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (Descriptor() < 0)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	return Transferred(storage_calls().pwrite(Descriptor(), buffer, size, position));
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (Descriptor() < 0)
		return B_FILE_ERROR;
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	off_t result = lseek(Descriptor(), position, static_cast<int>(seekMode));
	return result >= 0 ? result : status_from_errno(errno);
}

off_t BFile::Position() const
{
	if (Descriptor() < 0)
		return B_FILE_ERROR;
	off_t result = lseek(Descriptor(), 0, SEEK_CUR);
	return result >= 0 ? result : status_from_errno(errno);
}

status_t BFile::SetSize(off_t size)
{
	if (Descriptor() < 0)
		return B_FILE_ERROR;
	if (size < 0)
		return B_BAD_VALUE;
	return ftruncate(Descriptor(), size) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	struct stat info;
	status_t status = GetStat(&info);
	if (status != B_OK)
		return status;
	*size = info.st_size;
	return B_OK;
}
