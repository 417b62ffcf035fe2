// RosterFolder: every check is made on an open descriptor (openat with
// O_NOFOLLOW, then fstat), so the folder that passed is the one used; no
// path is looked up twice.
#include "RosterFolder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "StandardFolders.h"

namespace {

const char* kRuntimeLeaf = "linkwright";
const char* kHostLeafPrefix = "linkwright-runtime-";
// Longer host names are cut; the rest still tells one machine from another.
const int32 kHostPartLength = 64;

bool IsPlainNameChar(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

BString HostLeaf()
{
	char host[HOST_NAME_MAX + 1] = {};
	if (gethostname(host, sizeof(host) - 1) != 0 || host[0] == '\0')
		strcpy(host, "localhost");
	BString leaf(kHostLeafPrefix);
	leaf << RosterFolder::PlainName(host, kHostPartLength);
	return leaf;
}

// Opens name, relative to the folder at, as a folder; a symbolic link at
// its end is followed only when followLink says so. why says what was
// wrong when it fails.
status_t OpenFolder(int at, const char* name, bool followLink, int* fd, std::string* why)
{
	int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
	*fd = openat(at, name, flags);
	if (*fd >= 0)
		return B_OK;
	int error = errno;
	struct stat info;
	// O_NOFOLLOW with O_DIRECTORY answers ENOTDIR for a link as for a file.
	if (error == ENOTDIR && fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
		*why = S_ISLNK(info.st_mode) ? "a symbolic link" : "not a folder";
	else
		*why = status_text(status_from_errno(error));
	return status_from_errno(error);
}

// Only we may enter it: our own, mode 0700.
status_t CheckPrivate(int fd, std::string* why)
{
	struct stat info;
	if (fstat(fd, &info) != 0) {
		*why = status_text(status_from_errno(errno));
		return status_from_errno(errno);
	}
	char text[64];
	if (info.st_uid != geteuid()) {
		snprintf(text, sizeof(text), "owned by uid %u", (unsigned)info.st_uid);
		*why = text;
		return B_PERMISSION_DENIED;
	}
	if ((info.st_mode & 0777) != 0700) {
		snprintf(text, sizeof(text), "mode %04o, not 0700", (unsigned)(info.st_mode & 07777));
		*why = text;
		return B_PERMISSION_DENIED;
	}
	return B_OK;
}

// The private folder leaf in the folder at, made when missing.
status_t OpenPrivateLeaf(int at, const char* leaf, int* fd, std::string* why)
{
	bool made = mkdirat(at, leaf, 0700) == 0;
	if (!made && errno != EEXIST) {
		*why = status_text(status_from_errno(errno));
		return status_from_errno(errno);
	}
	status_t status = OpenFolder(at, leaf, false, fd, why);
	if (status != B_OK)
		return status;
	// Ours alone whatever the umask took away from a folder we just made.
	if (made)
		fchmod(*fd, 0700);
	status = CheckPrivate(*fd, why);
	if (status != B_OK) {
		close(*fd);
		*fd = -1;
	}
	return status;
}

}	// namespace

RosterFolder::RosterFolder() : fFd(-1)
{
}

RosterFolder::~RosterFolder()
{
	Close();
}

status_t RosterFolder::Open()
{
	Close();
	fProblem = "";
	std::string runtime;
	if (StandardFolders::Locate(StandardFolder::kRuntime, &runtime) == B_OK) {
		if (TryPlace(runtime, true, kRuntimeLeaf) == B_OK)
			return B_OK;
	} else {
		Refuse("XDG_RUNTIME_DIR", "not set to an absolute path");
	}
	std::string cache;
	status_t status = StandardFolders::Locate(StandardFolder::kCache, &cache);
	if (status == B_OK)
		status = StandardFolders::Make(cache);
	if (status != B_OK) {
		Refuse(cache.empty() ? "the cache folder" : cache, status_text(status));
		return status;
	}
	// The cache folder itself may be a link (to a larger disk, say), and
	// may be open to others: only the roster's folder in it must be ours.
	return TryPlace(cache, false, HostLeaf());
}

status_t RosterFolder::TryPlace(const std::string& base, bool baseMustBePrivate,
	const BString& leaf)
{
	std::string why;
	int baseFd = -1;
	status_t status = OpenFolder(AT_FDCWD, base.c_str(), !baseMustBePrivate, &baseFd, &why);
	if (status == B_OK && baseMustBePrivate)
		status = CheckPrivate(baseFd, &why);
	if (status != B_OK) {
		if (baseFd >= 0)
			close(baseFd);
		Refuse(base, why);
		return status;
	}
	std::string path = base + "/" + leaf.String();
	status = OpenPrivateLeaf(baseFd, leaf.String(), &fFd, &why);
	close(baseFd);
	if (status != B_OK) {
		Refuse(path, why);
		return status;
	}
	fPath.SetTo(path.c_str());
	return B_OK;
}

void RosterFolder::Refuse(const std::string& place, const std::string& why)
{
	if (fProblem.Length() > 0)
		fProblem << "; ";
	fProblem << place.c_str() << ": " << why.c_str();
}

void RosterFolder::Close()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fPath = "";
}

int RosterFolder::Descriptor() const
{
	return fFd;
}

const BString& RosterFolder::Path() const
{
	return fPath;
}

const BString& RosterFolder::Problem() const
{
	return fProblem;
}

BString RosterFolder::DescriptorPath() const
{
	BString path("/proc/self/fd/");
	path << (int32)fFd;
	return path;
}

status_t RosterFolder::AddressOf(const BString& name, sockaddr_un* address) const
{
	if (fFd < 0)
		return B_NO_INIT;
	BString path = DescriptorPath();
	path << "/" << name;
	if ((size_t)path.Length() >= sizeof(address->sun_path))
		return B_NAME_TOO_LONG;
	*address = sockaddr_un{};
	address->sun_family = AF_UNIX;
	memcpy(address->sun_path, path.String(), path.Length());
	return B_OK;
}

BString RosterFolder::PlainName(const char* text, int32 maxLength)
{
	BString lower(text);
	lower.ToLower();
	BString name;
	for (int32 i = 0; i < lower.Length() && i < maxLength; i++) {
		char c = lower.ByteAt(i);
		name << (IsPlainNameChar(c) ? c : '_');
	}
	return name;
}
