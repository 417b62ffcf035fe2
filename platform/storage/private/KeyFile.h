// KeyFile: a reader of the desktop's key files (desktop entries, association
// lists, icon theme indexes): UTF-8 lines of [Group] headers, Key=Value and
// Key[locale]=Value pairs, '#' comments and blank lines.
//
// It keeps only the groups it is asked for, as the raw text of each value;
// values are unescaped when read, so a malformed value costs only its own
// key. A line that is none of these (or not UTF-8, or holding a NUL) is
// skipped and described in Problems(); nothing in a file's content makes the
// reader fail. A repeated group continues the first one and a repeated key
// replaces the earlier value, as the desktop's own tools read them; both are
// reported. Leading blanks of a line and blanks around '=' are ignored; the
// value keeps everything else (a leading blank is written "\s").
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "SupportDefs.h"

class MessagesLocale;

class KeyFile {
public:
	struct Problem {
		int32 line;
		std::string text;
	};

	// What a key is made of: the letters, digits and '-' of the desktop
	// entry format, with a [locale]; or, in association files, a type name
	// ("x-scheme-handler/http").
	enum class KeySyntax {
		kEntryKeys,
		kTypeNames,
	};

	explicit KeyFile(KeySyntax syntax = KeySyntax::kEntryKeys);

	// Files larger than this are refused: no key file of the desktop comes
	// near it.
	static const size_t kMaximumSize = 4 * 1024 * 1024;

	// Parses text, keeping the named groups (every group when empty).
	void SetTo(std::string_view text, const std::vector<std::string>& groups = {});
	// Reads a regular file and parses it; on failure the reader is empty.
	// B_BAD_DATA for a file over kMaximumSize, B_BAD_TYPE for one that is not
	// a regular file (a pipe is never opened for reading), else the status
	// of the failing call.
	status_t Load(const std::string& path, const std::vector<std::string>& groups = {});

	bool HasGroup(const std::string& group) const;
	// The keys of a group in byte order, each once, locale suffixes
	// included ("Name", "Name[de]").
	std::vector<std::string> Keys(const std::string& group) const;
	// The raw text of a key; locale "" for the plain key. nullptr when the
	// group or the key is absent.
	const std::string* RawValue(const std::string& group, const std::string& key,
		const std::string& locale = "") const;

	// Each getter gives B_NAME_NOT_FOUND when the key is absent and
	// B_BAD_DATA when its value is malformed; the output is then unchanged.
	status_t GetString(const std::string& group, const std::string& key,
		std::string* value) const;
	// The value for the locale's first candidate that the group has and
	// that reads, else the plain key.
	status_t GetLocaleString(const std::string& group, const std::string& key,
		const MessagesLocale& locale, std::string* value) const;
	status_t GetStringList(const std::string& group, const std::string& key,
		std::vector<std::string>* values) const;
	status_t GetBoolean(const std::string& group, const std::string& key, bool* value) const;

	const std::vector<Problem>& Problems() const { return fProblems; }

	// The string escapes \s \n \t \r \\ undone; any other backslash is
	// malformed (B_BAD_DATA).
	static status_t Unescape(std::string_view raw, std::string* value);
	// The raw text that Unescape reads back as value: a backslash, line
	// break, tab and carriage return escaped, and a leading blank, which
	// readers would take for the blank around '='.
	static std::string Escape(std::string_view value);
	// A list separated by ';' (a trailing one is usual), "\;" a literal
	// semicolon, each item unescaped as a string; empty items are dropped.
	static status_t SplitList(std::string_view raw, std::vector<std::string>* values);
	// "true" or "false"; "1" and "0", which older entries write, too.
	static status_t ParseBoolean(std::string_view raw, bool* value);

private:
	typedef std::map<std::string, std::string> Group;

	void ParseLine(std::string_view line, int32 number, const std::vector<std::string>& groups,
		Group** current, bool* inGroup);
	void AddProblem(int32 line, const std::string& text);

	KeySyntax fSyntax;
	std::map<std::string, Group> fGroups;
	std::vector<Problem> fProblems;
};
