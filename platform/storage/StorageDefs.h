// Names shared by the storage kit's classes: the limits of names and paths,
// the open modes of a BFile, and what GetAttrInfo tells about an attribute.
#pragma once

#include <fcntl.h>

#include "SupportDefs.h"

// Buffer sizes, terminating NUL included.
const int32 B_FILE_NAME_LENGTH = 256;
const int32 B_PATH_NAME_LENGTH = 4096;
const int32 B_ATTR_NAME_LENGTH = 256;

// Open modes of BFile. The low two bits say how the file is accessed; the
// others are flags. They are the platform's own values, translated to the
// host's open flags in one place (File.cpp).
enum {
	B_READ_ONLY = 0x0000,
	B_WRITE_ONLY = 0x0001,
	B_READ_WRITE = 0x0002,
	B_ACCESS_MODE_MASK = 0x0003,
	B_CREATE_FILE = 0x0200,
	B_ERASE_FILE = 0x0400,
	B_FAIL_IF_EXISTS = 0x0800,
	B_OPEN_AT_END = 0x1000,
};

struct attr_info {
	uint32 type;
	off_t size;	// bytes of the value, without the type code
};
