// RosterFolder: the one private folder of a user's roster files (each
// signature's lock file and socket), found by one rule for every program
// that launches or sends:
//
// 1. `$XDG_RUNTIME_DIR/linkwright`, when the runtime directory is an
//    absolute path to a folder of ours with mode 0700 (not a symbolic link)
//    and the linkwright folder in it is too (made, 0700, when missing);
// 2. else `linkwright-runtime-<host>` in `$XDG_CACHE_HOME` (or `~/.cache`,
//    made when missing), with the same checks: named for the host because
//    a home can be shared between machines, and a lock or socket there
//    holds only on one of them;
// 3. else there is no private place, and nobody can listen or be reached.
//
// Never a folder in /tmp, where another user can make the name first.
//
// The folder is held open once found, and its entries are reached through
// the descriptor: a socket's address names `/proc/self/fd/<descriptor>/`
// and the entry, which is short whatever the folder's path and names the
// very folder that was checked, in whichever thread binds or connects.
#pragma once

#include <sys/un.h>

#include <string>

#include "String.h"

class RosterFolder {
public:
	RosterFolder();
	~RosterFolder();
	RosterFolder(const RosterFolder&) = delete;
	RosterFolder& operator=(const RosterFolder&) = delete;

	// Finds and opens the folder by the rule above: B_OK, or the status of
	// the last place refused, with every refusal in Problem.
	status_t Open();
	void Close();

	// The open folder, or -1.
	int Descriptor() const;
	// Where the folder is, for messages and tests.
	const BString& Path() const;
	// Why no place could be had: each place tried and what was wrong with
	// it, on one line.
	const BString& Problem() const;

	// The socket address of an entry of the open folder; B_NO_INIT when the
	// folder is not open, B_NAME_TOO_LONG for a name that does not fit.
	status_t AddressOf(const BString& name, sockaddr_un* address) const;
	// The folder as a path through its descriptor, for calls that take a
	// path (inotify).
	BString DescriptorPath() const;

	// The text lower-cased, at most maxLength bytes of it, with every byte
	// but a-z 0-9 . - + turned into '_': a piece of a file name that can
	// hold no slash.
	static BString PlainName(const char* text, int32 maxLength);

private:
	status_t TryPlace(const std::string& base, bool baseMustBePrivate, const BString& leaf);
	void Refuse(const std::string& place, const std::string& why);

	int fFd;
	BString fPath;
	BString fProblem;
};
