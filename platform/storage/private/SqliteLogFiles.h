// SqliteLogFiles: the host's SQLite file layer, less one flush. SQLite
// flushes a write-ahead log's header before the first frame behind it, so
// that frames left from before a restart of the log can never be read
// behind a header that did not reach the disk. A log that is empty when its
// header is written has no such frames: that flush is skipped, and the
// first flush of the log (before a checkpoint copies its pages into the
// file, which also flushes the folder of a log just made) covers the header
// with the frames. Every other call goes to the host's layer unchanged.
#pragma once

namespace SqliteLogFiles {

// The name to open a database with (sqlite3_open_v2's zVfs); registered at
// the first call. Null when it could not be registered: SQLite's default
// then, with every flush.
const char* Name();

}	// namespace SqliteLogFiles
