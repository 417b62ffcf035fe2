// AtomicFileWriter: read, edit, write a temporary file, read again, rename.
#include "AtomicFileWriter.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "PathText.h"
#include "StorageCalls.h"

namespace {

// As many links as the host follows in one path.
const int kMaximumLinks = 40;
// Tries at a temporary name before giving up on a folder full of them.
const int kNameTries = 16;

status_t LastCallStatus()
{
	return status_from_errno(errno);
}

bool SameTime(const timespec& one, const timespec& other)
{
	return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// A file as read: whether it exists, its identity, mode and times, and its
// bytes. Two states are the same when nothing has replaced, written or
// changed the mode of the file between them.
struct FileState {
	bool exists = false;
	struct stat info = {};
	std::string bytes;

	std::optional<std::string> Bytes() const
	{
		return exists ? std::optional<std::string>(bytes) : std::nullopt;
	}

	bool IsSameAs(const FileState& other) const
	{
		if (exists != other.exists)
			return false;
		return !exists || (info.st_dev == other.info.st_dev && info.st_ino == other.info.st_ino
			&& info.st_mode == other.info.st_mode && info.st_size == other.info.st_size
			&& SameTime(info.st_mtim, other.info.st_mtim)
			&& SameTime(info.st_ctim, other.info.st_ctim) && bytes == other.bytes);
	}
};

// The file that path finally names, each symbolic link on the way replaced
// by what it points at. A missing file ends the chain: it is the one that a
// write creates.
status_t ResolveLinks(const std::string& path, std::string* target)
{
	std::string current = PathText::Clean(path, false);
	for (int links = 0; links <= kMaximumLinks; links++) {
		char buffer[PATH_MAX];
		ssize_t length = storage_calls().readlink(current.c_str(), buffer, sizeof(buffer));
		if (length < 0) {
			if (errno != EINVAL && errno != ENOENT)
				return LastCallStatus();
			*target = current;
			return B_OK;
		}
		if (length == 0)
			return B_ENTRY_NOT_FOUND;
		if ((size_t)length == sizeof(buffer))
			return B_NAME_TOO_LONG;
		std::string link(buffer, length);
		current = PathText::Clean(link[0] == '/' ? link
			: PathText::Join(PathText::Parent(current), link), false);
	}
	return B_LINK_LIMIT;
}

status_t ReadOpenFile(int fd, FileState* state)
{
	if (storage_calls().fstat(fd, &state->info) != 0)
		return LastCallStatus();
	if (S_ISDIR(state->info.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(state->info.st_mode))
		return B_BAD_TYPE;
	state->exists = true;
	char buffer[16384];
	while (state->bytes.size() <= AtomicFileWriter::kMaximumSize) {
		ssize_t count = storage_calls().read(fd, buffer, sizeof(buffer));
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return LastCallStatus();
		if (count == 0)
			return B_OK;
		state->bytes.append(buffer, count);
	}
	return B_BAD_DATA;
}

// Reads the file at target (no link); a missing one is a state too. The
// open never waits, as a named pipe would make it.
status_t ReadState(const std::string& target, FileState* state)
{
	*state = FileState();
	int fd = storage_calls().open(target.c_str(),
		O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
	if (fd < 0 && errno == ENOENT)
		return B_OK;
	if (fd < 0)
		return errno == ENXIO ? B_BAD_TYPE : LastCallStatus();
	status_t status = ReadOpenFile(fd, state);
	close(fd);
	return status;
}

// Where path leads now and what is there, to compare with what the edit read.
status_t ReadTarget(const std::string& path, std::string* target, FileState* state)
{
	status_t status = ResolveLinks(path, target);
	return status == B_OK ? ReadState(*target, state) : status;
}

std::string RandomSuffix()
{
	static const char kCharacters[] =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
	thread_local std::minstd_rand generator(
		(unsigned)std::chrono::steady_clock::now().time_since_epoch().count()
		^ (unsigned)getpid() ^ (unsigned)std::hash<std::thread::id>()(std::this_thread::get_id()));
	std::uniform_int_distribution<size_t> pick(0, sizeof(kCharacters) - 2);
	std::string suffix(6, ' ');
	for (char& character : suffix)
		character = kCharacters[pick(generator)];
	return suffix;
}

// A new file beside target, of a name nobody uses, opened for writing. It
// is made readable by its owner only while it holds the bytes of a file
// that may be more private; a new file takes 0644 less the umask at once.
status_t CreateTemporary(const std::string& target, bool replacing, int* fd,
	std::string* temporary)
{
	std::string prefix = PathText::Join(PathText::Parent(target),
		"." + PathText::Leaf(target) + ".lw-");
	for (int tries = 0; tries < kNameTries; tries++) {
		*temporary = prefix + RandomSuffix();
		*fd = storage_calls().open(temporary->c_str(),
			O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, replacing ? 0600 : 0644);
		if (*fd >= 0)
			return B_OK;
		if (errno != EEXIST)
			return LastCallStatus();
	}
	return B_FILE_EXISTS;
}

status_t WriteAll(int fd, const std::string& bytes)
{
	for (size_t done = 0; done < bytes.size();) {
		ssize_t count = storage_calls().write(fd, bytes.data() + done, bytes.size() - done);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return LastCallStatus();
		done += count;
	}
	return B_OK;
}

status_t FillTemporary(int fd, const FileState& current, const std::string& bytes)
{
	status_t status = WriteAll(fd, bytes);
	if (status == B_OK && current.exists
		&& storage_calls().fchmod(fd, current.info.st_mode & 07777) != 0)
		status = LastCallStatus();
	if (status == B_OK && storage_calls().fsync(fd) != 0)
		status = LastCallStatus();
	return status;
}

void RemoveTemporary(const std::string& temporary)
{
	storage_calls().unlinkat(AT_FDCWD, temporary.c_str(), 0);
}

// The temporary file with the bytes and the file's mode, on the disk.
status_t WriteTemporary(const std::string& target, const FileState& current,
	const std::string& bytes, std::string* temporary)
{
	int fd;
	status_t status = CreateTemporary(target, current.exists, &fd, temporary);
	if (status != B_OK)
		return status;
	status = FillTemporary(fd, current, bytes);
	close(fd);
	if (status != B_OK)
		RemoveTemporary(*temporary);
	return status;
}

// Whether path still leads to target and target is as the edit read it.
status_t CheckUnchanged(const std::string& path, const std::string& target,
	const FileState& read, bool* changed)
{
	std::string targetNow;
	FileState now;
	status_t status = ReadTarget(path, &targetNow, &now);
	if (status == B_OK)
		*changed = targetNow != target || !now.IsSameAs(read);
	return status;
}

status_t RemoveFile(const std::string& path, const std::string& target, const FileState& read,
	bool* changed)
{
	status_t status = CheckUnchanged(path, target, read, changed);
	if (status != B_OK || *changed)
		return status;
	return storage_calls().unlinkat(AT_FDCWD, target.c_str(), 0) == 0 ? B_OK : LastCallStatus();
}

status_t ReplaceFile(const std::string& path, const std::string& target, const FileState& read,
	const std::string& bytes, bool* changed)
{
	std::string temporary;
	status_t status = WriteTemporary(target, read, bytes, &temporary);
	if (status != B_OK)
		return status;
	status = CheckUnchanged(path, target, read, changed);
	if (status == B_OK && !*changed
		&& storage_calls().renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), 0)
			!= 0)
		status = LastCallStatus();
	if (status != B_OK || *changed)
		RemoveTemporary(temporary);
	return status;
}

// Puts the edit's result in place of what was read, unless the file changed
// meanwhile (*changed, and nothing done). A file that may not be written is
// refused even where its folder would allow the rename: making a file
// read-only is how a user keeps programs from changing it.
status_t Commit(const std::string& path, const std::string& target, const FileState& read,
	const std::optional<std::string>& updated, bool* changed)
{
	*changed = false;
	if (read.exists && storage_calls().access(target.c_str(), W_OK) != 0)
		return LastCallStatus();
	if (!updated)
		return RemoveFile(path, target, read, changed);
	return ReplaceFile(path, target, read, *updated, changed);
}

}	// namespace

status_t AtomicFileWriter::Update(const std::string& path, const Edit& edit)
{
	for (int attempt = 0; attempt < kAttempts; attempt++) {
		std::string target;
		FileState current;
		status_t status = ReadTarget(path, &target, &current);
		if (status != B_OK)
			return status;
		std::optional<std::string> updated = edit(current.Bytes());
		if (updated == current.Bytes())
			return B_OK;
		bool changed;
		status = Commit(path, target, current, updated, &changed);
		if (status != B_OK || !changed)
			return status;
	}
	return B_BUSY;
}
