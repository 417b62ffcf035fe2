// DesktopEntry: see private/DesktopEntry.h.
#include "DesktopEntry.h"

#include <algorithm>
#include <cstring>

#include "KeyFile.h"
#include "Mime.h"
#include "MessagesLocale.h"
#include "PlatformAppEntry.h"
#include "String.h"

namespace {

// Turns the text of one desktop entry into its fields, a verdict on whether it can open URLs, and
// the schemes it is offered for. Load and SetTo both reset the object and hand the parsed file to
// Read, which fills the fields and then calls Judge. A fault that rules the entry out ends up in
// fReason, while lesser ones collect in fNotes and leave it usable. The scheme queries build on
// that verdict, so they make sense only after one of the two loaders has run.
const char kGroup[] = "Desktop Entry";
const char kSchemeTypePrefix[] = "x-scheme-handler/";

std::string Lowered(const std::string& text)
{
	BString lowered(text.c_str());
	return lowered.ToLower().String();
}

}	// namespace

void DesktopEntry::Clear(const std::string& path, const std::string& id)
{
	*this = DesktopEntry();
	// Set after the assignment above, which empties every field. For the same reason path and id
	// must not refer to this entry's own strings.
	fPath = path;
	fID = id;
}

void DesktopEntry::Load(const std::string& path, const std::string& id,
	const MessagesLocale& locale)
{
	Clear(path, id);
	KeyFile file;
	status_t status = file.Load(path, {kGroup});
	if (status != B_OK) {
		// The path and ID are already set, so an entry that cannot be read can still be reported
		// by them.
		fReason = std::string("cannot be read: ") + status_text(status);
		return;
	}
	Read(file, locale);
}

// The path is only recorded here; the content comes from text.
void DesktopEntry::SetTo(const std::string& text, const std::string& path,
	const std::string& id, const MessagesLocale& locale)
{
	Clear(path, id);
	KeyFile file;
	file.SetTo(text, {kGroup});
	Read(file, locale);
}

void DesktopEntry::Read(const KeyFile& file, const MessagesLocale& locale)
{
	for (const KeyFile::Problem& problem : file.Problems())
		fNotes.push_back("line " + std::to_string(problem.line) + ": " + problem.text);
	fHidden = ReadBoolean(file, "Hidden");
	fTerminal = ReadBoolean(file, "Terminal");
	fNoDisplay = ReadBoolean(file, "NoDisplay");
	fDBusActivatable = ReadBoolean(file, "DBusActivatable");
	if (file.GetLocaleString(kGroup, "Name", locale, &fName) != B_OK)
		fName.clear();
	ReadString(file, "Icon", &fIcon);
	ReadString(file, "Path", &fWorkingFolder);
	ReadList(file, "OnlyShowIn", &fOnlyShowIn);
	ReadList(file, "NotShowIn", &fNotShowIn);
	ReadString(file, PlatformAppEntry::kSignatureKey, &fPlatformSignature);
	// Has to come before Judge, which goes through the declared schemes for its notes.
	ReadSchemes(file);
	fReason = Judge(file);
}

// The first reason that the entry cannot open URLs, or "".
std::string DesktopEntry::Judge(const KeyFile& file)
{
	// The checks stop at the first hit, so their order decides which reason is shown when several
	// apply.
	if (!file.HasGroup(kGroup))
		return "has no [Desktop Entry] group";
	std::string type;
	if (file.GetString(kGroup, "Type", &type) != B_OK)
		return "has no Type";
	if (type != "Application")
		return "is of Type " + type + ", not Application";
	if (fHidden)
		return "is Hidden";
	if (fName.empty())
		return "has no Name";
	std::string tryExec;
	status_t status = file.GetString(kGroup, "TryExec", &tryExec);
	// TryExec is optional: only a bad escape or a program that is not found counts against the
	// entry, and without the key the checks go on.
	if (status == B_BAD_DATA)
		return "its TryExec holds an unknown escape";
	if (status == B_OK && DesktopExec::FindProgram(tryExec).empty())
		return "its TryExec program " + tryExec + " is not found";
	std::string exec;
	status = file.GetString(kGroup, "Exec", &exec);
	if (status != B_OK)
		return status == B_BAD_DATA ? "its Exec holds an unknown escape" : "has no Exec";
	// Program and TakesWhat below depend on this having parsed the command.
	if (fExec.SetTo(exec) != B_OK)
		return "its Exec is invalid: " + fExec.Error();
	fProgramPath = DesktopExec::FindProgram(fExec.Program());
	if (fProgramPath.empty())
		return "its program " + fExec.Program() + " is not found";
	if (fExec.TakesWhat() == DesktopExec::Takes::kNothing)
		return "its Exec takes no URL or file (%u, %U, %f or %F)";
	// Such an entry stays usable, but TakesScheme limits it to file. If it declares http and file,
	// http gets a note and Schemes returns just file.
	if (fExec.TakesWhat() == DesktopExec::Takes::kFiles) {
		for (const std::string& scheme : fDeclaredSchemes) {
			if (scheme != "file")
				fNotes.push_back("takes only local files (%f or %F): not offered for " + scheme);
		}
	}
	return "";
}

