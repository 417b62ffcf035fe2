// DesktopExec: see private/DesktopExec.h.
#include "DesktopExec.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "PercentEncoding.h"

namespace {

// Turns the command line of a desktop entry into a program and an argument vector, with no shell.
// SetTo splits the text once: ReadWord undoes the quotes and makes each argument a Word of pieces,
// a piece being literal text (code 0) or one field code, and CheckWord refuses list codes inside
// longer arguments. Arguments later expands the stored words through ExpandWord, and answers
// B_NO_INIT unless the last SetTo succeeded. QuoteProgram goes the other way for a single program
// name, FindProgram looks a program up on disk, and LocalPath turns a file: URL into a path.
bool IsSeparator(char c)
{
	return c == ' ' || c == '\t' || c == '\n';
}

// strchr finds the terminating NUL too: every set below leaves it out.
bool IsIn(const char* set, char c)
{
	return c != '\0' && strchr(set, c) != nullptr;
}

// The double quote and % are left out because ReadWord gives them a meaning of their own;
// QuoteProgram therefore tests for the quote separately.
bool IsReserved(char c)
{
	return IsIn("'\\><~|&;$*?#()`", c);
}

// ReadWord accepts these and drops them, so an argument that is only %d adds nothing to the
// command.
bool IsDeprecatedCode(char c)
{
	return IsIn("dDnNvm", c);
}

bool IsFieldCode(char c)
{
	return IsIn("uUfFick", c);
}

// Codes that stand for any number of arguments.
bool IsListCode(char c)
{
	return c == 'U' || c == 'F' || c == 'i';
}

// A folder can pass access with X_OK as well, hence the test for a regular file.
bool IsExecutableFile(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
		&& access(path.c_str(), X_OK) == 0;
}

std::string SearchPath()
{
	const char* path = getenv("PATH");
	if (path != nullptr)
		return path;
	// The length counts the terminating NUL, which the resize below cuts off again.
	size_t length = confstr(_CS_PATH, nullptr, 0);
	std::string fallback(length, '\0');
	if (length == 0 || confstr(_CS_PATH, fallback.data(), length) == 0)
		return "/usr/bin:/bin";
	fallback.resize(length - 1);
	return fallback;
}

}	// namespace

DesktopExec::DesktopExec()
	: fStatus(B_NO_INIT), fTakes(Takes::kNothing), fTakesSeveral(false)
{
}

status_t DesktopExec::Fail(const std::string& error)
{
	fWords.clear();
	fProgram.clear();
	fTakes = Takes::kNothing;
	fTakesSeveral = false;
	fError = error;
	return fStatus = B_BAD_VALUE;
}

status_t DesktopExec::SetTo(const std::string& exec)
{
	// Begins as a failure without a text, so that an early return leaves nothing of an earlier
	// SetTo behind.
	Fail("");
	size_t position = 0;
	int urlCodes = 0;
	while (true) {
		while (position < exec.size() && IsSeparator(exec[position]))
			position++;
		if (position == exec.size())
			break;
		Word word;
		bool hasText = false;
		if (ReadWord(exec, &position, &word, &hasText) != B_OK || CheckWord(word) != B_OK)
			return fStatus;
		for (const Piece& piece : word) {
			if (!IsIn("uUfF", piece.code))
				continue;
			urlCodes++;
			fTakes = piece.code == 'u' || piece.code == 'U' ? Takes::kURLs : Takes::kFiles;
			fTakesSeveral = piece.code == 'U' || piece.code == 'F';
		}
		// A word is empty when it held only deprecated codes; "" is kept, since its quotes left a
		// text piece.
		if (!word.empty())
			fWords.push_back(std::move(word));
	}
	if (fWords.empty())
		return Fail("names no program");
	for (const Piece& piece : fWords[0]) {
		if (piece.code != 0)
			return Fail("the program is a field code");
		fProgram += piece.text;
	}
	if (fProgram.empty())
		return Fail("the program is an empty text");
	if (urlCodes > 1)
		return Fail("more than one of %u, %U, %f and %F");
	return fStatus = B_OK;
}

// Writes a name that SetTo reads back as one argument: /opt/my app gets quotes, 100% becomes 100%%
// without them, and an empty name becomes "".
std::string DesktopExec::QuoteProgram(const std::string& program)
{
	bool plain = !program.empty();
	for (char c : program)
		plain = plain && !IsSeparator(c) && !IsReserved(c) && c != '"' && c != '\r';
	std::string quoted = plain ? "" : "\"";
	for (char c : program) {
		if (c == '%')
			quoted += "%%";
		else if (!plain && IsIn("\"`$\\", c))
			quoted += std::string("\\") + c;
		else
			quoted += c;
	}
	return plain ? quoted : quoted + "\"";
}

