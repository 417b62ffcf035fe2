// SourceWatch: poll() on the mounts, reads of one inotify instance.
#include "SourceWatch.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "ForkCount.h"
#include "LastCloser.h"
#include "PathText.h"

namespace {

const unsigned int kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;
// An entry made, removed or renamed; then also its file written or its
// attributes changed.
const unsigned int kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
const unsigned int kEntryEvents = kNameEvents | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
// Events that concern the watch or the instance rather than a name.
const unsigned int kWatchEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT
	| IN_Q_OVERFLOW;

}	// namespace

SourceWatch::SourceWatch()
	: fMounts(-1), fInotify(-1), fArmed(false), fForks(0)
{
}

SourceWatch::~SourceWatch()
{
	LastCloser closer;
	HandOver(closer);
}

void SourceWatch::HandOver(LastCloser& closer)
{
	if (fInotify >= 0)
		closer.TakeCopiesAside({fInotify});
	Drop();
}

void SourceWatch::Drop()
{
	if (fMounts >= 0)
		close(fMounts);
	if (fInotify >= 0)
		close(fInotify);
	fMounts = -1;
	fInotify = -1;
	fArmed = false;
	fNames.clear();
}

bool SourceWatch::Arm(bool mounts, const std::vector<std::string>& paths)
{
	Drop();
	if (!ForkCount(&fForks))
		return false;
	// A descriptor of the mounts answers POLLPRI for the changes made
	// after it was opened.
	if (mounts && (fMounts = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) < 0)
		return false;
	fArmed = true;
	for (const std::string& path : paths)
		fArmed = WatchPath(path, kEntryEvents) && fArmed;
	return fArmed;
}

bool SourceWatch::WatchEntries(const std::vector<std::string>& paths)
{
	bool watched = true;
	for (const std::string& path : paths)
		watched = WatchPath(path, kNameEvents) && watched;
	return watched;
}

int SourceWatch::AddWatch(const std::string& folder, unsigned int mask)
{
	if (fInotify < 0 && (fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) < 0)
		return -1;
	int descriptor = inotify_add_watch(fInotify, folder.c_str(), mask);
	if (descriptor >= 0)
		fNames[descriptor];
	return descriptor;
}

bool SourceWatch::WatchPath(const std::string& path, unsigned int events)
{
	if (!fArmed)
		return false;
	std::string folder = PathText::Parent(path);
	std::string name = PathText::Leaf(path);
	int descriptor;
	// Up to the deepest folder that exists: the next name on the way is
	// the one whose coming or going matters.
	while ((descriptor = AddWatch(folder, kSelfEvents | events)) < 0) {
		if ((errno != ENOENT && errno != ENOTDIR) || folder == "/")
			return false;
		name = PathText::Leaf(folder);
		folder = PathText::Parent(folder);
	}
	fNames[descriptor][name] |= events;
	bool watched = true;
	while (folder != "/") {
		folder = PathText::Parent(folder);
		if (folder != "/" && AddWatch(folder, kSelfEvents) < 0)
			watched = false;
	}
	return watched;
}

bool SourceWatch::ReadEvents()
{
	alignas(inotify_event) char buffer[4096 + sizeof(inotify_event) + NAME_MAX + 1];
	bool matters = false;
	ssize_t length;
	while ((length = read(fInotify, buffer, sizeof(buffer))) > 0) {
		for (ssize_t offset = 0; offset < length;) {
			const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + offset);
			offset += sizeof(inotify_event) + event->len;
			if ((event->mask & kWatchEvents) != 0) {
				matters = true;
				continue;
			}
			auto watched = fNames.find(event->wd);
			if (event->len == 0 || watched == fNames.end())
				continue;
			auto name = watched->second.find(event->name);
			if (name != watched->second.end() && (event->mask & name->second) != 0)
				matters = true;
		}
	}
	// Anything but an empty queue is a failure to read it: assume the worst.
	return matters || length == 0 || errno != EAGAIN;
}

bool SourceWatch::Changed()
{
	unsigned long forks;
	ForkCount(&forks);
	if (forks != fForks) {
		// Closing what the parent shares with the child leaves the
		// parent's watches as they are.
		Drop();
		return true;
	}
	if (!fArmed)
		return true;
	// One call for each source: a poll of the mounts, a read of the
	// events, which answers at once when there are none.
	bool changed = false;
	if (fMounts >= 0) {
		struct pollfd mounts = {fMounts, POLLPRI, 0};
		changed = poll(&mounts, 1, 0) != 0;
	}
	if (fInotify >= 0)
		changed = ReadEvents() || changed;
	return changed;
}
