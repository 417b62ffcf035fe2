// One named field of a BMessage, private to the app kit. Each value is kept
// as its own bytes in the form that FindData hands out: strings with their
// NUL, entry_refs and nested messages in their flat form. A value's bytes
// never move while the field lives, so pointers from FindData and
// FindString stay valid until the field is changed.
#pragma once

#include <vector>

#include "Message.h"

struct BMessage::Field {
	BString name;
	type_code type;
	bool fixedSize;
	std::vector<std::vector<char>> values;

	int32 Count() const { return (int32)values.size(); }
	bool HasIndex(int32 index) const { return index >= 0 && index < Count(); }
};
