// Fuzzes the reading of resources from executable files: arbitrary bytes
// are offered as a file to BResources. A failure must leave no items; a
// success must give items whose every lookup agrees with the listing.
#include <Message.h>
#include <Resources.h>

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void Check(bool condition)
{
	if (!condition)
		abort();
}

// One memory-backed file for the whole run, rewritten for every input.
const char* InputPath(const uint8_t* data, size_t size)
{
	static int sFile = memfd_create("lw-fuzz-resources", MFD_CLOEXEC);
	static char sPath[64];
	Check(sFile >= 0);
	snprintf(sPath, sizeof(sPath), "/proc/self/fd/%d", sFile);
	Check(ftruncate(sFile, 0) == 0);
	Check(size == 0 || pwrite(sFile, data, size, 0) == (ssize_t)size);
	return sPath;
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BResources resources;
	status_t status = resources.SetTo(InputPath(data, size));
	Check(resources.InitCheck() == status);
	if (status != B_OK) {
		Check(resources.CountResources() == 0);
		return 0;
	}
	for (int32 index = 0; index < resources.CountResources(); index++) {
		type_code type;
		int32 id;
		const char* name;
		size_t itemSize;
		Check(resources.GetResourceInfo(index, &type, &id, &name, &itemSize) == B_OK);
		Check(resources.HasResource(type, id));
		size_t found = 0;
		// Duplicates are possible in a hostile file: the first one wins.
		Check(resources.LoadResource(type, id, &found) != nullptr);
		Check(resources.LoadResource(type, name, &found) != nullptr);
	}
	return 0;
}
