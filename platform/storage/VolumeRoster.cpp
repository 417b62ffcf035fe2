// BVolumeRoster: a cursor over one snapshot of the volume table.
#include "VolumeRoster.h"

#include <sys/stat.h>

#include "VolumeTable.h"

// Steps through a snapshot of the volume table with an index into its records. Rewind replaces the
// table and resets the index together, as an old index means nothing in a new table. Each device
// found is still checked against the current table by SetTo, which can therefore refuse a volume
// that the snapshot lists.
BVolumeRoster::BVolumeRoster()
	: fTable(VolumeTable::Current()), fNext(0)
{
}

BVolumeRoster::~BVolumeRoster() = default;

status_t BVolumeRoster::GetNextVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	const std::vector<VolumeRecord>& volumes = fTable->Volumes();
	while (fNext < volumes.size()) {
		// A volume that left the table since the snapshot is skipped.
		if (volume->SetTo(volumes[fNext++].device) == B_OK)
			return B_OK;
	}
	volume->Unset();
	return B_BAD_VALUE;
}

void BVolumeRoster::Rewind()
{
	fTable = VolumeTable::Current();
	fNext = 0;
}

status_t BVolumeRoster::GetBootVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	const std::vector<VolumeRecord>& volumes = fTable->Volumes();
	if (fTable->FromTableFile()) {
		if (volumes.empty())
			return B_ENTRY_NOT_FOUND;
		return volume->SetTo(volumes.front().device);
	}
	struct stat info;
	if (stat("/", &info) != 0)
		return B_ENTRY_NOT_FOUND;
	// Without a table file, volumes are keyed by their real device numbers, so that of "/" can be
	// used directly.
	return volume->SetTo(info.st_dev);
}

const std::vector<std::string>& BVolumeRoster::TableProblems() const
{
	return fTable->Problems();
}
