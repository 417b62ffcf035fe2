// KeyFile: see private/KeyFile.h.
#include "KeyFile.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MessagesLocale.h"

namespace {

// Parses text made of [group] headers and key=value lines, and answers typed lookups on the
// result. Load reads a whole file and hands it to SetTo, which cuts it into lines for ParseLine; a
// malformed line that is examined goes into fProblems with its number, and parsing goes on. Values
// are kept raw, so a bad escape shows only when a Get method asks for that key. Each SetTo or Load
// drops the former groups and problems, and with them the strings that RawValue pointed to.
bool IsBlank(char c)
{
	return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text)
{
	while (!text.empty() && IsBlank(text.front()))
		text.remove_prefix(1);
	while (!text.empty() && IsBlank(text.back()))
		text.remove_suffix(1);
	return text;
}

// Well-formed UTF-8 without NUL: no overlong forms, surrogates or code
// points past U+10FFFF.
bool IsText(std::string_view text)
{
	size_t i = 0;
	while (i < text.size()) {
		unsigned char c = text[i];
		if (c == 0)
			return false;
		if (c < 0x80) {
			i++;
			continue;
		}
		// A continuation byte in first place gets length 0 and is refused. The length is also held
		// against the end of the text here, before the second byte is read.
		size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
		if (length == 0 || c > 0xf4 || c == 0xc0 || c == 0xc1 || i + length > text.size())
			return false;
		unsigned char second = text[i + 1];
		if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second > 0x9f)
			|| (c == 0xf0 && second < 0x90) || (c == 0xf4 && second > 0x8f))
			return false;
		for (size_t k = 1; k < length; k++) {
			if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
				return false;
		}
		i += length;
	}
	return true;
}

bool IsKeyCharacter(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsLocaleCharacter(char c)
{
	return IsKeyCharacter(c) || c == '_' || c == '.' || c == '@';
}

bool IsTypeNameCharacter(char c)
{
	// strchr also finds the terminating NUL of its string, so a NUL has to be ruled out first.
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
		|| (c != '\0' && strchr("!#$%&'*+-.^_`{|}~/", c) != nullptr);
}

// "Name" or "Name[de_DE]" with the locale's encoding dropped; "" when the
// text is no key.
std::string KeyName(std::string_view text, KeyFile::KeySyntax syntax)
{
	if (syntax == KeyFile::KeySyntax::kTypeNames) {
		bool valid = !text.empty() && std::all_of(text.begin(), text.end(), IsTypeNameCharacter);
		return valid ? std::string(text) : std::string();
	}
	size_t bracket = text.find('[');
	// Without a bracket the position is npos, and substr then takes the whole text as the name.
	std::string_view name = text.substr(0, bracket);
	if (name.empty() || !std::all_of(name.begin(), name.end(), IsKeyCharacter))
		return "";
	if (bracket == std::string_view::npos)
		return std::string(name);
	std::string_view locale = text.substr(bracket + 1);
	// At least one character must stand before the closing bracket: "Name[]" is no key.
	if (locale.size() < 2 || locale.back() != ']')
		return "";
	locale.remove_suffix(1);
	if (!std::all_of(locale.begin(), locale.end(), IsLocaleCharacter))
		return "";
	return std::string(name) + "[" + MessagesLocale::WithoutEncoding(std::string(locale)) + "]";
}

bool IsGroupName(std::string_view name)
{
	// The cast keeps the bytes of non-ASCII characters from comparing as negative, and so as
	// control characters, where char is signed.
	return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
		return c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
	});
}

// The character that "\c" stands for, or 0 when it is no escape.
char Escaped(char c)
{
	switch (c) {
		case 's':
			return ' ';
		case 'n':
			return '\n';
		case 't':
			return '\t';
		case 'r':
			return '\r';
		case '\\':
			return '\\';
	}
	return 0;
}

}	// namespace

KeyFile::KeyFile(KeySyntax syntax)
	:
	fSyntax(syntax)
{
}

void KeyFile::SetTo(std::string_view text, const std::vector<std::string>& groups)
{
	fGroups.clear();
	fProblems.clear();
	Group* current = nullptr;
	bool inGroup = false;
	int32 number = 0;
	while (!text.empty()) {
		size_t end = std::min(text.find('\n'), text.size());
		std::string_view line = text.substr(0, end);
		// The last line may lack its newline; end + 1 would then lie past the text, and
		// remove_prefix must not take more than there is.
		text.remove_prefix(std::min(end + 1, text.size()));
		number++;
		if (!line.empty() && line.back() == '\r')
			line.remove_suffix(1);
		ParseLine(line, number, groups, &current, &inGroup);
	}
}

