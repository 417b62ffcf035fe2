// The resource description parser: one statement per line, tokens checked
// as they are taken, every fault reported with its line.
#include "ResourceDescription.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <AppDefs.h>
#include <HexByte.h>
#include <Resources.h>

namespace {

// Translates a description into a resource message, statement by statement, and stops at the first
// fault. Parse splits the text and hands each statement to ParseLine, which tokenizes it and picks
// the parser for its keyword. Most statements end in Add; color and supports only collect state
// for later ones. ParseIcon alone consumes further lines, by moving the line index it shares with
// Parse. Finish writes the collected supported types as one resource. Colors, used ids and the
// error are not reset, so one object serves one Parse.
const int kLargeIconSize = 32;
const int kMiniIconSize = 16;
const uint8 kTransparentIndex = 0xff;

struct NamedValue {
	const char* name;
	uint32 value;
};

const NamedValue kLaunchFlags[] = {
	{"B_SINGLE_LAUNCH", B_SINGLE_LAUNCH},
	{"B_MULTIPLE_LAUNCH", B_MULTIPLE_LAUNCH},
	{"B_EXCLUSIVE_LAUNCH", B_EXCLUSIVE_LAUNCH},
	{"B_BACKGROUND_APP", B_BACKGROUND_APP},
	{"B_ARGV_ONLY", B_ARGV_ONLY},
};

const NamedValue kVarieties[] = {
	{"development", B_APPV_DEVELOPMENT},
	{"alpha", B_APPV_ALPHA},
	{"beta", B_APPV_BETA},
	{"gamma", B_APPV_GAMMA},
	{"golden_master", B_APPV_GOLDEN_MASTER},
	{"final", B_APPV_FINAL},
};

// The match is exact and case-sensitive. A miss leaves *value untouched and records no error, so
// callers can go on to try Number.
bool FindNamed(const NamedValue* table, size_t count, const std::string& name, uint32* value)
{
	for (size_t i = 0; i < count; i++) {
		if (name == table[i].name) {
			*value = table[i].value;
			return true;
		}
	}
	return false;
}

// Lets icon rows be indented and lines end in CRLF; a blank text gives an empty string.
std::string Trim(const std::string& text)
{
	size_t start = text.find_first_not_of(" \t\r");
	if (start == std::string::npos)
		return "";
	size_t end = text.find_last_not_of(" \t\r");
	return text.substr(start, end - start + 1);
}

}	// namespace

ResourceDescription::ResourceDescription()
	:
	fResources(B_RESOURCES_MESSAGE),
	fColors{{'.', kTransparentIndex}},
	fWantsFileTypes(false),
	fLine(0)
{
}

// A later call leaves the first message standing. The constant false lets a parser record a fault
// and return it in one statement.
bool ResourceDescription::Fail(const std::string& message)
{
	if (fError.empty())
		fError = "line " + std::to_string(fLine) + ": " + message;
	return false;
}

