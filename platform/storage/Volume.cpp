// BVolume: a device number, looked up in the volume table on every call so
// that a changed table shows at once.
#include "Volume.h"

#include <cstring>
#include <sys/stat.h>

#include "AttributeIndex.h"
#include "Path.h"
#include "PathText.h"
#include "StorageDefs.h"
#include "VolumeTable.h"

// Keeps a device number and a status, and looks the volume's record up in the current table when
// asked about it. SetTo and SetToVolumeOf clear the object first and store a device only once a
// record is found, so a failed call leaves device 0 and an error status. A volume can leave the
// table after it was set: InitCheck then still gives B_OK, while the getters fail and the
// capability tests answer false.
BVolume::BVolume()
	: fDevice(0), fStatus(B_NO_INIT)
{
}

BVolume::BVolume(dev_t device)
	: BVolume()
{
	SetTo(device);
}

BVolume::BVolume(const BVolume& other) = default;
BVolume& BVolume::operator=(const BVolume& other) = default;
BVolume::~BVolume() = default;

status_t BVolume::SetTo(dev_t device)
{
	Unset();
	if (VolumeTable::Current()->FindByDevice(device) == nullptr)
		return fStatus = B_BAD_VALUE;
	fDevice = device;
	return fStatus = B_OK;
}

status_t BVolume::SetToVolumeOf(const char* path)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	std::string canonical = PathText::Canonical(path);
	struct stat info;
	if (canonical.empty() || stat(canonical.c_str(), &info) != 0)
		return fStatus = B_ENTRY_NOT_FOUND;
	// Held in a local because the record found below lies inside this table.
	std::shared_ptr<const VolumeTable> table = VolumeTable::Current();
	// For a table file the longest root above the path wins: with roots /a and /a/b, the path
	// /a/b/c belongs to /a/b. For mounted file systems st_dev decides.
	const VolumeRecord* volume = table->FindForPath(canonical, info.st_dev);
	if (volume == nullptr)
		return fStatus = B_BAD_VALUE;
	// Taken from the record, not from st_dev, since volumes of a table file have device numbers of
	// their own.
	fDevice = volume->device;
	return fStatus = B_OK;
}

void BVolume::Unset()
{
	fDevice = 0;
	fStatus = B_NO_INIT;
}

status_t BVolume::InitCheck() const
{
	return fStatus;
}

dev_t BVolume::Device() const
{
	return fDevice;
}

const VolumeRecord* BVolume::Lookup(std::shared_ptr<const VolumeTable>* table) const
{
	if (fStatus != B_OK)
		return nullptr;
	*table = VolumeTable::Current();
	return (*table)->FindByDevice(fDevice);
}

bool BVolume::Has(bool VolumeRecord::* capability) const
{
	std::shared_ptr<const VolumeTable> table;
	const VolumeRecord* volume = Lookup(&table);
	return volume != nullptr && volume->*capability;
}

status_t BVolume::GetName(char* name) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<const VolumeTable> table;
	const VolumeRecord* volume = Lookup(&table);
	// The status is still B_OK when a volume left the table after it was set, so that case needs
	// its own error.
	if (volume == nullptr)
		return fStatus != B_OK ? fStatus : B_ENTRY_NOT_FOUND;
	// The ending null must fit too, so the longest name accepted is B_FILE_NAME_LENGTH - 1 bytes;
	// a longer one leaves the buffer untouched.
	if (volume->name.size() >= static_cast<size_t>(B_FILE_NAME_LENGTH))
		return B_NAME_TOO_LONG;
	memcpy(name, volume->name.c_str(), volume->name.size() + 1);
	return B_OK;
}

status_t BVolume::GetRootPath(BPath* root) const
{
	if (root == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<const VolumeTable> table;
	const VolumeRecord* volume = Lookup(&table);
	if (volume == nullptr)
		return fStatus != B_OK ? fStatus : B_ENTRY_NOT_FOUND;
	return root->SetTo(volume->root.c_str());
}

bool BVolume::KnowsAttr() const
{
	return Has(&VolumeRecord::knowsAttr);
}

bool BVolume::KnowsMime() const
{
	return Has(&VolumeRecord::knowsMime);
}

bool BVolume::KnowsQuery() const
{
	std::shared_ptr<const VolumeTable> table;
	const VolumeRecord* volume = Lookup(&table);
	// The index is looked for last, only when the record allows queries.
	return volume != nullptr && volume->knowsAttr && volume->allowsQuery
		&& AttributeIndex::Exists(*volume);
}

bool BVolume::IsReadOnly() const
{
	return Has(&VolumeRecord::readOnly);
}

bool BVolume::operator==(const BVolume& other) const
{
	// Two unset objects are equal, but an unset one differs from one whose SetTo failed, though
	// both hold device 0.
	return fStatus == other.fStatus && fDevice == other.fDevice;
}

bool BVolume::operator!=(const BVolume& other) const
{
	return !(*this == other);
}

status_t BVolume::Reindex(int64* count) const
{
	if (fStatus != B_OK)
		return fStatus;
	return AttributeIndex::Reindex(fDevice, count);
}
