// PercentEncoding: see private/PercentEncoding.h.
#include "PercentEncoding.h"

#include "HexByte.h"

// Writes bytes as %XX escapes and reads them back. Encode escapes a "%" even when keep would
// accept it, so Decode restores the text exactly.
std::string PercentEncoding::Encode(std::string_view text, bool (*keep)(unsigned char c))
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string encoded;
	for (unsigned char c : text) {
		if (c != '%' && keep(c)) {
			encoded += c;
			continue;
		}
		encoded += '%';
		encoded += kHex[c >> 4];
		encoded += kHex[c & 0xf];
	}
	return encoded;
}

status_t PercentEncoding::Decode(std::string_view text, std::string* decoded)
{
	std::string result;
	for (size_t i = 0; i < text.size(); i++) {
		if (text[i] != '%') {
			result += text[i];
			continue;
		}
		uint8 byte = 0;
		// Both digits must be there: "%4" is refused, and decoded is then left untouched.
		if (i + 2 >= text.size() || !ReadHexByte(text.data() + i + 1, &byte))
			return B_BAD_VALUE;
		result += static_cast<char>(byte);
		i += 2;
	}
	*decoded = std::move(result);
	return B_OK;
}
