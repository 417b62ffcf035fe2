// The flat form of a message, private to the app kit. Layout, all numbers
// little-endian:
//
//   header   magic "LWMG" (4 bytes), version (uint16), flags (uint16, 0),
//            total size of the flat message including the header (uint32),
//            what (uint32), field count (uint32)
//   field    type (uint32), flags (uint32, bit 0: fixed size),
//            name length including its NUL (uint32), name bytes,
//            value count (uint32, at least 1), then either
//              fixed size: item size (uint32, at least 1), count * item bytes
//              otherwise:  for each value its size (uint32) and bytes
//
// Values are stored as their in-memory bytes. A string value ends with a
// NUL; an entry_ref is device (int64), directory (int64) and the leaf name
// with its NUL; a nested message is itself a flat message. The header's
// total size lets a reader take exactly one message off a stream.
#pragma once

#include <functional>
#include <vector>

#include "SupportDefs.h"

class BDataIO;

namespace MessageFormat {

const uint32 kMagic = 'GMWL';	// the bytes "LWMG" in little-endian order
const uint16 kVersion = 1;
const size_t kHeaderSize = 20;
// Larger claims are refused before anything is allocated for them.
const size_t kMaxFlatSize = 64 * 1024 * 1024;
// Messages within messages deeper than this are refused, so that a hostile
// input cannot exhaust the stack.
const int kMaxDepth = 64;
const uint32 kFixedSizeFlag = 0x1;

struct Header {
	uint32 totalSize;
	uint32 what;
	uint32 fieldCount;
};

struct Value {
	const char* data;
	size_t size;
};

struct FieldView {
	const char* name;
	type_code type;
	bool fixedSize;
	std::vector<Value> values;
};

// The size every value of a type must have, or 0 for types whose values
// vary (strings, refs, messages) or are not known to the kit.
size_t FixedSizeOf(type_code type);

// Whether the kit keeps values of this type in variable-size form whatever
// the caller asks.
bool IsVariableType(type_code type);

// Checks one value for its type: sizes of known types, the NUL of strings
// and ref names, and the whole structure of nested messages (at depth).
status_t CheckValue(type_code type, const void* data, size_t size, int depth);

// Checks and decodes the fixed header at the start of data.
status_t ReadHeader(const void* data, size_t size, Header* header);
void WriteHeader(char* into, const Header& header);

// Walks a complete flat message of exactly size bytes, checking every
// field; onField (may be empty) sees each field, with values pointing into
// data, and may stop the walk by returning an error. A failed allocation,
// in the walk or in onField, gives B_NO_MEMORY.
status_t Parse(const char* data, size_t size, int depth, uint32* what,
	const std::function<status_t(const FieldView&)>& onField);

// Reads exactly one flat message from a stream into bytes: the header
// first, then the declared rest in bounded chunks, so that memory grows
// only with bytes that really arrive.
status_t ReadFromStream(BDataIO* stream, std::vector<char>* bytes);

// Writes all of size bytes; a stream that takes fewer is a failure.
status_t WriteAll(BDataIO* stream, const void* data, size_t size);

}	// namespace MessageFormat
