// SpanFiles: the files that a looper's message opened to check query hits,
// kept with what was read of their attributes for the rest of the message
// (ReadSpan).
//
// The program checks each hit of a query against the file's own attributes
// and then, in the same message, reads the same file again for its item's
// icon: its icon, and the signature and type that the check has just read.
// Within one message the file a check opened is that moment's file: a node
// opened later in the message at the same path takes a duplicate of its
// descriptor instead of opening the path again, and an attribute read in
// the message through either is answered again from what was read. The
// kKept files a message used last stay open until the message ends or its
// span is renewed (a write by the thread renews it, so that the thread reads
// what it wrote). Outside a message nothing is kept and every read goes to
// the file.
#pragma once

#include <string>

#include "SupportDefs.h"

class SpanFiles {
public:
	static const size_t kKept = 16;

	// Keeps fd, just opened at path, for the rest of the message: from then
	// on the span's, closed when the message ends. Returns the kept file's
	// number, or 0 outside a message (fd is then left to the caller).
	static uint64 Keep(const std::string& path, int fd);
	// A descriptor of its own (a duplicate) of the file this message keeps
	// at path, and the kept file's number in file; -1 when it keeps none.
	static int Duplicate(const std::string& path, uint64* file);

	// What the kept file numbered file said of the host attribute name in
	// this message; false when nothing was read of it, the file is not
	// kept any more or its span is over (read the file).
	static bool Find(uint64 file, const std::string& name, status_t* status,
		std::string* value);
	// Notes what a read of the kept file said, for the rest of its span.
	static void Note(uint64 file, const std::string& name, status_t status,
		const std::string& value);
};
