// DesktopWatch: see private/DesktopWatch.h.
#include "DesktopWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BaseFolders.h"
#include "DesktopEntryIndex.h"
#include "DesktopSync.h"
#include "PathText.h"
#include "UserAssociations.h"

namespace {

const uint32 kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
	| IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
const char kAssociationFile[] = "mimeapps.list";
const char kEntryExtension[] = ".desktop";
// As deep as DesktopEntryIndex reads.
const int kMaximumDepth = 16;

bool IsFolder(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsEntryName(const std::string& name)
{
	const size_t length = sizeof(kEntryExtension) - 1;
	return name.size() > length && name[0] != '.'
		&& name.compare(name.size() - length, length, kEntryExtension) == 0;
}

// mimeapps.list, or a desktop's own <desktop>-mimeapps.list.
bool IsAssociationFile(const std::string& name)
{
	std::vector<std::string> desktops = UserAssociations::DesktopFileNames();
	return name == kAssociationFile
		|| std::find(desktops.begin(), desktops.end(), name) != desktops.end();
}

}	// namespace

DesktopWatch::DesktopWatch(EventLoop& loop)
	:
	fLoop(loop),
	fInotify(-1),
	fWatcherID(-1),
	fTimerID(-1)
{
}

DesktopWatch::~DesktopWatch()
{
	if (fTimerID >= 0)
		fLoop.RemoveTimer(fTimerID);
	if (fWatcherID >= 0)
		fLoop.RemoveWatcher(fWatcherID);
	if (fInotify >= 0)
		close(fInotify);
}

status_t DesktopWatch::Start(const std::string& databasePath)
{
	fDatabasePath = databasePath;
	fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (fInotify < 0)
		return status_from_errno(errno);
	AddWatches();
	fWatcherID = fLoop.AddWatcher(fInotify, [this] { HandleEvents(); });
	return B_OK;
}

void DesktopWatch::RemoveWatches()
{
	for (const auto& [descriptor, watch] : fWatches)
		inotify_rm_watch(fInotify, descriptor);
	fWatches.clear();
}

void DesktopWatch::AddWatches()
{
	RemoveWatches();
	for (const std::string& folder : DesktopEntryIndex::Folders())
		AddWatch(folder, Watched::kApplications);
	for (const std::string& folder : BaseFolders::Config())
		AddWatch(folder, Watched::kSettings);
}

void DesktopWatch::AddWatch(const std::string& folder, Watched kind, int depth)
{
	if (!IsFolder(folder)) {
		if (depth == 0)
			AwaitFolder(folder);
		return;
	}
	int descriptor = inotify_add_watch(fInotify, folder.c_str(), kEvents);
	if (descriptor < 0)
		return;
	// A folder seen twice (a link, or a folder listed twice) is read once.
	bool added = fWatches[descriptor].kinds.insert(kind).second;
	if (!added || kind != Watched::kApplications || depth >= kMaximumDepth)
		return;
	DIR* directory = opendir(folder.c_str());
	if (directory == nullptr)
		return;
	std::vector<std::string> subfolders;
	while (const dirent* entry = readdir(directory)) {
		if (entry->d_name[0] != '.' && IsFolder(folder + "/" + entry->d_name))
			subfolders.push_back(folder + "/" + entry->d_name);
	}
	closedir(directory);
	for (const std::string& subfolder : subfolders)
		AddWatch(subfolder, kind, depth + 1);
}

void DesktopWatch::AwaitFolder(const std::string& folder)
{
	std::string missing = folder;
	std::string parent = PathText::Parent(missing);
	for (; !IsFolder(parent); parent = PathText::Parent(parent)) {
		if (parent == "/")
			return;
		missing = parent;
	}
	// The same folder gives the same descriptor: it may await several
	// names (the user's and the system's settings folders side by side)
	// and be watched for its own files as well.
	int descriptor = inotify_add_watch(fInotify, parent.c_str(), kEvents);
	if (descriptor >= 0)
		fWatches[descriptor].awaited.insert(PathText::Leaf(missing));
}

void DesktopWatch::HandleEvents()
{
	alignas(inotify_event) char buffer[4096];
	bool matters = false;
	ssize_t length;
	while ((length = read(fInotify, buffer, sizeof(buffer))) > 0) {
		for (ssize_t offset = 0; offset < length;) {
			const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + offset);
			matters = matters || Matters(*event);
			offset += sizeof(inotify_event) + event->len;
		}
	}
	if (!matters || fTimerID >= 0)
		return;
	fTimerID = fLoop.AddTimer(kSettleTime, [this] {
		fLoop.RemoveTimer(fTimerID);
		fTimerID = -1;
		Synchronize();
	});
}

bool DesktopWatch::Matters(const inotify_event& event) const
{
	// Lost events, or a watched folder gone: look at everything again.
	if ((event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF)) != 0)
		return true;
	auto watch = fWatches.find(event.wd);
	if (watch == fWatches.end() || event.len == 0)
		return false;
	std::string name = event.name;
	const Watch& watched = watch->second;
	if (watched.awaited.count(name) != 0)
		return true;
	if (watched.kinds.count(Watched::kApplications) != 0) {
		return IsAssociationFile(name) || IsEntryName(name)
			|| ((event.mask & IN_ISDIR) != 0 && name[0] != '.');
	}
	return watched.kinds.count(Watched::kSettings) != 0 && IsAssociationFile(name);
}

void DesktopWatch::Synchronize()
{
	AddWatches();
	// Opened again while it could only be opened read-only: the room may
	// have been freed since.
	if ((!fDatabase.IsOpen() || fDatabase.IsReadOnly()) && fDatabase.Open(fDatabasePath) != B_OK)
		return;
	// A failure leaves the database as it was; the next event, or the next
	// process's first listing, tries again.
	DesktopSync::Synchronize(fDatabase);
}
