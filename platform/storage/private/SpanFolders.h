// SpanFolders: the folders that a looper's message opened to check query
// hits, kept for the rest of the message (ReadSpan).
//
// A query checks each hit through its folder, opened by its canonical path
// without following any link on the way, and many hits share a folder: the
// program asks one query for each application, and their executables lie
// together. Within one message a folder is opened once, and what its stat
// said then holds for the message; the kKept folders it used last stay
// open until the message ends or its span is renewed. A folder is opened
// relative to its parent, opened and kept so once for the message, as the
// folders of many hits are siblings. Outside a message each folder is
// opened anew by its path and closed after its use.
#pragma once

#include <string>
#include <sys/stat.h>

class SpanFolders {
public:
	static const size_t kKept = 16;

	// A folder opened for the checks of one hit. One at a time on a
	// thread: opening another may close the folder before it.
	class Folder {
	public:
		explicit Folder(const std::string& path);
		~Folder();
		Folder(const Folder&) = delete;
		Folder& operator=(const Folder&) = delete;

		// -1 when the folder cannot be opened so (it is missing, not a
		// folder, or reached through a link).
		int Fd() const { return fFd; }
		const struct stat& Info() const { return fInfo; }

	private:
		int fFd;
		bool fKept;
		struct stat fInfo;
	};

	// The stat of the folder at path as this message opened it; null when
	// it did not, or outside a message.
	static const struct stat* Find(const std::string& path);
};