bool ResourceDescription::Parse(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	// start equals the size after a final newline, and is one more after an unterminated last
	// line, which ends the loop. "a\nb\n" and "a\nb" both give two lines; empty text gives none.
	while (start <= text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		// A final newline ends the last line; it does not begin another.
		if (end == text.size() && start == end)
			break;
		lines.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	size_t next = 0;
	while (next < lines.size()) {
		// Reported lines count from 1. next is advanced before ParseLine runs, so it already names
		// the following line, where an icon's rows begin.
		fLine = next + 1;
		const std::string& line = lines[next++];
		if (!ParseLine(line, lines, &next))
			return false;
	}
	return Finish();
}

bool ResourceDescription::ParseLine(const std::string& line,
	const std::vector<std::string>& lines, size_t* next)
{
	std::vector<Token> tokens;
	if (!Tokenize(line, &tokens))
		return false;
	if (tokens.empty())
		return true;
	if (tokens[0].kind != Token::kWord)
		return Fail("a statement begins with a keyword");
	const std::string& keyword = tokens[0].text;

	if (keyword == "signature" || keyword == "type" || keyword == "supports") {
		if (!ExpectCount(tokens, 2, 2) || tokens[1].kind != Token::kString)
			return Fail(keyword + " takes one quoted MIME type");
		const std::string& value = tokens[1].text;
		// Id 2 keeps this clear of the signature, which takes id 1 of the same resource type; Add
		// accepts each pair of type and id once.
		if (keyword == "type")
			return Add(B_MIME_STRING_TYPE, 2, "BEOS:TYPE", value.c_str(), value.size() + 1);
		// From here on Finish will write BEOS:FILE_TYPES, even if no supports line follows a
		// signature.
		fWantsFileTypes = true;
		if (keyword == "supports") {
			// supports lines may repeat, since they only gather here; a second signature line
			// fails in Add as a duplicate.
			fSupportedTypes.push_back(value);
			return true;
		}
		return Add(B_MIME_STRING_TYPE, 1, "BEOS:APP_SIG", value.c_str(), value.size() + 1);
	}
	if (keyword == "flags")
		return ParseFlags(tokens);
	if (keyword == "version")
		return ParseVersion(tokens);
	if (keyword == "color")
		return ParseColor(tokens);
	if (keyword == "large_icon" || keyword == "mini_icon") {
		if (!ExpectCount(tokens, 1, 1))
			return Fail(keyword + " stands alone on its line, its rows follow");
		if (keyword == "large_icon")
			return ParseIcon(lines, next, kLargeIconSize, B_LARGE_ICON_TYPE, "BEOS:L:STD_ICON");
		return ParseIcon(lines, next, kMiniIconSize, B_MINI_ICON_TYPE, "BEOS:M:STD_ICON");
	}
	if (keyword == "resource")
		return ParseResource(tokens);
	return Fail("unknown keyword \"" + keyword + "\"");
}

// Stores each token without its quotes; the kind is what later tells a quoted "5" from the number
// 5. Blank and comment lines succeed with no tokens, which ParseLine accepts as an empty
// statement.
bool ResourceDescription::Tokenize(const std::string& line, std::vector<Token>* tokens)
{
	size_t at = 0;
	while (at < line.size()) {
		char c = line[at];
		if (c == ' ' || c == '\t' || c == '\r') {
			at++;
			continue;
		}
		if (c == '#')
			return true;
		if (c == '\'') {
			size_t end = line.find('\'', at + 1);
			if (end == std::string::npos)
				return Fail("unterminated type code");
			tokens->push_back({Token::kCode, line.substr(at + 1, end - at - 1)});
			at = end + 1;
			continue;
		}
		if (c == '"') {
			std::string text;
			at++;
			while (true) {
				if (at >= line.size())
					return Fail("unterminated string");
				char d = line[at++];
				if (d == '"')
					break;
				if (d != '\\') {
					text += d;
					continue;
				}
				if (at >= line.size())
					return Fail("unterminated string");
				char e = line[at++];
				if (e == 'n')
					text += '\n';
				else if (e == 't')
					text += '\t';
				else if (e == '"' || e == '\\')
					text += e;
				else if (uint8 byte = 0; e == 'x' && at + 1 < line.size()
					&& ReadHexByte(line.data() + at, &byte)) {
					// For \x41, at stands on the 4; both digits are consumed, so scanning goes on
					// behind the 1.
					text += (char)byte;
					at += 2;
				} else
					return Fail(std::string("unknown escape \\") + e);
			}
			tokens->push_back({Token::kString, text});
			continue;
		}
		// A word also ends at a quote or #, so tokens need no blank between them: beta#x is the
		// word beta and a comment.
		size_t end = line.find_first_of(" \t\r#\"'", at);
		if (end == std::string::npos)
			end = line.size();
		tokens->push_back({Token::kWord, line.substr(at, end - at)});
		at = end;
	}
	return true;
}

bool ResourceDescription::ExpectCount(const std::vector<Token>& tokens, size_t least, size_t most)
{
	return tokens.size() >= least && tokens.size() <= most;
}

// Accepts an unquoted decimal or 0x number up to limit, and writes *value only on success. 010 is
// 10 and 0x10 is 16; a bare 0x is refused, because it is read as decimal and parsing stops at the
// x.
bool ResourceDescription::Number(const Token& token, uint64 limit, uint64* value)
{
	const std::string& text = token.text;
	if (token.kind != Token::kWord || text.empty() || text[0] == '-' || text[0] == '+')
		return Fail("\"" + text + "\" is not a number");
	// Decimal unless 0x: base 0 would read a leading zero as octal.
	bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
	const char* digits = text.c_str() + (hex ? 2 : 0);
	// strtoull would also take blanks and a sign before the digits.
	unsigned char first = (unsigned char)*digits;
	if (!(hex ? isxdigit(first) : isdigit(first)))
		return Fail("\"" + text + "\" is not a number");
	char* end = nullptr;
	// strtoull reports overflow through errno but does not clear it on success, so a stale value
	// would make a good number fail.
	errno = 0;
	unsigned long long parsed = strtoull(digits, &end, hex ? 16 : 10);
	if (errno != 0 || *end != '\0')
		return Fail("\"" + text + "\" is not a number");
	if (parsed > limit)
		return Fail(text + " is larger than " + std::to_string(limit));
	*value = parsed;
	return true;
}

bool ResourceDescription::TypeCode(const Token& token, type_code* type)
{
	if (token.kind == Token::kCode) {
		if (token.text.size() != 4)
			return Fail("a type code has four characters");
		*type = 0;
		// The first character ends up in the highest byte: 'ABCD' becomes 0x41424344. The cast to
		// uint8 keeps a byte above 0x7f from sign-extending over the earlier ones.
		for (char c : token.text)
			*type = (*type << 8) | (uint8)c;
		return true;
	}
	uint64 value;
	if (!Number(token, UINT32_MAX, &value))
		return false;
	*type = (type_code)value;
	return true;
}

bool ResourceDescription::ParseFlags(const std::vector<Token>& tokens)
{
	if (tokens.size() < 2)
		return Fail("flags takes launch flags joined by |");
	// The flags may be written with or without spaces around the bars.
	std::string expression;
	for (size_t i = 1; i < tokens.size(); i++) {
		if (tokens[i].kind != Token::kWord)
			return Fail("flags are names or numbers");
		expression += tokens[i].text;
	}
	uint32 flags = 0;
	size_t start = 0;
	while (start <= expression.size()) {
		size_t end = expression.find('|', start);
		if (end == std::string::npos)
			end = expression.size();
		std::string part = expression.substr(start, end - start);
		uint32 value;
		uint64 number;
		// A part is tried as a name, then as a number. An empty part, such as a trailing bar
		// leaves, fails in Number, which also records the error.
		if (FindNamed(kLaunchFlags, std::size(kLaunchFlags), part, &value))
			flags |= value;
		else if (Number({Token::kWord, part}, UINT32_MAX, &number))
			flags |= (uint32)number;
		else
			return false;
		start = end + 1;
	}
	int32 stored = (int32)flags;
	return Add(B_APP_FLAGS_TYPE, 1, "BEOS:APP_FLAGS", &stored, sizeof(stored));
}

bool ResourceDescription::ParseVersion(const std::vector<Token>& tokens)
{
	if (!ExpectCount(tokens, 7, 8))
		return Fail("version takes major middle minor variety internal \"short\" [\"long\"]");
	version_info records[2];
	// The zeros terminate the copied texts and fill the second record, which is stored with the
	// first but gets no values here.
	memset(records, 0, sizeof(records));
	uint32* numbers[] = {&records[0].major, &records[0].middle, &records[0].minor};
	for (size_t i = 0; i < 3; i++) {
		uint64 value;
		if (!Number(tokens[1 + i], UINT32_MAX, &value))
			return false;
		*numbers[i] = (uint32)value;
	}
	uint64 number;
	if (!FindNamed(kVarieties, std::size(kVarieties), tokens[4].text, &records[0].variety)) {
		// The variety may also be given as a number, no higher than B_APPV_FINAL.
		if (!Number(tokens[4], B_APPV_FINAL, &number))
			return false;
		records[0].variety = (uint32)number;
	}
	if (!Number(tokens[5], UINT32_MAX, &number))
		return false;
	records[0].internal = (uint32)number;

	const Token& shortInfo = tokens[6];
	// A text as long as the field is refused too, since its last byte must stay zero as the
	// terminator.
	if (shortInfo.kind != Token::kString || shortInfo.text.size() >= sizeof(records[0].short_info))
		return Fail("the short info is a quoted text of at most 63 bytes");
	memcpy(records[0].short_info, shortInfo.text.data(), shortInfo.text.size());
	if (tokens.size() == 8) {
		const Token& longInfo = tokens[7];
		if (longInfo.kind != Token::kString || longInfo.text.size() >= sizeof(records[0].long_info))
			return Fail("the long info is a quoted text of at most 255 bytes");
		memcpy(records[0].long_info, longInfo.text.data(), longInfo.text.size());
	}
	return Add(B_VERSION_INFO_TYPE, 1, "BEOS:APP_VERSION", records, sizeof(records));
}

bool ResourceDescription::ParseColor(const std::vector<Token>& tokens)
{
	if (!ExpectCount(tokens, 3, 3))
		return Fail("color takes a pixel character and a palette index or transparent");
	const Token& pixel = tokens[1];
	if ((pixel.kind != Token::kWord && pixel.kind != Token::kString) || pixel.text.size() != 1)
		return Fail("color takes one pixel character (quote it if it is special)");
	// The preset stands for the word transparent, where && skips Number.
	uint64 index = kTransparentIndex;
	if (tokens[2].text != "transparent" && !Number(tokens[2], 255, &index))
		return false;
	// Replaces an earlier meaning of the character, the preset '.' included. Icons look up colors
	// while their rows are read, so a color line affects only icons below it.
	fColors[pixel.text[0]] = (uint8)index;
	return true;
}

bool ResourceDescription::ParseIcon(const std::vector<std::string>& lines, size_t* next, int size,
	type_code type, const char* name)
{
	std::vector<uint8> pixels;
	pixels.reserve((size_t)(size * size));
	for (int row = 0; row < size; row++) {
		// Set for each row, so that a fault names the row and not the icon's keyword line.
		fLine = *next + 1;
		if (*next >= lines.size())
			return Fail("the icon needs " + std::to_string(size) + " rows");
		std::string text = Trim(lines[(*next)++]);
		if ((int)text.size() != size)
			return Fail("an icon row has " + std::to_string(size) + " pixels, not "
				+ std::to_string(text.size()));
		for (char c : text) {
			auto color = fColors.find(c);
			if (color == fColors.end())
				return Fail(std::string("pixel '") + c + "' has no color");
			pixels.push_back(color->second);
		}
	}
	fLine = *next + 1;
	if (*next >= lines.size() || Trim(lines[(*next)++]) != "end")
		return Fail("the icon's rows end with a line \"end\"");
	// The rows lie one after the other, top first, one byte a pixel: 1024 bytes for a large icon,
	// 256 for a mini icon.
	return Add(type, 101, name, pixels.data(), pixels.size());
}

bool ResourceDescription::ParseResource(const std::vector<Token>& tokens)
{
	if (!ExpectCount(tokens, 6, 6))
		return Fail("resource takes 'TYPE' id \"name\" string|int32|hex value");
	type_code type;
	uint64 id;
	// Number takes no sign, so ids run from 0 to INT32_MAX.
	if (!TypeCode(tokens[1], &type) || !Number(tokens[2], INT32_MAX, &id))
		return false;
	if (tokens[3].kind != Token::kString)
		return Fail("a resource's name is quoted");
	const std::string& kind = tokens[4].text;
	const Token& value = tokens[5];
	const char* name = tokens[3].text.c_str();
	if (kind == "string") {
		if (value.kind != Token::kString)
			return Fail("a string value is quoted");
		// The terminator is stored as well: "abc" takes four bytes.
		return Add(type, (int32)id, name, value.text.c_str(), value.text.size() + 1);
	}
	if (kind == "int32") {
		uint64 number;
		if (!Number(value, UINT32_MAX, &number))
			return false;
		// A negative value is written by its bits, as Number refuses a minus sign: 0xffffffff is
		// stored as -1.
		int32 stored = (int32)(uint32)number;
		return Add(type, (int32)id, name, &stored, sizeof(stored));
	}
	if (kind == "hex") {
		std::vector<char> bytes;
		// Blanks may group the digits: "de ad" is read as dead, two bytes. The even count checked
		// below lets the loop take whole pairs.
		std::string digits;
		for (char c : value.text) {
			if (c != ' ')
				digits += c;
		}
		if (value.kind != Token::kString || digits.size() % 2 != 0)
			return Fail("hex data is a quoted, even count of hexadecimal digits");
		for (size_t i = 0; i < digits.size(); i += 2) {
			uint8 byte = 0;
			if (!ReadHexByte(digits.data() + i, &byte))
				return Fail("hex data is a quoted, even count of hexadecimal digits");
			bytes.push_back((char)byte);
		}
		return Add(type, (int32)id, name, bytes.data(), bytes.size());
	}
	return Fail("unknown value kind \"" + kind + "\" (string, int32 or hex)");
}

// Names play no part in the duplicate test: two resources may share a name, but not both type and
// id. A pair counts as used only once AddItem has succeeded.
bool ResourceDescription::Add(type_code type, int32 id, const char* name, const void* data,
	size_t size)
{
	for (const auto& used : fUsed) {
		if (used.first == type && used.second == id)
			return Fail("a resource of that type with id " + std::to_string(id) + " exists already");
	}
	status_t status = BResources::AddItem(&fResources, type, id, name, data, size);
	if (status != B_OK)
		return Fail(std::string("cannot add the resource: ") + status_text(status));
	fUsed.push_back({type, id});
	return true;
}

// Runs after the last line, so a clash with a resource line that already took B_MESSAGE_TYPE with
// id 1 is reported under the last line number set.
bool ResourceDescription::Finish()
{
	if (!fWantsFileTypes)
		return true;
	// An application always says what it supports, if only that it
	// supports nothing: an empty message.
	BMessage fileTypes;
	for (const std::string& type : fSupportedTypes)
		fileTypes.AddString("types", type.c_str());
	std::vector<char> flat((size_t)fileTypes.FlattenedSize());
	fileTypes.Flatten(flat.data(), (ssize_t)flat.size());
	return Add(B_MESSAGE_TYPE, 1, "BEOS:FILE_TYPES", flat.data(), flat.size());
}
