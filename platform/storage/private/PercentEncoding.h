// PercentEncoding: bytes written as '%' and two hexadecimal digits, as URLs
// write them and as desktop entries' signatures escape their IDs.
#pragma once

#include <string>
#include <string_view>

#include "SupportDefs.h"

class PercentEncoding {
public:
	// Every byte for which keep is false, and '%' itself, as %XX with
	// upper-case digits.
	static std::string Encode(std::string_view text, bool (*keep)(unsigned char c));
	// Each %XX (digits in either case) as its byte. B_BAD_VALUE for a '%'
	// not followed by two digits; the output is then unchanged.
	static status_t Decode(std::string_view text, std::string* decoded);
};
