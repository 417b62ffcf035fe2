// BResources: the resources compiled into an executable. The resource
// compiler (tools/rc) turns a resource description into one flattened
// BMessage placed in the ELF section ".lw_resources"; this class finds that
// section in any executable file (or the running one) and reads the items.
//
// The message has the code B_RESOURCES_MESSAGE and one nested message
// "resource" per item, holding "type" (int32, the type code), "id" (int32),
// "name" (string) and "data" (B_RAW_TYPE, the item's bytes). AddItem is the
// one writer of that layout.
#pragma once

#include <vector>

#include "String.h"
#include "TypeConstants.h"

class BMessage;

const uint32 B_RESOURCES_MESSAGE = 'LWRS';

// Varieties of a version_info.
enum {
	B_APPV_DEVELOPMENT = 0,
	B_APPV_ALPHA = 1,
	B_APPV_BETA = 2,
	B_APPV_GAMMA = 3,
	B_APPV_GOLDEN_MASTER = 4,
	B_APPV_FINAL = 5,
};

// One version record as stored in the "BEOS:APP_VERSION" resource ('APPV',
// id 1): five uint32 (major, middle, minor, variety, internal), then the
// short and the long info text, NUL-padded to 64 and 256 bytes, 340 bytes
// in all with no padding. The resource holds two records: the
// application's version, then the system version, which is all zeros.
struct version_info {
	uint32 major;
	uint32 middle;
	uint32 minor;
	uint32 variety;
	uint32 internal;
	char short_info[64];
	char long_info[256];
};

static_assert(sizeof(version_info) == 340, "version_info is stored byte for byte");

class BResources {
public:
	BResources();
	~BResources();

	// B_BAD_DATA for a file that is not a well-formed 64-bit ELF file or
	// whose resources do not read back; B_NAME_NOT_FOUND when it has no
	// resource section.
	status_t SetTo(const char* executablePath);
	status_t SetToRunningExecutable();
	status_t InitCheck() const;

	const void* LoadResource(type_code type, int32 id, size_t* size) const;
	const void* LoadResource(type_code type, const char* name, size_t* size) const;
	bool HasResource(type_code type, int32 id) const;
	int32 CountResources() const;
	status_t GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
		size_t* size) const;

	// Appends one item to a resources message as the compiler writes it.
	static status_t AddItem(BMessage* resources, type_code type, int32 id, const char* name,
		const void* data, size_t size);

private:
	struct Item {
		type_code type;
		int32 id;
		BString name;
		std::vector<char> data;
	};

	status_t ReadItems(const BMessage& resources);
	const Item* FindItem(type_code type, int32 id) const;

	std::vector<Item> fItems;
	status_t fStatus;
};
