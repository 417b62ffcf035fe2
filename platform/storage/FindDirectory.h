// find_directory: where the user's and the system's standard folders are.
// Every user folder follows the XDG base directories, so pointing HOME and
// the XDG variables elsewhere moves all of the platform's files at once.
#pragma once

#include "SupportDefs.h"

class BPath;
class BVolume;

enum directory_which {
	B_SYSTEM_TEMP_DIRECTORY = 1100,	// $TMPDIR, else /tmp

	B_USER_DIRECTORY = 3000,	// $HOME
	B_USER_SETTINGS_DIRECTORY = 3006,	// $XDG_CONFIG_HOME, else ~/.config

	B_USER_DATA_DIRECTORY = 3100,	// $XDG_DATA_HOME, else ~/.local/share
	B_USER_CACHE_DIRECTORY = 3101,	// $XDG_CACHE_HOME, else ~/.cache
	B_USER_STATE_DIRECTORY = 3102,	// $XDG_STATE_HOME, else ~/.local/state
	B_USER_RUNTIME_DIRECTORY = 3103,	// $XDG_RUNTIME_DIR, no fallback
};

// Sets path to the folder. With create false nothing is made on disk and the
// folder may not exist; with create true it is made (mode 0700, parents as
// needed). An XDG variable that is empty or not an absolute path counts as
// unset. The volume is accepted for callers written against that form and
// ignored: every folder here lives where the environment says.
// B_BAD_VALUE for a null path or an unknown folder, B_ENTRY_NOT_FOUND when
// neither the variable nor HOME gives a place.
status_t find_directory(directory_which which, BPath* path, bool create = false,
	BVolume* volume = nullptr);
