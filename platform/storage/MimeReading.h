// MimeReading: several reads of the type database as one, for a command
// whose calls of the kit each read it (lw open's lookup of the preferred
// application, its hints and its desktop entry).
#pragma once

#include <functional>

#include "SupportDefs.h"

class MimeReading {
public:
	// Runs body in one reading transaction of the process's connection to
	// the type database: the calls of the kit inside it (BMimeType's reads,
	// AppExecutable, DesktopLaunch's Find) join it, so that their BEGIN and
	// COMMIT are this one and they read one state of the database. The
	// user's choices are read back first when their files changed, as a
	// lookup of a URL type's preferred application does, which it cannot
	// do inside a transaction; while they did not, that check is a read of
	// the same transaction. The calls inside leave the desktop's
	// applications as they are (listing them would bring them up to date
	// first, which waits for a transaction of its own). Body may run more
	// than once, when the database is busy: it must keep its results for
	// after the return. The status is the transaction's, or body's.
	static status_t Run(const std::function<status_t()>& body);
};
