// SpanFolders: a few open folders per thread, under the span that opened
// them.
#include "SpanFolders.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "PathText.h"
#include "ReadSpan.h"
#include "SpanKept.h"

namespace {

struct KeptFolder {
	std::string path;
	int fd;
	struct stat info;
};

void CloseFolder(const KeptFolder& folder)
{
	close(folder.fd);
}

// The least recently used first.
thread_local SpanKept<KeptFolder, CloseFolder> tFolders;

// The kept folder at path, now the most recently used.
const KeptFolder* FindKept(uint64 span, const std::string& path)
{
	std::vector<KeptFolder>* folders = tFolders.Of(span);
	if (folders == nullptr)
		return nullptr;
	std::vector<KeptFolder>& kept = *folders;
	for (auto folder = kept.begin(); folder != kept.end(); ++folder) {
		if (folder->path == path) {
			std::rotate(folder, folder + 1, kept.end());
			return &kept.back();
		}
	}
	return nullptr;
}

int OpenWithoutLinks(int at, const char* path)
{
	struct open_how how = {};
	how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
	how.resolve = RESOLVE_NO_SYMLINKS;
	return static_cast<int>(syscall(SYS_openat2, at, path, &how, sizeof(how)));
}

// The folder at path, opened without following a link anywhere on the way,
// so that path is the folder's canonical path, as the index wrote it; -1
// when that cannot be.
int OpenFolderWithoutLinks(const std::string& path)
{
	int fd = OpenWithoutLinks(AT_FDCWD, path.c_str());
	if (fd >= 0 || errno != ENOSYS)
		return fd;
	// A kernel without openat2: the path must be canonical as it is.
	if (PathText::Canonical(path) != path)
		return -1;
	return open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// fd with its stat in info, or -1 (fd closed) when there is none.
int WithInfo(int fd, struct stat* info)
{
	if (fd >= 0 && fstat(fd, info) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

void Keep(uint64 span, const KeptFolder& folder)
{
	std::vector<KeptFolder>& kept = tFolders.For(span);
	if (kept.size() >= SpanFolders::kKept) {
		close(kept.front().fd);
		kept.erase(kept.begin());
	}
	kept.push_back(folder);
}

// Hits of one message often lie in sibling folders: each is then one name
// looked up in their parent, kept for the message, rather than a walk of
// its whole path.
int OpenInParent(uint64 span, const std::string& path)
{
	std::string parentPath = PathText::Parent(path);
	if (parentPath == path)
		return OpenFolderWithoutLinks(path);
	const KeptFolder* parent = FindKept(span, parentPath);
	if (parent == nullptr) {
		// A folder below a parent that cannot be reached without links
		// cannot be either.
		struct stat info;
		int fd = WithInfo(OpenFolderWithoutLinks(parentPath), &info);
		if (fd < 0)
			return -1;
		Keep(span, KeptFolder{parentPath, fd, info});
		parent = &tFolders.Of(span)->back();
	}
	int fd = OpenWithoutLinks(parent->fd, PathText::Leaf(path).c_str());
	return fd >= 0 || errno != ENOSYS ? fd : OpenFolderWithoutLinks(path);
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
	fFd = WithInfo(span != 0 ? OpenInParent(span, path) : OpenFolderWithoutLinks(path), &fInfo);
	if (span == 0 || fFd < 0)
		return;
	Keep(span, KeptFolder{path, fFd, fInfo});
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
