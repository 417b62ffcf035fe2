// AssociationFileEditor: the file as a list of lines, each kept with its own
// line ending, so that an untouched line comes out as it went in.
#include "AssociationFileEditor.h"

namespace {

// Only space and tab count, so a carriage return that is not part of a line ending is content, and
// a line holding just that is not blank.
bool IsBlank(char character)
{
	return character == ' ' || character == '\t';
}

std::string_view WithoutLeadingBlanks(std::string_view text)
{
	size_t start = 0;
	while (start < text.size() && IsBlank(text[start]))
		start++;
	return text.substr(start);
}

std::string_view WithoutTrailingBlanks(std::string_view text)
{
	size_t end = text.size();
	while (end > 0 && IsBlank(text[end - 1]))
		end--;
	return text.substr(0, end);
}

bool IsBlankLine(std::string_view content)
{
	return WithoutLeadingBlanks(content).empty();
}

bool IsBlankOrComment(std::string_view content)
{
	// The blank test comes first because it guarantees that a character is left to index.
	return IsBlankLine(content) || WithoutLeadingBlanks(content)[0] == '#';
}

// A "[Name]" line, blanks allowed before and after.
bool ParseHeader(std::string_view content, std::string_view* name)
{
	std::string_view text = WithoutLeadingBlanks(content);
	if (text.empty() || text[0] != '[')
		return false;
	// The first closing bracket ends the name and only blanks may follow, so "[A] x" is no header
	// and the group before it continues. Blanks inside the brackets belong to the name.
	size_t close = text.find(']');
	if (close == std::string_view::npos
		|| !WithoutLeadingBlanks(text.substr(close + 1)).empty())
		return false;
	*name = text.substr(1, close - 1);
	return true;
}

// The key of a "Key=Value" line, without the blanks around it.
bool ParsePair(std::string_view content, std::string_view* key)
{
	std::string_view text = WithoutLeadingBlanks(content);
	if (text.empty() || text[0] == '#' || text[0] == '[')
		return false;
	// The first equals sign splits the line: "a = b=c" has the key "a".
	size_t equals = text.find('=');
	if (equals == std::string_view::npos)
		return false;
	*key = WithoutTrailingBlanks(text.substr(0, equals));
	return !key->empty();
}

bool HasControlCharacter(std::string_view text)
{
	for (unsigned char character : text) {
		if (character < 0x20 || character == 0x7f)
			return true;
	}
	return false;
}

// Accepts only names that ParseHeader reads back unchanged; a bracket or line break inside would
// end the header early.
bool IsWritableGroup(std::string_view group)
{
	return !group.empty() && !HasControlCharacter(group)
		&& group.find_first_of("[]") == std::string_view::npos;
}

// Likewise for ParsePair: a key with outer blanks, an equals sign or a leading '#' or '[' would
// not be found again after writing.
bool IsWritableKey(std::string_view key)
{
	return !key.empty() && !HasControlCharacter(key) && key.find('=') == std::string_view::npos
		&& key.front() != '#' && key.front() != '[' && !IsBlank(key.front())
		&& !IsBlank(key.back());
}

bool IsWritableValue(std::string_view value)
{
	return !HasControlCharacter(value) && (value.empty() || !IsBlank(value.front()));
}

}	// namespace

AssociationFileEditor::AssociationFileEditor(std::string_view text)
	: fLineEnding("\n"), fEndsWithoutLineEnding(!text.empty() && text.back() != '\n')
{
	for (size_t start = 0; start < text.size();) {
		size_t newline = text.find('\n', start);
		if (newline == std::string_view::npos) {
			fLines.push_back(Line{std::string(text.substr(start)), ""});
			break;
		}
		// For "a=1\r\n" the newline is at 4 and end becomes 3, so the content is "a=1" and the
		// ending keeps both characters.
		size_t end = newline > start && text[newline - 1] == '\r' ? newline - 1 : newline;
		fLines.push_back(Line{std::string(text.substr(start, end - start)),
			std::string(text.substr(end, newline + 1 - end))});
		start = newline + 1;
	}
	if (!fLines.empty() && fLines.front().ending == "\r\n")
		fLineEnding = "\r\n";
}

