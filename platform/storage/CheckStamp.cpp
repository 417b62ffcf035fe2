// CheckStamp: a database file's state as last known sound, kept as an
// extended attribute of its folder.
#include "CheckStamp.h"

#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const char kAttributePrefix[] = "user.linkwright.checked:";
const char kTakenAt[] = "; at ";
const char kPending[] = "pending";
// Two files' numbers and a time take about 150 bytes.
const size_t kMaxStampLength = 512;

struct State {
	struct stat file;
	bool hasLog;
	struct stat log;
};

std::string FolderOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string AttributeOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	return kAttributePrefix + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool StateOf(const std::string& path, State* state)
{
	if (stat(path.c_str(), &state->file) != 0)
		return false;
	// An empty log holds nothing: the file alone is the database, as when
	// there is no log (a reader makes one, empty, and leaves it).
	state->hasLog = stat((path + "-wal").c_str(), &state->log) == 0 && state->log.st_size > 0;
	return true;
}

std::string TimeText(const timespec& time)
{
	char text[48];
	snprintf(text, sizeof(text), "%" PRId64 ".%09ld", static_cast<int64_t>(time.tv_sec),
		time.tv_nsec);
	return text;
}

std::string FileText(const struct stat& info)
{
	char text[96];
	snprintf(text, sizeof(text), "%" PRIu64 " %" PRIu64 " %" PRId64 " ",
		static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
		static_cast<int64_t>(info.st_size));
	return text + TimeText(info.st_mtim);
}

// The log goes without its change time: SQLite, run as root, gives the log
// its database's owner at every opening, which moves that time without a
// write.
std::string TextOf(const State& state)
{
	return "file " + FileText(state.file) + " " + TimeText(state.file.st_ctim) + "; log "
		+ (state.hasLog ? FileText(state.log) : std::string("none"));
}

bool Before(const timespec& a, const timespec& b)
{
	return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Splits a recorded stamp into its state and the time it was taken at.
bool Split(const std::string& recorded, std::string* state, std::string* taken)
{
	size_t at = recorded.rfind(kTakenAt);
	if (at == std::string::npos)
		return false;
	*state = recorded.substr(0, at);
	*taken = recorded.substr(at + sizeof(kTakenAt) - 1);
	return true;
}

bool ParseTime(const std::string& text, timespec* time)
{
	long long seconds = 0;
	long nanoseconds = 0;
	int used = 0;
	if (sscanf(text.c_str(), "%lld.%9ld%n", &seconds, &nanoseconds, &used) != 2
		|| static_cast<size_t>(used) != text.size())
		return false;
	time->tv_sec = seconds;
	time->tv_nsec = nanoseconds;
	return true;
}

// Neither file changed in the tick the state was taken in.
bool Settled(const State& state, const timespec& taken)
{
	return Before(state.file.st_ctim, taken)
		&& (!state.hasLog || Before(state.log.st_mtim, taken));
}

bool Write(int folder, const std::string& attribute, const std::string& value)
{
	return fsetxattr(folder, attribute.c_str(), value.data(), value.size(), 0) == 0;
}

}	// namespace


std::string
CheckStamp::Current(const std::string& path)
{
	State state;
	return StateOf(path, &state) ? TextOf(state) : std::string();
}


std::string
CheckStamp::Recorded(const std::string& path)
{
	char value[kMaxStampLength];
	ssize_t length = getxattr(FolderOf(path).c_str(), AttributeOf(path).c_str(), value,
		sizeof(value));
	return length > 0 ? std::string(value, length) : std::string();
}


bool
CheckStamp::Matches(const std::string& path)
{
	std::string state;
	std::string taken;
	std::string current = Current(path);
	return !current.empty() && Split(Recorded(path), &state, &taken) && state == current;
}


bool
CheckStamp::Vouches(const std::string& path)
{
	std::string recorded;
	std::string taken;
	State now;
	timespec takenAt;
	return StateOf(path, &now) && Split(Recorded(path), &recorded, &taken)
		&& recorded == TextOf(now) && ParseTime(taken, &takenAt) && Settled(now, takenAt);
}


void
CheckStamp::Settle(const std::string& path)
{
	if (Matches(path) && !Vouches(path))
		Record(path);
}


// The stamp is written twice: first as pending, which moves the folder's
// change time to a moment after the state was taken; then with that
// moment, before which every settled time lies. A process killed between
// the two leaves a pending stamp, which never vouches. The folder's times
// are read once before: a kernel that hands out fine-grained times to
// files whose times were read then gives the pending write a time of its
// own, later than the file's, instead of the one of the tick the file
// was written in.
void
CheckStamp::Record(const std::string& path)
{
	std::string current = Current(path);
	if (current.empty())
		return;
	int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		return;
	std::string attribute = AttributeOf(path);
	struct stat info;
	if (fstat(folder, &info) == 0 && Write(folder, attribute, current + kTakenAt + kPending)
		&& fstat(folder, &info) == 0)
		Write(folder, attribute, current + kTakenAt + TimeText(info.st_ctim));
	close(folder);
}
