// UserAssociations: which files a choice goes into, the edit of each, and
// putting back the ones already written when a later one fails.
#include "UserAssociations.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "AssociationFileEditor.h"
#include "AtomicFileWriter.h"
#include "PathText.h"
#include "StandardFolders.h"
#include "StorageCalls.h"

namespace {

const char* const kPlainFileName = "mimeapps.list";
const char* const kSchemePrefix = "x-scheme-handler/";
const char* const kDesktopSuffix = ".desktop";

bool IsScheme(const std::string& scheme)
{
	if (scheme.empty() || !isalpha((unsigned char)scheme[0]))
		return false;
	return std::all_of(scheme.begin(), scheme.end(), [](unsigned char character) {
		return isalnum(character) || character == '+' || character == '-' || character == '.';
	});
}

bool IsDesktopID(const std::string& id)
{
	size_t suffixLength = strlen(kDesktopSuffix);
	if (id.size() <= suffixLength
		|| id.compare(id.size() - suffixLength, suffixLength, kDesktopSuffix) != 0
		|| id.find_first_of("/;\\") != std::string::npos)
		return false;
	// The editor refuses control characters and leading blanks.
	AssociationFileEditor probe("");
	return probe.Set(UserAssociations::kGroup, "probe", id) == B_OK;
}

std::string Lowered(const std::string& text)
{
	std::string lowered = text;
	for (char& character : lowered)
		character = (char)tolower((unsigned char)character);
	return lowered;
}

// One file of a choice and the edit that it gets.
struct FileEdit {
	std::string path;
	AtomicFileWriter::Edit edit;
};

// A file as it was before a choice was written into it, and as written.
struct Written {
	std::string path;
	std::optional<std::string> before;
	std::optional<std::string> after;
};

// Puts each file back as it was, the last written first. A file that has
// changed since it was written is another program's now and is left; a
// put-back that fails leaves the file with the choice, and the caller
// learns of the failure that started it all.
void PutBack(const std::vector<Written>& written)
{
	for (auto file = written.rbegin(); file != written.rend(); file++) {
		AtomicFileWriter::Update(file->path, [&](const std::optional<std::string>& current) {
			return current == file->after ? file->before : current;
		});
	}
}

status_t WriteAll(const std::vector<FileEdit>& edits)
{
	std::vector<Written> written;
	for (const FileEdit& file : edits) {
		Written change{file.path, std::nullopt, std::nullopt};
		status_t status = AtomicFileWriter::Update(file.path,
			[&](const std::optional<std::string>& current) {
				change.before = current;
				change.after = file.edit(current);
				return change.after;
			});
		if (status != B_OK) {
			PutBack(written);
			return status;
		}
		if (change.before != change.after)
			written.push_back(change);
	}
	return B_OK;
}

// The edits of a choice: the plain file, then each desktop's file.
std::vector<FileEdit> Edits(const std::string& folder, const AtomicFileWriter::Edit& plain,
	const AtomicFileWriter::Edit& desktop)
{
	std::vector<FileEdit> edits{{PathText::Join(folder, kPlainFileName), plain}};
	for (const std::string& name : UserAssociations::DesktopFileNames())
		edits.push_back(FileEdit{PathText::Join(folder, name), desktop});
	return edits;
}

status_t SettingsFolder(std::string* folder)
{
	status_t status = StandardFolders::Locate(StandardFolder::kSettings, folder);
	if (status == B_OK)
		*folder = PathText::Clean(*folder, false);
	return status;
}

}	// namespace

const char* const UserAssociations::kGroup = "Default Applications";

std::string UserAssociations::SchemeKey(const std::string& scheme)
{
	return kSchemePrefix + Lowered(scheme);
}

std::vector<std::string> UserAssociations::DesktopFileNames()
{
	std::vector<std::string> names;
	const char* desktops = getenv("XDG_CURRENT_DESKTOP");
	std::string list = desktops != nullptr ? desktops : "";
	for (size_t start = 0; start < list.size();) {
		size_t end = std::min(list.find(':', start), list.size());
		std::string desktop = Lowered(list.substr(start, end - start));
		start = end + 1;
		if (desktop.empty() || desktop.find('/') != std::string::npos)
			continue;
		std::string name = desktop + "-" + kPlainFileName;
		if (std::find(names.begin(), names.end(), name) == names.end())
			names.push_back(name);
	}
	return names;
}

status_t UserAssociations::SetChoice(const std::string& scheme, const std::string& desktopID)
{
	if (!IsScheme(scheme) || !IsDesktopID(desktopID))
		return B_BAD_VALUE;
	std::string folder;
	status_t status = SettingsFolder(&folder);
	if (status == B_OK)
		status = StandardFolders::Make(folder, storage_calls().mkdir);
	if (status != B_OK)
		return status;

	std::string key = SchemeKey(scheme);
	AtomicFileWriter::Edit plain = [key, desktopID](const std::optional<std::string>& current) {
		AssociationFileEditor editor(current.value_or(""));
		if (editor.Set(kGroup, key, desktopID) != B_OK)
			return current;
		return std::optional<std::string>(editor.Text());
	};
	AtomicFileWriter::Edit desktop = [plain, key](const std::optional<std::string>& current) {
		if (!current || !AssociationFileEditor(*current).Holds(kGroup, key))
			return current;
		return plain(current);
	};
	return WriteAll(Edits(folder, plain, desktop));
}

status_t UserAssociations::RemoveChoice(const std::string& scheme)
{
	if (!IsScheme(scheme))
		return B_BAD_VALUE;
	std::string folder;
	status_t status = SettingsFolder(&folder);
	if (status != B_OK)
		return status;

	std::string key = SchemeKey(scheme);
	AtomicFileWriter::Edit remove = [key](const std::optional<std::string>& current) {
		if (!current)
			return current;
		AssociationFileEditor editor(*current);
		editor.Remove(kGroup, key);
		return std::optional<std::string>(editor.Text());
	};
	return WriteAll(Edits(folder, remove, remove));
}
