// BVolume: one volume of the volume roster, named by its device number. The
// answers come from the volume table (private/VolumeTable.h) at the time of
// each call, except KnowsQuery, which asks whether the volume's attribute
// index exists now.
#pragma once

#include <memory>
#include <string>

#include "StorageDefs.h"

class BPath;
class VolumeTable;
struct VolumeRecord;

class BVolume {
public:
	BVolume();
	explicit BVolume(dev_t device);
	BVolume(const BVolume& other);
	BVolume& operator=(const BVolume& other);
	~BVolume();

	// B_BAD_VALUE for a device that is no volume now; the object is then
	// unset.
	status_t SetTo(dev_t device);
	// The volume that holds an existing path (a volume's root included).
	// B_ENTRY_NOT_FOUND when the path does not exist, B_BAD_VALUE when no
	// volume holds it.
	status_t SetToVolumeOf(const char* path);
	void Unset();
	status_t InitCheck() const;

	dev_t Device() const;
	// name: B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* name) const;
	status_t GetRootPath(BPath* root) const;

	// Files on the volume carry attributes, and so MIME types.
	bool KnowsAttr() const;
	bool KnowsMime() const;
	// The volume has an attribute index that answers queries.
	bool KnowsQuery() const;
	bool IsReadOnly() const;

	// The platform's own: walks the whole volume and makes its attribute
	// index anew, so that it answers queries also for attributes that other
	// programs wrote; count gets the entries indexed. B_NOT_SUPPORTED for a
	// volume without attributes or queries.
	status_t Reindex(int64* count) const;

	bool operator==(const BVolume& other) const;
	bool operator!=(const BVolume& other) const;

private:
	// The volume's record in the table as it is now (kept alive by table);
	// null when the volume left it.
	const VolumeRecord* Lookup(std::shared_ptr<const VolumeTable>* table) const;
	// The volume is in the table now and has the capability.
	bool Has(bool VolumeRecord::* capability) const;

	dev_t fDevice;
	status_t fStatus;
};
