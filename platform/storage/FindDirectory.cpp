// find_directory over the XDG base directories.
#include "FindDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "Path.h"

namespace {

// An XDG variable counts only when it holds an absolute path.
const char* AbsoluteVariable(const char* name)
{
	const char* value = getenv(name);
	if (value == nullptr || value[0] != '/')
		return nullptr;
	return value;
}

status_t FromVariableOrHome(const char* variable, const char* homeLeaf, BPath* path)
{
	const char* value = AbsoluteVariable(variable);
	if (value != nullptr)
		return path->SetTo(value);
	const char* home = AbsoluteVariable("HOME");
	if (home == nullptr || homeLeaf == nullptr)
		return B_ENTRY_NOT_FOUND;
	return path->SetTo(home, homeLeaf);
}

status_t Locate(directory_which which, BPath* path)
{
	switch (which) {
		case B_SYSTEM_TEMP_DIRECTORY: {
			const char* temporary = AbsoluteVariable("TMPDIR");
			return path->SetTo(temporary != nullptr ? temporary : "/tmp");
		}
		case B_USER_DIRECTORY:
			return FromVariableOrHome("HOME", nullptr, path);
		case B_USER_SETTINGS_DIRECTORY:
			return FromVariableOrHome("XDG_CONFIG_HOME", ".config", path);
		case B_USER_DATA_DIRECTORY:
			return FromVariableOrHome("XDG_DATA_HOME", ".local/share", path);
		case B_USER_CACHE_DIRECTORY:
			return FromVariableOrHome("XDG_CACHE_HOME", ".cache", path);
		case B_USER_STATE_DIRECTORY:
			return FromVariableOrHome("XDG_STATE_HOME", ".local/state", path);
		case B_USER_RUNTIME_DIRECTORY:
			return FromVariableOrHome("XDG_RUNTIME_DIR", nullptr, path);
	}
	return B_BAD_VALUE;
}

// Makes each missing folder of the path with mode 0700; folders that exist
// keep their mode.
status_t MakeFolders(const std::string& path)
{
	for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
		std::string prefix = path.substr(0, slash);
		if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
			return status_from_errno(errno);
		if (slash == std::string::npos)
			break;
	}
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return status_from_errno(errno);
	return S_ISDIR(info.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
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
		status = MakeFolders(found.Path());
		if (status != B_OK) {
			path->Unset();
			return status;
		}
	}
	*path = found;
	return B_OK;
}
