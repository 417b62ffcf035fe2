// DesktopStamp: see private/DesktopStamp.h.
#include "DesktopStamp.h"

#include <algorithm>
#include <time.h>

#include "DesktopAssociations.h"
#include "MessagesLocale.h"
#include "PercentEncoding.h"

namespace {

// Describes the state of the association files and applications folders as text, so that comparing
// two texts shows whether the desktop has changed. The constructor notes the time and stats the
// association files, AddFolders adds the folders, and TextOf writes a line for each. Text marks
// what changed too recently to be relied on, while Current rebuilds a plain text to compare with a
// stored one, taking from that text which subfolders to look at.
const char kHeader[] = "desktop-stamp 1 ";
// Lines: 'f' an association file, 'd' an applications folder, 's' a
// subfolder that was read.
const char kFileLine = 'f';
const char kFolderLine = 'd';
const char kSubfolderLine = 's';

// Paths are written last on their line, with '%', blanks and control
// characters escaped, so that a line break or a blank inside a name can
// neither split a line nor a field.
bool IsPlain(unsigned char c)
{
	// Bytes from 0x80 up stay as they are; % is escaped so that Subfolders can decode the path.
	return c > 0x20 && c != 0x7f && c != '%';
}

}	// namespace

DesktopStamp::DesktopStamp(Scope scope)
	:
	fLocale(MessagesLocale::Current().Name())
{
	// Read before any stat, so that a change made while the stamp is being taken counts as recent
	// too.
	clock_gettime(CLOCK_REALTIME, &fTaken);
	// Every plain file, and the desktop-specific ones of the user's own
	// places, which hold the user's choices (UserChoices); for the choices
	// alone, the user's files of both kinds.
	for (const DesktopAssociations::File& file : DesktopAssociations::Files(true)) {
		if (scope == Scope::kUserChoices ? !file.user : file.desktopSpecific && !file.user)
			continue;
		struct stat info;
		Add(kFileLine, file.path, stat(file.path.c_str(), &info) == 0 ? &info : nullptr);
	}
}

void DesktopStamp::Add(char kind, const std::string& path, const struct stat* info)
{
	Line line{kind, path, info != nullptr, {}};
	if (info != nullptr)
		line.info = *info;
	(kind == kFileLine ? fFiles : fFolders).push_back(line);
}

// Each top folder gets a line even when missing, so that its later creation changes the text.
// Subfolders keep the order of foldersRead, which lets Current reproduce a stored text.
void DesktopStamp::AddFolders(const std::vector<std::string>& folders,
	const std::vector<DesktopEntryIndex::Folder>& foldersRead)
{
	for (const std::string& folder : folders) {
		const struct stat* info = nullptr;
		for (const DesktopEntryIndex::Folder& read : foldersRead) {
			if (read.path == folder) {
				info = &read.info;
				break;
			}
		}
		Add(kFolderLine, folder, info);
	}
	for (const DesktopEntryIndex::Folder& read : foldersRead) {
		bool top = false;
		for (const std::string& folder : folders)
			top = top || read.path == folder;
		if (!top)
			Add(kSubfolderLine, read.path, &read.info);
	}
}

std::string DesktopStamp::Text() const
{
	return TextOf(true);
}

// The two texts differ only where a time was replaced by "unsettled".
bool DesktopStamp::Settled() const
{
	return TextOf(true) == TextOf(false);
}

std::string DesktopStamp::TextOf(bool markUnsettled) const
{
	// In microseconds, like the modification times compared with it below.
	const int64 settled = (int64)fTaken.tv_sec * 1000000 + fTaken.tv_nsec / 1000 - kSettleTime;
	bool anything = false;
	std::string text = kHeader + fLocale + "\n";
	for (const std::vector<Line>* lines : {&fFiles, &fFolders}) {
		for (const Line& line : *lines) {
			text += line.kind;
			const timespec& modified = line.info.st_mtim;
			if (line.exists) {
				anything = true;
				text += " " + std::to_string(line.info.st_dev) + " "
					+ std::to_string(line.info.st_ino) + " ";
				// A file changed again within the clock's granularity could keep its time. The
				// word in place of the time means that a stored text cannot equal the one from
				// Current, which writes the number.
				if (markUnsettled && (int64)modified.tv_sec * 1000000 + modified.tv_nsec / 1000 > settled)
					text += "unsettled";
				else
					text += std::to_string(modified.tv_sec) + "." + std::to_string(modified.tv_nsec);
				text += " " + std::to_string(line.info.st_size);
			} else {
				text += " missing";
			}
			text += " " + PercentEncoding::Encode(line.path, IsPlain) + "\n";
		}
	}
	// Empty when not one of the files and folders exists, rather than a list of missing ones.
	return anything ? text : std::string();
}

std::vector<std::string> DesktopStamp::Subfolders(const std::string& stored)
{
	std::vector<std::string> subfolders;
	size_t start = 0;
	while (start < stored.size()) {
		size_t end = std::min(stored.find('\n', start), stored.size());
		const std::string line = stored.substr(start, end - start);
		start = end + 1;
		// The path is the last field and its blanks are escaped, so the last blank on the line is
		// where it starts.
		size_t pathStart = line.rfind(' ');
		std::string path;
		if (line.size() < 2 || line[0] != kSubfolderLine || line[1] != ' '
			|| pathStart == std::string::npos
			|| PercentEncoding::Decode(line.substr(pathStart + 1), &path) != B_OK)
			continue;
		subfolders.push_back(path);
	}
	return subfolders;
}

std::string DesktopStamp::CurrentUserChoices()
{
	return DesktopStamp(Scope::kUserChoices).TextOf(false);
}

// Stats the folders without listing them: a file or subfolder added or removed changes its
// parent's modification time. A stored subfolder that is gone loses its line, which also changes
// the text.
std::string DesktopStamp::Current(const std::string& stored, bool* settled)
{
	DesktopStamp stamp;
	std::vector<std::string> folders = DesktopEntryIndex::Folders();
	std::vector<DesktopEntryIndex::Folder> found;
	std::vector<std::string> paths = folders;
	for (const std::string& subfolder : Subfolders(stored))
		paths.push_back(subfolder);
	for (const std::string& path : paths) {
		struct stat info;
		if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
			found.push_back({path, info});
	}
	stamp.AddFolders(folders, found);
	if (settled != nullptr)
		*settled = stamp.Settled();
	return stamp.TextOf(false);
}

// Lines of association files are dropped, so an edit to one of them does not alter the result.
std::string DesktopStamp::FolderLines(const std::string& text)
{
	std::string lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = std::min(text.find('\n', start), text.size());
		if (text[start] == kFolderLine || text[start] == kSubfolderLine)
			lines += text.substr(start, end - start) + "\n";
		start = end + 1;
	}
	return lines;
}
