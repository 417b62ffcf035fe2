// PercentEncoding: see private/PercentEncoding.h.
#include "PercentEncoding.h"

namespace {

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

}	// namespace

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
		int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
		int low = high >= 0 ? HexValue(text[i + 2]) : -1;
		if (low < 0)
			return B_BAD_VALUE;
		result += static_cast<char>(high * 16 + low);
		i += 2;
	}
	*decoded = std::move(result);
	return B_OK;
}
