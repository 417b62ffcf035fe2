// DesktopStamp: what the desktop's files looked like when its applications
// were last read into the type database, in a text that a few stat calls
// can check.
//
// One line for each applications folder (and each subfolder that was read
// below it) and each association file whose handlers or choices count (the
// plain mimeapps.list of every place, and the desktop-specific files of the
// user's own places): its device, inode, modification time and
// size, or that it is missing. A package that installs or removes an entry
// changes its folder's time, as does every tool that replaces an
// association file by a rename; an association file edited in place
// changes its own. The first line names the locale, since the files' names
// come from the localized Name. A desktop with none of these files at all
// has the empty stamp, the same as a database that never read one, so that
// a home without desktop entries writes nothing.
//
// A file or folder changed less than kSettleTime before the stamp was
// taken is written as unsettled rather than by its time: file times are
// as coarse as the kernel's clock tick (or a file system's two seconds), so
// a second change in the same tick would leave the time as it was. An
// unsettled stamp never matches, and the next check reads the desktop again
// (as git does with files changed in the second its index was written).
//
// Not seen here, and so left to the watcher thread (whose inotify watches
// see them) or the next change: a desktop entry edited in place, a program
// appearing in $PATH, an icon theme changing.
#pragma once

#include <string>
#include <vector>

#include "DesktopEntryIndex.h"

class DesktopStamp {
public:
	// What a stamp covers: the desktop (every file and folder above), or
	// the user's choices alone (the association files of the user's own
	// places, UserChoices), which a lookup of a URL type's preferred
	// application checks.
	enum class Scope {
		kDesktop,
		kUserChoices,
	};

	// Starts a stamp of the association files as they are now: taken
	// before they are read, so that a change made during a
	// synchronisation shows at the next check.
	explicit DesktopStamp(Scope scope = Scope::kDesktop);

	// Adds the folders as a scan of the applications folders read them.
	void AddFolders(const std::vector<std::string>& folders,
		const std::vector<DesktopEntryIndex::Folder>& foldersRead);
	std::string Text() const;
	// Whether no file or folder of the stamp changed within kSettleTime of
	// its taking: Text() then holds every time, and can match later.
	bool Settled() const;

	static const bigtime_t kSettleTime = 2000000;

	// The stamp the desktop has now for the same folders as stored (the
	// applications folders, and the subfolders stored read): equal to
	// stored exactly when none of them changed. *settled, when given: as
	// Settled() of that stamp.
	static std::string Current(const std::string& stored, bool* settled = nullptr);
	// The lines of a stamp's text that are about folders, without those
	// about the association files.
	static std::string FolderLines(const std::string& text);
	// The stamp of the user's choices as they are now, to compare with a
	// stored one.
	static std::string CurrentUserChoices();

private:
	struct Line {
		char kind;
		std::string path;
		bool exists;
		struct stat info;
	};

	void Add(char kind, const std::string& path, const struct stat* info);
	std::string TextOf(bool markUnsettled) const;
	// The subfolders a stored stamp lists, in its order.
	static std::vector<std::string> Subfolders(const std::string& stored);

	std::string fLocale;
	timespec fTaken;
	std::vector<Line> fFiles;
	std::vector<Line> fFolders;
};
