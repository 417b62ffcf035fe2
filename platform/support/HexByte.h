// HexByte: the byte that two hexadecimal digits write (either case), as
// escapes in texts and dumps of data spell it.
#pragma once

#include <charconv>

#include "SupportDefs.h"

// False, and byte untouched, unless digits[0] and digits[1] are both
// hexadecimal digits.
inline bool ReadHexByte(const char* digits, uint8* byte)
{
	uint8 value = 0;
	auto [end, error] = std::from_chars(digits, digits + 2, value, 16);
	if (error != std::errc() || end != digits + 2)
		return false;
	*byte = value;
	return true;
}
