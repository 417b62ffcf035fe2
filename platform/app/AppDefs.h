// Message codes that the kits send and understand, and application flags.
#pragma once

#include "SupportDefs.h"

enum {
	B_ABOUT_REQUESTED = '_ABR',
	B_APP_ACTIVATED = '_ACT',
	B_ARGV_RECEIVED = '_ARG',
	B_QUIT_REQUESTED = '_QRQ',
	B_READY_TO_RUN = '_RTR',
	B_REFS_RECEIVED = '_RRC',
	B_SILENT_RELAUNCH = 'AREL',
	B_PULSE = '_PUL',

	B_KEY_DOWN = '_KYD',
	B_KEY_UP = '_KYU',
	B_MOUSE_DOWN = '_MDN',
	B_MOUSE_MOVED = '_MMV',
	B_MOUSE_UP = '_MUP',
	B_MOUSE_WHEEL_CHANGED = '_MWC',
	B_WINDOW_ACTIVATED = '_WAC',
	B_WINDOW_MOVED = '_WMV',
	B_WINDOW_RESIZED = '_WRS',
	B_VIEW_RESIZED = '_VRS',

	B_SIMPLE_DATA = 'DATA',
	B_META_MIME_CHANGED = 'MMCH',
	B_NO_REPLY = '_NRP',
	B_REPLY = '_RPL',
};

// Application flags (the "BEOS:APP_FLAGS" resource and attribute).
enum {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8,
};
