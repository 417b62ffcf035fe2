// StandardFolders: where the user's standard folders are, after the XDG
// base directories, and making one. The storage kit's find_directory
// answers from here, and so does the application object, which makes the
// settings folder before anything looks for it (Application.h).
#pragma once

#include <string>
#include <sys/types.h>

#include "SupportDefs.h"

enum class StandardFolder {
	kTemporary,	// $TMPDIR, else /tmp
	kHome,	// $HOME
	kSettings,	// $XDG_CONFIG_HOME, else ~/.config
	kData,	// $XDG_DATA_HOME, else ~/.local/share
	kCache,	// $XDG_CACHE_HOME, else ~/.cache
	kState,	// $XDG_STATE_HOME, else ~/.local/state
	kRuntime,	// $XDG_RUNTIME_DIR, no fallback
};

class StandardFolders {
public:
	// The folder's path; nothing is made on disk. A variable that is empty
	// or not an absolute path counts as unset. B_ENTRY_NOT_FOUND when
	// neither the variable nor HOME gives a place.
	static status_t Locate(StandardFolder folder, std::string* path);
	// Makes each missing folder of the path with mode 0700, as the base
	// directories ask of whoever creates one; folders that exist keep their
	// mode. B_NOT_A_DIRECTORY when the path ends at something else.
	// makeFolder is the mkdir(2) to call, for a kit whose host calls a test
	// can fail (null: the host's own).
	static status_t Make(const std::string& path,
		int (*makeFolder)(const char* path, mode_t mode) = nullptr);
};
