// Names shared by the type database and the files that carry icons: the
// type of executables and the prefix of the URL types, the longest type name
// a caller must make room for, the icon sizes, the verbs of a preferred
// application, and the bits of a type change notice.
#pragma once

#include "SupportDefs.h"

// The type (BEOS:TYPE) of an executable that carries an application's
// identity; queries for an application's executables ask for it.
const char B_APP_MIME_TYPE[] = "application/x-vnd.Be-elfexecutable";

// The types of links: the prefix, then the scheme ("http", "mailto", ...).
const char B_URL_MIME_PREFIX[] = "application/x-vnd.Be.URL.";

// A type name, signature or long description fits in this many bytes with
// its terminating NUL; callers pass buffers of exactly this size.
const int32 B_MIME_TYPE_LENGTH = 240;

// Icon edge lengths in pixels; icons are square B_CMAP8 bitmaps.
enum icon_size {
	B_MINI_ICON = 16,
	B_LARGE_ICON = 32,
};

// What a preferred application is preferred for. Opening is the only verb.
enum app_verb {
	B_OPEN = 0,
};

// The "be:which" bits of a B_META_MIME_CHANGED notice: what changed.
enum {
	B_ICON_CHANGED = 0x1,
	B_PREFERRED_APP_CHANGED = 0x2,
	B_ATTR_INFO_CHANGED = 0x4,
	B_FILE_EXTENSIONS_CHANGED = 0x8,
	B_SHORT_DESCRIPTION_CHANGED = 0x10,
	B_LONG_DESCRIPTION_CHANGED = 0x20,
	B_ICON_FOR_TYPE_CHANGED = 0x40,
	B_APP_HINT_CHANGED = 0x80,
	B_MIME_TYPE_CREATED = 0x100,
	B_MIME_TYPE_DELETED = 0x200,
	B_SNIFFER_RULE_CHANGED = 0x400,
	B_SUPPORTED_TYPES_CHANGED = 0x800,
};
