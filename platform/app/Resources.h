// BResources: the resources compiled into an executable. The resource
// compiler (tools/rc) turns a resource description into one flattened
// BMessage placed in the ELF section ".lw_resources"; this class finds that
// section in any executable file (or the running one) and reads the items.
#pragma once

#include <vector>

#include "String.h"
#include "TypeConstants.h"

class BResources {
public:
	BResources();
	~BResources();

	status_t SetTo(const char* executablePath);
	status_t SetToRunningExecutable();
	status_t InitCheck() const;

	const void* LoadResource(type_code type, int32 id, size_t* size) const;
	const void* LoadResource(type_code type, const char* name, size_t* size) const;
	bool HasResource(type_code type, int32 id) const;
	int32 CountResources() const;
	status_t GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
		size_t* size) const;

private:
	struct Item {
		type_code type;
		int32 id;
		BString name;
		std::vector<char> data;
	};

	std::vector<Item> fItems;
	status_t fStatus;
};
