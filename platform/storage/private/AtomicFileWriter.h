// AtomicFileWriter: replaces a user's file by an edited copy, so that every
// reader sees the old file or the new one and never a part of either.
//
// The file is read and edited, and the result is written to a temporary
// file in the same folder (".<name>.lw-XXXXXX": hidden, and a name that a
// watcher of the folder can tell from the file's own), flushed to the disk,
// given the file's mode and renamed over it. A new file gets 0644 less the
// umask. A symbolic link is followed to the file that it finally names (a
// relative link from the link's own folder), and that file is replaced in
// its folder, so the link stays a link. Nothing changes before the rename
// and nothing can fail after it: a failure leaves the file as it was and no
// temporary file behind.
//
// Other programs edit the same file without a lock, each replacing it by a
// rename. Just before the rename the file is read again; when it changed
// since the edit read it, the edit is made again on the new bytes, so that
// the other program's change is kept. Every host call goes through the kit's
// table (StorageCalls.h).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "SupportDefs.h"

class AtomicFileWriter {
public:
	// Makes the file's new bytes from its current ones; nullopt stands for
	// no file. Returning the current bytes leaves the file alone; returning
	// nullopt for a file that exists removes it.
	typedef std::function<std::optional<std::string>(const std::optional<std::string>& current)>
		Edit;

	// How often the file may change under an edit before Update gives up.
	static constexpr int kAttempts = 5;
	// Larger files are refused: no file of a user's settings comes near it.
	static constexpr size_t kMaximumSize = 4 * 1024 * 1024;

	// Edits the file at path (absolute) and writes the result. B_OK when the
	// file holds the edit's result; B_BUSY when it changed under each of
	// kAttempts edits; B_BAD_DATA for a file over kMaximumSize; B_BAD_TYPE
	// or B_IS_A_DIRECTORY for one that is not a regular file; B_LINK_LIMIT
	// for a loop of links; B_PERMISSION_DENIED when the file or its folder
	// may not be written; else the status of the failing call.
	static status_t Update(const std::string& path, const Edit& edit);
};
