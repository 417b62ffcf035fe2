// RefRegistry: a map (device, inode) -> directory path under one mutex.
#include "RefRegistry.h"

#include <map>
#include <mutex>
#include <sys/stat.h>
#include <utility>

#include "PathText.h"
#include "SpanFolders.h"
#include "VolumeTable.h"

namespace {

struct RecordedDirectory {
	// The map key carries the device number passed to MakeRefIn, which MakeRef takes from the
	// volume table. hostDevice keeps the plain st_dev, since that is what a later stat can be
	// compared with.
	std::string path;
	dev_t hostDevice;
	ino_t inode;
};

std::mutex sLock;
std::map<std::pair<dev_t, ino_t>, RecordedDirectory> sDirectories;

}	// namespace

status_t RefRegistry::MakeRef(const std::string& path, entry_ref* ref)
{
	if (ref == nullptr || path.empty() || path[0] != '/')
		return B_BAD_VALUE;

	// "/a/b" splits into folder "/a" and leaf "b". The root has no parent, so it becomes leaf "."
	// in "/", which PathOf turns back into "/".
	std::string folder = path == "/" ? "/" : PathText::Parent(path);
	std::string leaf = path == "/" ? "." : PathText::Leaf(path);
	// Only the folder is resolved and must exist; the leaf is not looked at, so a ref can name an
	// entry that is missing.
	std::string canonical = PathText::Canonical(folder);
	struct stat info;
	if (canonical.empty() || stat(canonical.c_str(), &info) != 0)
		return B_ENTRY_NOT_FOUND;
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;

	dev_t device = VolumeTable::Current()->DeviceForPath(canonical, info.st_dev);
	return MakeRefIn(canonical, info, device, leaf.c_str(), ref);
}

status_t RefRegistry::MakeRefIn(const std::string& folder, const struct stat& info,
	dev_t device, const char* leaf, entry_ref* ref)
{
	{
		std::lock_guard<std::mutex> guard(sLock);
		// A later path for the same key replaces the earlier one, so a moved folder is found again
		// once a ref is made through its new path.
		sDirectories[{device, info.st_ino}] = {folder, info.st_dev, info.st_ino};
	}
	entry_ref made(device, info.st_ino, leaf);
	if (made.name == nullptr)
		return B_NO_MEMORY;
	*ref = made;
	return B_OK;
}

status_t RefRegistry::DirectoryPath(dev_t device, ino_t directory, std::string* path)
{
	RecordedDirectory recorded;
	{
		std::lock_guard<std::mutex> guard(sLock);
		auto found = sDirectories.find({device, directory});
		if (found == sDirectories.end())
			return B_ENTRY_NOT_FOUND;
		// Copied so that the stat below runs without the lock.
		recorded = found->second;
	}
	// A folder that a looper's message opened already is as it was then.
	struct stat info;
	const struct stat* opened = SpanFolders::Find(recorded.path);
	if (opened != nullptr)
		info = *opened;
	else if (stat(recorded.path.c_str(), &info) != 0)
		return B_ENTRY_NOT_FOUND;
	// Another folder may have taken the path since it was recorded; the inode and host device tell
	// them apart.
	if (!S_ISDIR(info.st_mode)
		|| info.st_ino != recorded.inode || info.st_dev != recorded.hostDevice)
		return B_ENTRY_NOT_FOUND;
	*path = recorded.path;
	return B_OK;
}

status_t RefRegistry::PathOf(const entry_ref& ref, std::string* path)
{
	if (path == nullptr || ref.name == nullptr || ref.name[0] == '\0')
		return B_BAD_VALUE;
	std::string leaf = ref.name;
	// Either would lead out of the recorded folder.
	if (leaf.find('/') != std::string::npos || leaf == "..")
		return B_BAD_VALUE;
	std::string folder;
	status_t status = DirectoryPath(ref.device, ref.directory, &folder);
	if (status != B_OK)
		return status;
	*path = leaf == "." ? folder : PathText::Join(folder, leaf);
	return B_OK;
}
