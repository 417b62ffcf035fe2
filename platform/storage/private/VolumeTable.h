// VolumeTable: the platform's private list of volumes, read in one place.
//
// Two sources. Normally the mounted file systems of /proc/self/mountinfo
// (pseudo file systems left out, one volume per device); a volume's device
// is the host's device number and it takes attributes when the file system
// answers for user extended attributes at its root. When LW_VOLUMES names a
// file, that file is the whole table instead: one volume per line,
//
//     <root path> <name> [attr] [mime] [query] [readonly]
//
// blank lines and lines starting with '#' skipped. A table volume is a
// directory tree, so several may share one host device: each gets a device
// number of its own, 0x40000000 plus 28 bits of a hash of its root (the next
// free number on a clash), so that refs stay the same when lines move. A
// path belongs to the table volume whose root is its longest prefix; a path
// under no table root keeps its host device. Faulty lines are skipped and
// described in Problems(). The folder of the desktop's applications
// (DesktopAppFiles) is a volume of every table too, after the table's own,
// once it exists: its files are to be found by the program's queries
// whatever volumes a table lists. Without a table it lies on a mounted file
// system like every other folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SupportDefs.h"

struct VolumeRecord {
	dev_t device = 0;
	dev_t hostDevice = 0;
	std::string root;
	std::string name;
	std::string fileSystem;
	bool knowsAttr = false;
	bool knowsMime = false;
	// Table volumes: the line allows an index. Mounted volumes: always true,
	// since an index made by the reindex tool is what decides.
	bool allowsQuery = false;
	bool readOnly = false;
	bool fromTable = false;
	// Where the volume's attribute index lives (it may not exist).
	std::string indexPath;
	// With a volume table, whose watch follows the index files' entries:
	// whether the index is there, a regular file, and its inode, as the
	// table last looked (AttributeIndex::Exists). Without a watch (mounted
	// volumes, whose watch is a poll of the mounts, or no inotify) the file
	// is looked at on each use, once for a looper's message.
	bool indexWatched = false;
	bool indexExists = false;
	ino_t indexInode = 0;
};

class VolumeTable {
public:
	// The table as it is now: read again when the mounts or the volume
	// table file changed since the last call, else the same table. With a
	// table file, the volumes' index files are looked at again when one of
	// them was made, removed or renamed. On a looper's thread the table is
	// looked at once for each message it handles (ReadSpan).
	static std::shared_ptr<const VolumeTable> Current();

	const std::vector<VolumeRecord>& Volumes() const { return fVolumes; }
	const std::vector<std::string>& Problems() const { return fProblems; }
	bool FromTableFile() const { return fFromTableFile; }

	const VolumeRecord* FindByDevice(dev_t device) const;
	// The volume that holds an absolute, symlink-free path; hostDevice is
	// the path's device as stat gives it.
	const VolumeRecord* FindForPath(const std::string& path, dev_t hostDevice) const;
	// The device that refs made under this path carry.
	dev_t DeviceForPath(const std::string& path, dev_t hostDevice) const;

	// Parse a volume table or the text of /proc/self/mountinfo; public so
	// that tests can feed them text.
	static std::shared_ptr<VolumeTable> ParseTable(const std::string& text);
	static std::shared_ptr<VolumeTable> ParseMounts(const std::string& text);

private:
	void AddTableLine(const std::string& line, int lineNumber);
	void AddApplicationsVolume(const std::string& root);
	// Gives a folder volume its host device, index and device number.
	void AddFolderVolume(VolumeRecord volume);
	// Current() outside a message's span.
	static std::shared_ptr<const VolumeTable> LookedAtNow();
	// The table with its volumes' index files as they are now: itself when
	// none changed, else a copy.
	static std::shared_ptr<const VolumeTable> WithIndexFiles(
		std::shared_ptr<const VolumeTable> table);

	std::vector<VolumeRecord> fVolumes;
	std::vector<std::string> fProblems;
	bool fFromTableFile = false;
};
