// TerminalText: escaping of outside text for lw's output.
#include "TerminalText.h"

namespace {

// The letter of C's short escape for the byte, or 0 when it has none.
char ShortEscape(unsigned char byte)
{
	switch (byte) {
		case '\a':
			return 'a';
		case '\b':
			return 'b';
		case '\t':
			return 't';
		case '\n':
			return 'n';
		case '\v':
			return 'v';
		case '\f':
			return 'f';
		case '\r':
			return 'r';
		case 0x1b:
			return 'e';
		case '\\':
			return '\\';
	}
	return 0;
}

// The length of the well-formed UTF-8 sequence at the start of text (a lead
// byte of 0xc2 or more), or 0 when its bytes are not one. Overlong forms,
// surrogates and code points past U+10FFFF are not well formed.
size_t SequenceLength(std::string_view text)
{
	unsigned char lead = text[0];
	size_t length = 0;
	unsigned char low = 0x80;
	unsigned char high = 0xbf;
	if (lead >= 0xc2 && lead <= 0xdf)
		length = 2;
	else if (lead >= 0xe0 && lead <= 0xef) {
		length = 3;
		low = lead == 0xe0 ? 0xa0 : 0x80;
		high = lead == 0xed ? 0x9f : 0xbf;
	} else if (lead >= 0xf0 && lead <= 0xf4) {
		length = 4;
		low = lead == 0xf0 ? 0x90 : 0x80;
		high = lead == 0xf4 ? 0x8f : 0xbf;
	}
	if (length == 0 || text.size() < length)
		return 0;
	for (size_t index = 1; index < length; index++) {
		unsigned char byte = text[index];
		if (byte < (index == 1 ? low : 0x80) || byte > (index == 1 ? high : 0xbf))
			return 0;
	}
	return length;
}

// How many bytes at the start of text make one character that is printed as
// it is; 0 when the first byte must be escaped.
size_t PrintableLength(std::string_view text)
{
	unsigned char first = text[0];
	if (first < 0x80)
		return first >= 0x20 && first < 0x7f && first != '\\' ? 1 : 0;
	size_t length = SequenceLength(text);
	// U+0080 to U+009F, the C1 controls, are 0xc2 0x80 to 0xc2 0x9f.
	bool isControl = length == 2 && first == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0;
	return isControl ? 0 : length;
}

void AppendEscape(std::string* shown, unsigned char byte)
{
	const char* kHexDigits = "0123456789abcdef";
	shown->push_back('\\');
	char letter = ShortEscape(byte);
	if (letter != 0) {
		shown->push_back(letter);
		return;
	}
	shown->push_back('x');
	shown->push_back(kHexDigits[byte >> 4]);
	shown->push_back(kHexDigits[byte & 0xf]);
}

}	// namespace

std::string TerminalText(std::string_view text)
{
	std::string shown;
	shown.reserve(text.size());
	while (!text.empty()) {
		size_t length = PrintableLength(text);
		if (length == 0) {
			AppendEscape(&shown, text[0]);
			length = 1;
		} else
			shown.append(text.substr(0, length));
		text.remove_prefix(length);
	}
	return shown;
}