// current and inGroup carry the state from line to line. inGroup false means that no valid header
// is in force, and a key is then a problem. inGroup true with a null current means a group the
// caller did not ask for, whose lines pass silently. Otherwise current is where the keys go.
void KeyFile::ParseLine(std::string_view line, int32 number,
	const std::vector<std::string>& groups, Group** current, bool* inGroup)
{
	while (!line.empty() && IsBlank(line.front()))
		line.remove_prefix(1);
	if (line.empty() || line.front() == '#')
		return;
	bool header = line.front() == '[';
	// Lines of a group that is not kept are not looked at.
	if (!header && *inGroup && *current == nullptr)
		return;
	if (!IsText(line)) {
		AddProblem(number, "not UTF-8 text, or holds a NUL: skipped");
		return;
	}
	if (header) {
		std::string_view closed = TrimBlanks(line);
		std::string_view name = closed.substr(1, closed.size() - 1);
		// A lone "[" fails the first test, as its last character is the opening bracket; "[]"
		// leaves an empty name and fails the second.
		if (closed.back() != ']' || !IsGroupName(name.substr(0, name.size() - 1))) {
			AddProblem(number, "malformed group header: its keys are skipped");
			*current = nullptr;
			*inGroup = false;
			return;
		}
		std::string group(name.substr(0, name.size() - 1));
		*inGroup = true;
		*current = nullptr;
		// An empty list of groups keeps them all.
		if (!groups.empty() && std::find(groups.begin(), groups.end(), group) == groups.end())
			return;
		if (fGroups.count(group) != 0)
			AddProblem(number, "group [" + group + "] repeated: read as one");
		*current = &fGroups[group];
		return;
	}
	size_t equals = line.find('=');
	if (equals == std::string_view::npos) {
		AddProblem(number, "neither a group, a key nor a comment: skipped");
		return;
	}
	std::string key = KeyName(TrimBlanks(line.substr(0, equals)), fSyntax);
	if (key.empty()) {
		AddProblem(number, fSyntax == KeySyntax::kTypeNames ? "malformed type name: skipped"
			: "malformed key name (A-Z, a-z, 0-9 and '-', then [locale]): skipped");
		return;
	}
	if (!*inGroup) {
		AddProblem(number, "key " + key + " outside any group: skipped");
		return;
	}
	std::string_view value = line.substr(equals + 1);
	// Only leading blanks are dropped; trailing ones belong to the value. A value that begins with
	// a space has to be written with \s, as Escape does.
	while (!value.empty() && IsBlank(value.front()))
		value.remove_prefix(1);
	auto [entry, added] = (*current)->insert_or_assign(key, std::string(value));
	if (!added)
		AddProblem(number, "key " + key + " repeated: the last value counts");
}

void KeyFile::AddProblem(int32 line, const std::string& text)
{
	fProblems.push_back({line, text});
}

status_t KeyFile::Load(const std::string& path, const std::vector<std::string>& groups)
{
	// Emptied first, so that a failed load leaves nothing of an earlier file behind.
	SetTo("", {});
	// Without O_NONBLOCK, opening a named pipe would wait for a writer. The type is then checked
	// on the open descriptor, so it is that of the very file being read.
	int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return status_from_errno(errno);
	struct stat info;
	status_t status = B_OK;
	if (fstat(fd, &info) != 0)
		status = status_from_errno(errno);
	else if (S_ISDIR(info.st_mode))
		status = B_IS_A_DIRECTORY;
	else if (!S_ISREG(info.st_mode))
		status = B_BAD_TYPE;
	else if (static_cast<uint64>(info.st_size) > kMaximumSize)
		status = B_BAD_DATA;
	std::string text;
	// The size from fstat is only an early test: the file may grow meanwhile, so the total is
	// checked again with each block. End of file leaves the loop with B_OK, an error through the
	// loop's condition.
	while (status == B_OK) {
		char buffer[16384];
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			status = status_from_errno(errno);
		else if (got == 0)
			break;
		else if (text.size() + got > kMaximumSize)
			status = B_BAD_DATA;
		else
			text.append(buffer, got);
	}
	close(fd);
	if (status == B_OK)
		SetTo(text, groups);
	return status;
}

bool KeyFile::HasGroup(const std::string& group) const
{
	return fGroups.count(group) != 0;
}

// Translations are listed as keys of their own, such as Name[de]. An unknown group and one without
// keys both give an empty list; HasGroup tells them apart.
std::vector<std::string> KeyFile::Keys(const std::string& group) const
{
	std::vector<std::string> keys;
	auto found = fGroups.find(group);
	if (found != fGroups.end()) {
		for (const auto& [key, value] : found->second)
			keys.push_back(key);
	}
	return keys;
}

