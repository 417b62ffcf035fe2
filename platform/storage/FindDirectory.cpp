// find_directory: the platform's folder constants over StandardFolders.
#include "FindDirectory.h"

#include <string>

#include "Path.h"
#include "StandardFolders.h"

namespace {

// Looks the constant up in a table, has StandardFolders find the place, and copies the result to
// the caller only once each step has worked. A failed lookup or a failed creation leaves the
// caller's path unset instead.
const struct {
	directory_which which;
	StandardFolder folder;
} kFolders[] = {
	{B_SYSTEM_TEMP_DIRECTORY, StandardFolder::kTemporary},
	{B_USER_DIRECTORY, StandardFolder::kHome},
	{B_USER_SETTINGS_DIRECTORY, StandardFolder::kSettings},
	{B_USER_DATA_DIRECTORY, StandardFolder::kData},
	{B_USER_CACHE_DIRECTORY, StandardFolder::kCache},
	{B_USER_STATE_DIRECTORY, StandardFolder::kState},
	{B_USER_RUNTIME_DIRECTORY, StandardFolder::kRuntime},
};

status_t Locate(directory_which which, BPath* path)
{
	for (const auto& known : kFolders) {
		if (known.which != which)
			continue;
		std::string located;
		// A constant that is in the table but has no place now returns the status of
		// StandardFolders; B_BAD_VALUE below is for constants that match no row.
		status_t status = StandardFolders::Locate(known.folder, &located);
		return status == B_OK ? path->SetTo(located.c_str()) : status;
	}
	return B_BAD_VALUE;
}

}	// namespace

status_t find_directory(directory_which which, BPath* path, bool create, BVolume*)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	BPath found;
	status_t status = Locate(which, &found);
	if (status != B_OK) {
		path->Unset();
		return status;
	}
	if (create) {
		status = StandardFolders::Make(found.Path());
		if (status != B_OK) {
			path->Unset();
			return status;
		}
	}
	*path = found;
	return B_OK;
}
