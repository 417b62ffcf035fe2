// BVolumeRoster: the volumes one after the other, in the order of the
// volume table: the lines of the file that LW_VOLUMES names, or else the
// mounted file systems in the order of /proc/self/mountinfo. See
// private/VolumeTable.h for the table's format and the device numbers of its
// volumes, and docs/storage-files.md.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Volume.h"

class VolumeTable;

class BVolumeRoster {
public:
	BVolumeRoster();
	~BVolumeRoster();

	// B_OK and the next volume, then B_BAD_VALUE once every volume has been
	// yielded (the volume is then unset). The list is taken when the roster
	// is made or rewound.
	status_t GetNextVolume(BVolume* volume);
	void Rewind();
	// The volume that holds the root folder "/" (in a volume table, the
	// first line).
	status_t GetBootVolume(BVolume* volume);

	// The platform's own: what is wrong with the lines of the volume table
	// file that the roster skipped, one text a line (none for the mounted
	// file systems).
	const std::vector<std::string>& TableProblems() const;

private:
	std::shared_ptr<const VolumeTable> fTable;
	size_t fNext;
};