// Reads one argument from position, undoing its quotes. A quoted part
// always leaves a text piece, so that "" is an argument of its own.
status_t DesktopExec::ReadWord(const std::string& exec, size_t* position, Word* word,
	bool* hasText)
{
	// Adds to the last text piece, or opens one after a field code: a%fb becomes text a, code f,
	// text b. With any false it only makes sure that a text piece exists.
	auto addText = [word, hasText](char c, bool any) {
		if (word->empty() || word->back().code != 0)
			word->push_back({0, ""});
		if (any)
			word->back().text += c;
		*hasText = true;
	};
	size_t i = *position;
	for (; i < exec.size() && !IsSeparator(exec[i]); i++) {
		char c = exec[i];
		if (c == '"') {
			addText(0, false);
			for (i++; i < exec.size() && exec[i] != '"'; i++) {
				char quoted = exec[i];
				// 0 at the end of the text, which IsIn refuses, so a trailing backslash is an
				// error as well.
				char next = i + 1 < exec.size() ? exec[i + 1] : 0;
				if (quoted == '\\' && !IsIn("\"`$\\", next))
					return Fail("a backslash inside quotes that escapes none of \" ` $ \\");
				if (quoted == '%' && next != '%')
					return Fail("a field code inside quotes");
				// Steps onto the escaped character, so that \$ adds one $ and %% one %.
				if (quoted == '\\' || quoted == '%')
					i++;
				addText(exec[i], true);
			}
			if (i == exec.size())
				return Fail("a quote that is not closed");
			continue;
		}
		if (IsReserved(c))
			return Fail(std::string("the reserved character ") + c + " outside quotes");
		if (c != '%') {
			addText(c, true);
			continue;
		}
		char code = i + 1 < exec.size() ? exec[i + 1] : 0;
		i++;
		if (code == '%')
			addText('%', true);
		else if (IsFieldCode(code))
			word->push_back({code, ""});
		else if (!IsDeprecatedCode(code))
			return Fail(code == 0 || IsSeparator(code) ? std::string("a lone %")
				: std::string("the unknown field code %") + code);
	}
	*position = i;
	return B_OK;
}

// A list code adds arguments of its own and cannot be joined to text: --files=%U is refused,
// --file=%u is not.
status_t DesktopExec::CheckWord(const Word& word)
{
	for (const Piece& piece : word) {
		if (IsListCode(piece.code) && word.size() > 1)
			return Fail(std::string("%") + piece.code + " inside a longer argument");
	}
	return B_OK;
}

status_t DesktopExec::Arguments(const std::vector<std::string>& urls, const Context& context,
	std::vector<std::string>* arguments) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (urls.size() > 1 && !fTakesSeveral)
		return B_BAD_VALUE;
	// What %u, %U, %f or %F stand for: the URLs, or their local paths.
	std::vector<std::string> values = urls;
	if (fTakes == Takes::kFiles) {
		for (std::string& value : values) {
			// LocalPath writes its result last, so the same string can be both input and output.
			// One URL without a local path fails the whole call, and *arguments stays as it was.
			if (LocalPath(value, &value) != B_OK)
				return B_BAD_VALUE;
		}
	}
	std::vector<std::string> result;
	for (const Word& word : fWords)
		ExpandWord(word, values, context, &result);
	*arguments = std::move(result);
	return B_OK;
}

// The flag tells no argument from an empty one: without a URL, %u adds nothing but --url=%u still
// adds --url=, and %c with an empty name adds an empty argument.
void DesktopExec::ExpandWord(const Word& word, const std::vector<std::string>& values,
	const Context& context, std::vector<std::string>* arguments) const
{
	std::string argument;
	bool exists = false;
	for (const Piece& piece : word) {
		switch (piece.code) {
			case 0:
				argument += piece.text;
				exists = true;
				break;
			case 'u':
			case 'f':
				if (!values.empty()) {
					argument += values[0];
					exists = true;
				}
				break;
			case 'U':
			case 'F':
				arguments->insert(arguments->end(), values.begin(), values.end());
				break;
			case 'i':
				if (!context.icon.empty())
					arguments->insert(arguments->end(), {"--icon", context.icon});
				break;
			case 'c':
				argument += context.name;
				exists = true;
				break;
			case 'k':
				argument += context.entryPath;
				exists = true;
				break;
		}
	}
	if (exists)
		arguments->push_back(argument);
}

std::string DesktopExec::FindProgram(const std::string& program)
{
	if (program.empty())
		return "";
	// A name with a slash is not searched for: it must be absolute, as bin/tool would depend on
	// the current folder.
	if (program.find('/') != std::string::npos)
		return program[0] == '/' && IsExecutableFile(program) ? program : "";
	std::string path = SearchPath();
	size_t start = 0;
	// Empty and relative folders are passed over: /usr/bin::bin:/bin tries /usr/bin and /bin only.
	// After the last folder start is size + 1, which ends the loop.
	while (start <= path.size()) {
		size_t end = path.find(':', start);
		if (end == std::string::npos)
			end = path.size();
		std::string folder = path.substr(start, end - start);
		start = end + 1;
		if (folder.empty() || folder[0] != '/')
			continue;
		std::string candidate = folder + "/" + program;
		if (IsExecutableFile(candidate))
			return candidate;
	}
	return "";
}

status_t DesktopExec::LocalPath(const std::string& url, std::string* path)
{
	if (strncasecmp(url.c_str(), "file:", 5) != 0)
		return B_BAD_VALUE;
	std::string rest = url.substr(5);
	// Cut before decoding, so that an escaped ? or # (%3F, %23) stays part of the file name.
	rest = rest.substr(0, rest.find_first_of("?#"));
	if (rest.compare(0, 2, "//") == 0) {
		size_t slash = rest.find('/', 2);
		std::string host = rest.substr(2, slash == std::string::npos ? slash : slash - 2);
		if (slash == std::string::npos || (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0))
			return B_BAD_VALUE;
		rest = rest.substr(slash);
	}
	if (rest.empty() || rest[0] != '/')
		return B_BAD_VALUE;
	std::string decoded;
	// A decoded NUL would end the path early wherever it is used as a C string.
	if (PercentEncoding::Decode(rest, &decoded) != B_OK || decoded.find('\0') != std::string::npos)
		return B_BAD_VALUE;
	*path = std::move(decoded);
	return B_OK;
}
