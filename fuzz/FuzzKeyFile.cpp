// Fuzzes the readers of the desktop's files: arbitrary bytes as a key file
// must parse without a crash, reporting lines in order, and every value it
// keeps is UTF-8 text whose escapes and lists either read or fail; the same
// bytes as a desktop entry get a verdict with a reason when unusable, and
// as an Exec value they parse or fail with a reason, a parsed one giving
// the program first. As a desktop ID, a signature made of them reads back
// exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <DesktopEntry.h>
#include <DesktopExec.h>
#include <DesktopSignature.h>
#include <KeyFile.h>
#include <MessagesLocale.h>

namespace {

void Check(bool condition)
{
	if (!condition)
		abort();
}

void CheckKeyFile(const std::string& text)
{
	KeyFile file;
	file.SetTo(text);
	int32 lines = 1;
	for (char c : text)
		lines += c == '\n';
	int32 previous = 0;
	for (const KeyFile::Problem& problem : file.Problems()) {
		Check(problem.line >= previous && problem.line >= 1 && problem.line <= lines);
		Check(!problem.text.empty());
		previous = problem.line;
	}
	for (const std::string& group : {std::string("Desktop Entry"), std::string("G")}) {
		for (const std::string& key : file.Keys(group)) {
			const std::string* raw = file.RawValue(group, key);
			Check(raw != nullptr && raw->find('\0') == std::string::npos);
			std::string value;
			status_t status = KeyFile::Unescape(*raw, &value);
			Check(status == B_OK || status == B_BAD_DATA);
			Check(status != B_OK || value.size() <= raw->size());
			std::vector<std::string> items;
			status = KeyFile::SplitList(*raw, &items);
			Check(status == B_OK || status == B_BAD_DATA);
			for (const std::string& item : items)
				Check(!item.empty());
		}
	}
}

void CheckEntry(const std::string& text)
{
	DesktopEntry entry;
	entry.SetTo(text, "/fuzz/entry.desktop", "entry.desktop", MessagesLocale("de_DE.UTF-8@euro"));
	Check(entry.IsUsable() == entry.Reason().empty());
	for (const std::string& scheme : entry.Schemes())
		Check(entry.HandlesScheme(scheme) && DesktopEntry::IsValidScheme(scheme));
}

void CheckExec(const std::string& text)
{
	DesktopExec exec;
	if (exec.SetTo(text) != B_OK) {
		Check(!exec.Error().empty() && exec.Program().empty());
		return;
	}
	Check(!exec.Program().empty());
	std::vector<std::string> arguments;
	std::vector<std::string> urls = {"file:///tmp/a%20b"};
	if (exec.TakesSeveral())
		urls.push_back("file:///c");
	Check(exec.Arguments(urls, {"icon", "Name", "/fuzz/entry.desktop"}, &arguments) == B_OK);
	Check(!arguments.empty() && arguments[0] == exec.Program());
}

void CheckSignature(const std::string& text)
{
	std::string signature, id;
	if (DesktopSignature::FromDesktopID(text + ".desktop", &signature) == B_OK) {
		Check(DesktopSignature::ToDesktopID(signature, &id) == B_OK);
		Check(id == text + ".desktop");
	}
	if (DesktopSignature::ToDesktopID(text, &id) == B_OK) {
		Check(DesktopSignature::FromDesktopID(id, &signature) == B_OK);
		Check(DesktopSignature::CollisionKey(signature) == DesktopSignature::CollisionKey(text));
	}
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	CheckKeyFile(text);
	CheckEntry(text);
	CheckExec(text);
	CheckSignature(text);
	return 0;
}