bool AssociationFileEditor::Holds(std::string_view group, std::string_view key) const
{
	return !LinesOf(group, key).empty();
}

status_t AssociationFileEditor::Set(std::string_view group, std::string_view key,
	std::string_view value)
{
	// Everything is checked before the first change, so a refused call leaves the lines untouched.
	if (!IsWritableGroup(group) || !IsWritableKey(key) || !IsWritableValue(value))
		return B_BAD_VALUE;
	std::string line = std::string(key) + "=" + std::string(value);
	std::vector<size_t> lines = LinesOf(group, key);
	// Duplicates all receive the value, and each line keeps its own ending.
	for (size_t index : lines)
		fLines[index].content = line;
	if (!lines.empty())
		return B_OK;

	size_t point;
	// The new line's empty ending makes Text supply the file's usual one.
	if (FindInsertionPoint(group, &point))
		fLines.insert(fLines.begin() + point, Line{line, ""});
	else
		AppendGroup(group, line);
	return B_OK;
}

bool AssociationFileEditor::Remove(std::string_view group, std::string_view key)
{
	std::vector<size_t> lines = LinesOf(group, key);
	// Erasing from the back keeps the smaller indexes still to be used valid.
	for (auto index = lines.rbegin(); index != lines.rend(); index++)
		fLines.erase(fLines.begin() + *index);
	return !lines.empty();
}

std::string AssociationFileEditor::Text() const
{
	std::string text;
	for (size_t index = 0; index < fLines.size(); index++) {
		const Line& line = fLines[index];
		text += line.content;
		// The missing final newline belongs to whichever line is now last: adding b=2 to
		// "[G]\na=1" gives "[G]\na=1\nb=2", where a=1 gains an ending.
		if (index + 1 == fLines.size() && fEndsWithoutLineEnding)
			break;
		text += line.ending.empty() ? fLineEnding : line.ending;
	}
	return text;
}

// Sections that repeat the group's name are all searched, and lines before the first header match
// no group. Indexes come out ascending, which Remove relies on.
std::vector<size_t> AssociationFileEditor::LinesOf(std::string_view group,
	std::string_view key) const
{
	std::vector<size_t> found;
	bool inGroup = false;
	for (size_t index = 0; index < fLines.size(); index++) {
		std::string_view content = fLines[index].content;
		std::string_view name;
		std::string_view lineKey;
		if (ParseHeader(content, &name))
			inGroup = name == group;
		else if (inGroup && ParsePair(content, &lineKey) && lineKey == key)
			found.push_back(index);
	}
	return found;
}

// Looks only at the first section of that name. For "[G]", "a=1", "", "[H]" the point moves from 1
// to 2, so the new line lands above the blank separator. It stays unset when false is returned.
bool AssociationFileEditor::FindInsertionPoint(std::string_view group, size_t* point) const
{
	bool inSection = false;
	for (size_t index = 0; index < fLines.size(); index++) {
		std::string_view content = fLines[index].content;
		std::string_view name;
		if (ParseHeader(content, &name)) {
			if (inSection)
				break;
			inSection = name == group;
			if (inSection)
				*point = index + 1;
		} else if (inSection && !IsBlankOrComment(content)) {
			*point = index + 1;
		}
	}
	return inSection;
}

void AssociationFileEditor::AppendGroup(std::string_view group, const std::string& line)
{
	// Separates the new group from earlier content, without doubling an existing blank line or
	// starting an empty file with one.
	if (!fLines.empty() && !IsBlankLine(fLines.back().content))
		fLines.push_back(Line{"", ""});
	fLines.push_back(Line{"[" + std::string(group) + "]", ""});
	fLines.push_back(Line{line, ""});
}
