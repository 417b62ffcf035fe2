// DesktopExec: a desktop entry's Exec value (already unescaped as a string)
// turned into an argument vector for the URLs being opened; nothing ever
// goes through a shell.
//
// Quoting is undone first: an argument, or any part of one, may be enclosed
// in double quotes, inside which \" \` \$ and \\ stand for the character
// and any other backslash is malformed. Outside quotes, blanks separate the
// arguments and the reserved characters ' \ > < ~ | & ; $ * ? # ( ) ` make
// the value invalid, since a shell would have read them otherwise. Then the
// field codes: %u/%U the URL(s), %f/%F local files, %i, %c, %k and %% as the
// entry format says, the deprecated %d %D %n %N %v %m dropped, any other
// code invalid. A field code inside quotes is invalid (only %% is allowed
// there), so a URL is never spliced into a quoted command such as
// sh -c "...". %u, %f, %c and %k may sit inside a longer argument
// ("--url=%u"); %U, %F and %i stand for several arguments and must stand
// alone. At most one of %u %U %f %F.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

class DesktopExec {
public:
	enum class Takes {
		kNothing,	// no URL or file code: a URL given to it would be lost
		kFiles,	// %f or %F: file: URLs only, as local paths
		kURLs,	// %u or %U: any URL
	};

	// What %i, %c and %k stand for.
	struct Context {
		std::string icon;
		std::string name;
		std::string entryPath;
	};

	DesktopExec();

	// Parses an Exec value; B_BAD_VALUE with Error() set when it is invalid.
	status_t SetTo(const std::string& exec);
	status_t InitCheck() const { return fStatus; }
	const std::string& Error() const { return fError; }

	// The program as written (a path or a name to look up in $PATH).
	const std::string& Program() const { return fProgram; }
	Takes TakesWhat() const { return fTakes; }
	// True for %U and %F: one launch takes every URL.
	bool TakesSeveral() const { return fTakesSeveral; }

	// The argument vector, the program first, for opening urls. B_BAD_VALUE
	// for more than one URL where the value takes one, or a URL that is not
	// a local file: URL where it takes files; B_NO_INIT before a valid SetTo.
	status_t Arguments(const std::vector<std::string>& urls, const Context& context,
		std::vector<std::string>* arguments) const;

	// The executable file a program names: a path must be absolute, a name
	// is looked up in each absolute folder of $PATH. "" when none is a
	// regular file that may be executed.
	static std::string FindProgram(const std::string& program);
	// The program as an Exec value writes it (before the key file's string
	// escaping): as it is when it holds nothing that a reader would take
	// for a separator, a quote, a reserved character or a field code;
	// else in double quotes, with " ` $ \ escaped by a backslash. A '%'
	// is written "%%" either way.
	static std::string QuoteProgram(const std::string& program);
	// The local path of a file: URL (no host or "localhost"), percent-
	// decoded, without query or fragment. B_BAD_VALUE for any other URL.
	static status_t LocalPath(const std::string& url, std::string* path);

private:
	// A piece of an argument: literal text, or a field code to expand.
	struct Piece {
		char code;
		std::string text;
	};
	typedef std::vector<Piece> Word;

	status_t Fail(const std::string& error);
	status_t ReadWord(const std::string& exec, size_t* position, Word* word, bool* hasText);
	status_t CheckWord(const Word& word);
	void ExpandWord(const Word& word, const std::vector<std::string>& values,
		const Context& context, std::vector<std::string>* arguments) const;

	status_t fStatus;
	std::string fError;
	std::vector<Word> fWords;
	std::string fProgram;
	Takes fTakes;
	bool fTakesSeveral;
};
