// SpanFolders: a few open folders per thread, under the span that opened
// them.
#include "SpanFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "PathText.h"
#include "ReadSpan.h"

namespace {

struct KeptFolder {
	std::string path;
	int fd;
	struct stat info;
};

struct ThreadFolders {
	uint64 span = 0;
	std::vector<KeptFolder> kept;	// the least recently opened first
};

thread_local ThreadFolders tFolders;

void CloseKept()
{
	for (const KeptFolder& folder : tFolders.kept)
		close(folder.fd);
	tFolders.kept.clear();
	tFolders.span = 0;
}

// The folders kept for the span, none when they were another span's.
std::vector<KeptFolder>& KeptFor(uint64 span)
{
	if (tFolders.span != span) {
		CloseKept();
		tFolders.span = span;
		ReadSpan::AtEnd([span]() {
			if (tFolders.span == span)
				CloseKept();
		});
	}
	return tFolders.kept;
}

const KeptFolder* FindKept(uint64 span, const std::string& path)
{
	if (span == 0 || tFolders.span != span)
		return nullptr;
	for (const KeptFolder& folder : tFolders.kept) {
		if (folder.path == path)
			return &folder;
	}
	return nullptr;
}

// The folder at path, opened without following a link anywhere on the way,
// so that path is the folder's canonical path, as the index wrote it; -1
// when that cannot be.
int OpenFolderWithoutLinks(const std::string& path)
{
	struct open_how how = {};
	how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
	how.resolve = RESOLVE_NO_SYMLINKS;
	int fd = static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof(how)));
	if (fd >= 0 || errno != ENOSYS)
		return fd;
	// A kernel without openat2: the path must be canonical as it is.
	if (PathText::Canonical(path) != path)
		return -1;
	return open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}	// namespace

SpanFolders::Folder::Folder(const std::string& path)
	: fFd(-1), fKept(false), fInfo{}
{
	uint64 span = ReadSpan::Current();
	if (const KeptFolder* kept = FindKept(span, path)) {
		fFd = kept->fd;
		fInfo = kept->info;
		fKept = true;
		return;
	}
	fFd = OpenFolderWithoutLinks(path);
	if (fFd >= 0 && fstat(fFd, &fInfo) != 0) {
		close(fFd);
		fFd = -1;
	}
	if (span == 0 || fFd < 0)
		return;
	std::vector<KeptFolder>& kept = KeptFor(span);
	if (kept.size() >= kKept) {
		close(kept.front().fd);
		kept.erase(kept.begin());
	}
	kept.push_back(KeptFolder{path, fFd, fInfo});
	fKept = true;
}

SpanFolders::Folder::~Folder()
{
	if (!fKept && fFd >= 0)
		close(fFd);
}

const struct stat* SpanFolders::Find(const std::string& path)
{
	const KeptFolder* kept = FindKept(ReadSpan::Current(), path);
	return kept != nullptr ? &kept->info : nullptr;
}