void DesktopEntry::ReadSchemes(const KeyFile& file)
{
	std::vector<std::string> types;
	ReadList(file, "MimeType", &types);
	const size_t prefixLength = strlen(kSchemeTypePrefix);
	for (const std::string& type : types) {
		// Lower-cased before the comparison, so x-scheme-handler/HTTP and x-scheme-handler/http
		// give a single "http". Other MIME types are passed over without a note.
		std::string lowered = Lowered(type);
		if (lowered.compare(0, prefixLength, kSchemeTypePrefix) != 0)
			continue;
		std::string scheme = lowered.substr(prefixLength);
		if (!IsValidScheme(scheme)) {
			fNotes.push_back("MimeType " + type + " names no valid scheme: skipped");
			continue;
		}
		if (std::find(fDeclaredSchemes.begin(), fDeclaredSchemes.end(), scheme)
				== fDeclaredSchemes.end())
			fDeclaredSchemes.push_back(scheme);
	}
}

bool DesktopEntry::ReadBoolean(const KeyFile& file, const char* key)
{
	// The starting value is what a key that sets nothing reads as; a note is made only for
	// B_BAD_DATA.
	bool value = false;
	if (file.GetBoolean(kGroup, key, &value) == B_BAD_DATA)
		fNotes.push_back(std::string(key) + " is neither true nor false: read as false");
	return value;
}

void DesktopEntry::ReadString(const KeyFile& file, const char* key, std::string* value)
{
	// Other failures, such as a key that is not there, pass without a note.
	if (file.GetString(kGroup, key, value) == B_BAD_DATA)
		fNotes.push_back(std::string(key) + " holds an unknown escape: read as unset");
}

void DesktopEntry::ReadList(const KeyFile& file, const char* key, std::vector<std::string>* values)
{
	if (file.GetStringList(kGroup, key, values) == B_BAD_DATA)
		fNotes.push_back(std::string(key) + " holds an unknown escape: read as unset");
}

// Keeps the order of declaration. An unusable entry yields an empty list, because TakesScheme
// refuses everything for it.
std::vector<std::string> DesktopEntry::Schemes() const
{
	std::vector<std::string> schemes;
	for (const std::string& scheme : fDeclaredSchemes) {
		if (HandlesScheme(scheme))
			schemes.push_back(scheme);
	}
	return schemes;
}

bool DesktopEntry::HandlesScheme(const std::string& scheme) const
{
	return std::find(fDeclaredSchemes.begin(), fDeclaredSchemes.end(), scheme)
		!= fDeclaredSchemes.end() && TakesScheme(scheme);
}

// Asks only what the command can open, not what the entry declares, so that association files can
// add a scheme to it. A command that takes just files can open no URL but a local one.
bool DesktopEntry::TakesScheme(const std::string& scheme) const
{
	if (!IsUsable())
		return false;
	return fExec.TakesWhat() == DesktopExec::Takes::kURLs || scheme == "file";
}

bool DesktopEntry::IsValidScheme(const std::string& scheme)
{
	// The whole type name, prefix included, has to stay shorter than B_MIME_TYPE_LENGTH. The test
	// for empty also guards scheme[0] below.
	if (scheme.empty() || scheme.size() + strlen(B_URL_MIME_PREFIX) >= (size_t)B_MIME_TYPE_LENGTH)
		return false;
	// Plain ranges, unlike isalpha, do not depend on the locale and refuse bytes outside ASCII.
	// "svn+ssh" is valid; "3com" and "my_app" are not.
	auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
	if (!isLetter(scheme[0]))
		return false;
	return std::all_of(scheme.begin(), scheme.end(), [&isLetter](char c) {
		return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
	});
}
