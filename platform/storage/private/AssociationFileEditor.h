// AssociationFileEditor: edits one key of one group of a key file (the
// desktop's association lists) and keeps every other byte of it.
//
// The text is taken as lines as the desktop's key-file readers take it:
// "[Group]" headers (blanks may follow the ']'), "Key=Value" pairs, '#'
// comments and blank lines; blanks at the start of a line and around '='
// are not part of the key, and a line that is none of these belongs to no
// key. A group named twice continues where it was, so every section with
// the group's name is searched. Keys are compared byte for byte:
// "x-scheme-handler/http[de]" is another key.
//
// Only the lines of the edited key change. A line of the key keeps its
// place and becomes "Key=Value", without blanks: xdg-mime reads a line only
// when it starts with the key and '='. A new line is written alike, with the
// file's line ending (that of its first line, else "\n"); and a file that did
// not end in a line ending still does not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SupportDefs.h"

class AssociationFileEditor {
public:
	// The text of a file; empty text for a file that does not exist yet.
	explicit AssociationFileEditor(std::string_view text);

	// Whether some section of the group holds the key.
	bool Holds(std::string_view group, std::string_view key) const;

	// Makes every line of the key in the group "Key=Value" (the value the
	// raw text as written in the file). Readers disagree on which of several
	// lines of one key counts (xdg-mime takes the first, GLib the last), so
	// all of them are set alike. Without such a line, one is added after
	// the last pair of the group's first section (after its header when it
	// has none); without the group, the group and the line are added at the
	// end, after a blank line unless the text is empty or already ends in
	// one.
	// B_BAD_VALUE, and no change, when a name or the value would not read
	// back the same: an empty name, a line break or other control
	// character, blanks at the ends of the key or at the start of the value,
	// a key that reads as a comment or a header or holds '=', a group name
	// with a bracket.
	status_t Set(std::string_view group, std::string_view key, std::string_view value);

	// Removes every line of the key from every section of the group, each
	// with its line ending; true when there was one. The header stays even
	// when its section is left empty.
	bool Remove(std::string_view group, std::string_view key);

	// The text as edited so far.
	std::string Text() const;

private:
	struct Line {
		std::string content;	// without its line ending
		// "\n", "\r\n", or "" when it has none yet: the file's last line
		// without one, or a line added by an edit (Text gives it the file's).
		std::string ending;
	};

	// The index of each line of the key in the group, in file order.
	std::vector<size_t> LinesOf(std::string_view group, std::string_view key) const;
	// Where a line of the group's first section goes: after its last line
	// that is not blank or a comment, else after its header. False when the
	// file has no such group.
	bool FindInsertionPoint(std::string_view group, size_t* point) const;
	void AppendGroup(std::string_view group, const std::string& line);

	std::vector<Line> fLines;
	std::string fLineEnding;
	bool fEndsWithoutLineEnding;
};
