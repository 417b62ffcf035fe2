// A program that only carries resources: it lists the ones it finds in its
// own executable, one per line, so that a test can compare them with what
// it reads from the file by path.
#include <Resources.h>

#include <cstdio>

int main()
{
	BResources resources;
	status_t status = resources.SetToRunningExecutable();
	if (status != B_OK) {
		printf("error %s\n", status_text(status));
		return 1;
	}
	for (int32 index = 0; index < resources.CountResources(); index++) {
		type_code type;
		int32 id;
		const char* name;
		size_t size;
		resources.GetResourceInfo(index, &type, &id, &name, &size);
		printf("%08x %d %s %zu\n", type, id, name, size);
	}
	return 0;
}
