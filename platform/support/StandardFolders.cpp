// StandardFolders over the environment and mkdir.
#include "StandardFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// An XDG variable counts only when it holds an absolute path.
const char* AbsoluteVariable(const char* name)
{
	const char* value = getenv(name);
	// An empty value fails too, since its first character is the terminator.
	if (value == nullptr || value[0] != '/')
		return nullptr;
	return value;
}

// With XDG_CONFIG_HOME unset and HOME=/home/u, the leaf .config gives /home/u/.config. A null
// homeLeaf means there is no fallback. On failure path is left untouched.
status_t FromVariableOrHome(const char* variable, const char* homeLeaf, std::string* path)
{
	const char* value = AbsoluteVariable(variable);
	if (value != nullptr) {
		*path = value;
		return B_OK;
	}
	const char* home = AbsoluteVariable("HOME");
	if (home == nullptr || homeLeaf == nullptr)
		return B_ENTRY_NOT_FOUND;
	*path = std::string(home) + "/" + homeLeaf;
	return B_OK;
}

}	// namespace

status_t StandardFolders::Locate(StandardFolder folder, std::string* path)
{
	switch (folder) {
		case StandardFolder::kTemporary: {
			const char* temporary = AbsoluteVariable("TMPDIR");
			*path = temporary != nullptr ? temporary : "/tmp";
			return B_OK;
		}
		case StandardFolder::kHome:
			return FromVariableOrHome("HOME", nullptr, path);
		case StandardFolder::kSettings:
			return FromVariableOrHome("XDG_CONFIG_HOME", ".config", path);
		case StandardFolder::kData:
			return FromVariableOrHome("XDG_DATA_HOME", ".local/share", path);
		case StandardFolder::kCache:
			return FromVariableOrHome("XDG_CACHE_HOME", ".cache", path);
		case StandardFolder::kState:
			return FromVariableOrHome("XDG_STATE_HOME", ".local/state", path);
		case StandardFolder::kRuntime:
			return FromVariableOrHome("XDG_RUNTIME_DIR", nullptr, path);
	}
	// Reached for a value outside the enumerators, as each of them returns above.
	return B_BAD_VALUE;
}

status_t StandardFolders::Make(const std::string& path, int (*makeFolder)(const char*, mode_t))
{
	if (makeFolder == nullptr)
		makeFolder = ::mkdir;
	// The search starts at 1 to skip the root slash. For /a/b it makes /a, then finds no further
	// slash, so substr takes the whole path and the loop ends.
	for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
		std::string prefix = path.substr(0, slash);
		// EEXIST is also what mkdir reports for a plain file, so the stat below decides whether
		// the path ends at a folder.
		if (makeFolder(prefix.c_str(), 0700) != 0 && errno != EEXIST)
			return status_from_errno(errno);
		if (slash == std::string::npos)
			break;
	}
	struct stat info;
	// stat follows symbolic links, so a link to a folder is accepted.
	if (stat(path.c_str(), &info) != 0)
		return status_from_errno(errno);
	return S_ISDIR(info.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
}