const std::string* KeyFile::RawValue(const std::string& group, const std::string& key,
	const std::string& locale) const
{
	auto found = fGroups.find(group);
	if (found == fGroups.end())
		return nullptr;
	// Translations are stored under the key with its locale in brackets, the form that KeyName
	// builds, so this must match it.
	auto value = found->second.find(locale.empty() ? key : key + "[" + locale + "]");
	return value == found->second.end() ? nullptr : &value->second;
}

status_t KeyFile::GetString(const std::string& group, const std::string& key,
	std::string* value) const
{
	const std::string* raw = RawValue(group, key);
	if (raw == nullptr)
		return B_NAME_NOT_FOUND;
	return Unescape(*raw, value);
}

status_t KeyFile::GetLocaleString(const std::string& group, const std::string& key,
	const MessagesLocale& locale, std::string* value) const
{
	// A translation with a bad escape is passed over like a missing one, and the next candidate is
	// tried; the key without a locale comes last.
	for (const std::string& candidate : locale.Candidates()) {
		const std::string* raw = RawValue(group, key, candidate);
		if (raw != nullptr && Unescape(*raw, value) == B_OK)
			return B_OK;
	}
	return GetString(group, key, value);
}

status_t KeyFile::GetStringList(const std::string& group, const std::string& key,
	std::vector<std::string>* values) const
{
	const std::string* raw = RawValue(group, key);
	if (raw == nullptr)
		return B_NAME_NOT_FOUND;
	return SplitList(*raw, values);
}

status_t KeyFile::GetBoolean(const std::string& group, const std::string& key, bool* value) const
{
	const std::string* raw = RawValue(group, key);
	if (raw == nullptr)
		return B_NAME_NOT_FOUND;
	return ParseBoolean(*raw, value);
}

status_t KeyFile::Unescape(std::string_view raw, std::string* value)
{
	std::string result;
	for (size_t i = 0; i < raw.size(); i++) {
		if (raw[i] != '\\') {
			result += raw[i];
			continue;
		}
		// A backslash at the very end has nothing after it and is refused like an unknown escape.
		// The result is handed over only at the end, so a failure leaves the caller's value as it
		// was.
		char escaped = i + 1 < raw.size() ? Escaped(raw[i + 1]) : 0;
		if (escaped == 0)
			return B_BAD_DATA;
		result += escaped;
		i++;
	}
	*value = std::move(result);
	return B_OK;
}

std::string KeyFile::Escape(std::string_view value)
{
	std::string raw;
	for (size_t i = 0; i < value.size(); i++) {
		switch (value[i]) {
			case '\\':
				raw += "\\\\";
				break;
			case '\n':
				raw += "\\n";
				break;
			case '\t':
				raw += "\\t";
				break;
			case '\r':
				raw += "\\r";
				break;
			case ' ':
				// Only a space in first place needs the escape, since ParseLine strips leading
				// blanks: two spaces and an a become "\s a".
				raw += i == 0 ? "\\s" : " ";
				break;
			default:
				raw += value[i];
		}
	}
	return raw;
}

status_t KeyFile::SplitList(std::string_view raw, std::vector<std::string>* values)
{
	std::vector<std::string> result;
	std::string item;
	// The index runs one past the last character so that a final item without a semicolon is
	// stored too. Empty items are dropped: "a;;b;" gives a and b.
	for (size_t i = 0; i <= raw.size(); i++) {
		if (i == raw.size() || raw[i] == ';') {
			if (!item.empty())
				result.push_back(std::move(item));
			// The string may just have been moved from, which leaves its content unspecified, so
			// it is cleared before the next item.
			item.clear();
			continue;
		}
		if (raw[i] != '\\') {
			item += raw[i];
			continue;
		}
		char next = i + 1 < raw.size() ? raw[i + 1] : 0;
		// An escaped semicolon is part of the item, "a\;b" being the single item a;b; the other
		// escapes are those of Unescape.
		char escaped = next == ';' ? ';' : Escaped(next);
		if (escaped == 0)
			return B_BAD_DATA;
		item += escaped;
		i++;
	}
	*values = std::move(result);
	return B_OK;
}

status_t KeyFile::ParseBoolean(std::string_view raw, bool* value)
{
	// The comparison is exact, so "True" is B_BAD_DATA, and the caller's value then stays as it
	// was.
	if (raw == "true" || raw == "1") {
		*value = true;
		return B_OK;
	}
	if (raw == "false" || raw == "0") {
		*value = false;
		return B_OK;
	}
	return B_BAD_DATA;
}
