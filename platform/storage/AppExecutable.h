// AppExecutable: the executable file of an application known to the
// platform, found as lw open finds the one to start and as the program's
// menu lists them: the type's app hint, then the application's own hint
// (which registration sets), when either names an existing file that
// carries the signature; otherwise the first file of the query for
// executables with the signature on the volumes that answer queries, except
// for a desktop entry's signature, whose file (DesktopLaunch) is found by
// the hints only.
#pragma once

#include <string>

#include "SupportDefs.h"

class AppExecutable {
public:
	// The path of the executable; urlType may be null (no type's hint to
	// try first). B_ENTRY_NOT_FOUND when none is found. *byHint, when
	// given, says whether a hint named it (rather than the query, whose
	// order of files can change with nothing in the type database).
	static status_t Find(const char* urlType, const char* signature, std::string* path,
		bool* byHint = nullptr);
};
