// DesktopAppFiles: see private/DesktopAppFiles.h.
#include "DesktopAppFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "File.h"
#include "Mime.h"
#include "Node.h"
#include "StandardFolders.h"
#include "StorageCalls.h"
#include "TypeConstants.h"

namespace {

// Keeps one small file per desktop application in a folder below the data folder: its content is
// the desktop ID, and its attributes carry the signature, type and icons. FileNames picks distinct
// names for a whole list of applications, Write creates or refreshes the file of one name, and
// RemoveAllBut deletes what a list of names no longer covers. Nothing is held in memory between
// calls; the methods meet only through the folder and the names passed in.
const char kFolder[] = "/linkwright/applications";
const char kDesktopSuffix[] = ".desktop";
// U+2215 DIVISION SLASH in UTF-8.
const char kSlashStandIn[] = "\xe2\x88\x95";

// The longest prefix of text of at most length bytes that ends between
// two UTF-8 characters.
std::string Cut(const std::string& text, size_t length)
{
	if (text.size() <= length)
		return text;
	while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80)
		length--;
	return text.substr(0, length);
}

std::string LeafOf(const std::string& name)
{
	std::string leaf;
	for (char c : name) {
		// Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
		// characters.
		unsigned char byte = static_cast<unsigned char>(c);
		if (c == '/')
			leaf += kSlashStandIn;
		else if (byte < 0x20 || byte == 0x7f)
			leaf += ' ';
		else
			leaf += c;
	}
	// RemoveAllBut passes over names with a leading dot, so a file named that way would never be
	// cleared away. An empty name becomes "_".
	if (leaf.empty() || leaf[0] == '.')
		leaf = "_" + leaf;
	return Cut(leaf, NAME_MAX);
}

// "Name (id)", the ID without ".desktop", cut to fit a file name.
std::string WithID(const std::string& leaf, const std::string& id)
{
	std::string shortID = id;
	const size_t suffix = sizeof(kDesktopSuffix) - 1;
	if (shortID.size() > suffix && shortID.compare(shortID.size() - suffix, suffix, kDesktopSuffix) == 0)
		shortID.resize(shortID.size() - suffix);
	std::string tail = " (" + shortID + ")";
	// With the tail held to half of NAME_MAX, the subtraction below cannot wrap, and the leaf
	// keeps at least the other half. A tail cut here loses its closing parenthesis.
	if (tail.size() > NAME_MAX / 2)
		tail = Cut(tail, NAME_MAX / 2);
	return Cut(leaf, NAME_MAX - tail.size()) + tail;
}

std::string PathOf(const std::string& fileName)
{
	return DesktopAppFiles::Folder() + "/" + fileName;
}

// Writes an attribute only when its stored value (type and bytes) differs.
status_t WriteAttribute(BNode& node, const char* name, type_code type, const void* data,
	size_t size)
{
	attr_info info;
	if (node.GetAttrInfo(name, &info) == B_OK && info.type == type && (size_t)info.size == size) {
		std::string stored(size, '\0');
		if (node.ReadAttr(name, type, 0, stored.data(), size) == (ssize_t)size
			&& memcmp(stored.data(), data, size) == 0)
			return B_OK;
	}
	ssize_t written = node.WriteAttr(name, type, 0, data, size);
	return written < 0 ? (status_t)written : B_OK;
}

// Strings are stored with their NUL, as readers of these attributes expect.
status_t WriteString(BNode& node, const char* name, const std::string& value)
{
	return WriteAttribute(node, name, B_MIME_STRING_TYPE, value.c_str(), value.size() + 1);
}

status_t WriteContent(BFile& file, const std::string& content)
{
	off_t size = 0;
	status_t status = file.GetSize(&size);
	if (status != B_OK)
		return status;
	// Equal content is left alone, so an unchanged application causes no write.
	if (size == (off_t)content.size()) {
		std::string stored(content.size(), '\0');
		if (file.ReadAt(0, stored.data(), stored.size()) == (ssize_t)stored.size()
			&& stored == content)
			return B_OK;
	}
	// Without this, a shorter text would leave the end of the longer one behind it.
	if ((status = file.SetSize(0)) != B_OK)
		return status;
	ssize_t written = file.WriteAt(0, content.data(), content.size());
	if (written < 0)
		return (status_t)written;
	return written == (ssize_t)content.size() ? (status_t)B_OK : (status_t)B_IO_ERROR;
}

}	// namespace

std::string DesktopAppFiles::Folder()
{
	std::string data;
	if (StandardFolders::Locate(StandardFolder::kData, &data) != B_OK)
		return "";
	return data + kFolder;
}

// The result has the order of applications, one name each. Two applications called "Mail" with the
// IDs a.desktop and b.desktop become "Mail (a)" and "Mail (b)"; a name used once stays as it is.
std::vector<std::string> DesktopAppFiles::FileNames(const std::vector<Naming>& applications)
{
	std::map<std::string, int32> uses;
	std::vector<std::string> names;
	for (const Naming& application : applications) {
		names.push_back(LeafOf(application.name));
		// Counted after LeafOf, so names that differ only in replaced characters count as the
		// same.
		uses[names.back()]++;
	}
	std::set<std::string> taken;
	for (size_t i = 0; i < names.size(); i++) {
		if (uses[names[i]] > 1)
			names[i] = WithID(names[i], applications[i].id);
		std::string name = names[i];
		// A name with an ID can still meet an application really called that. The number is added
		// to names[i], not to the last try: "Mail (a) (2)", then "Mail (a) (3)".
		for (int32 number = 2; !taken.insert(name).second; number++)
			name = WithID(names[i], std::to_string(number));
		names[i] = name;
	}
	return names;
}

status_t DesktopAppFiles::Write(const std::string& fileName, const std::string& id,
	const std::string& signature, const DesktopIcons::Bits& icons)
{
	std::string folder = Folder();
	if (folder.empty())
		return B_ENTRY_NOT_FOUND;
	// Opened without erasing, so that WriteContent can compare what is there.
	BFile file(PathOf(fileName).c_str(), B_READ_WRITE | B_CREATE_FILE);
	status_t status = file.InitCheck();
	// The folder is made by the first file, not looked for by every one.
	if (status == B_ENTRY_NOT_FOUND
		&& (status = StandardFolders::Make(folder, storage_calls().mkdir)) == B_OK)
		status = file.SetTo(PathOf(fileName).c_str(), B_READ_WRITE | B_CREATE_FILE);
	if (status != B_OK || (status = WriteContent(file, id + "\n")) != B_OK)
		return status;
	if ((status = WriteString(file, "BEOS:APP_SIG", signature)) != B_OK
		|| (status = WriteString(file, "BEOS:TYPE", B_APP_MIME_TYPE)) != B_OK
		|| (status = WriteAttribute(file, "BEOS:M:STD_ICON", B_MINI_ICON_TYPE,
			icons.mini.data(), icons.mini.size())) != B_OK)
		return status;
	return WriteAttribute(file, "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, icons.large.data(),
		icons.large.size());
}

bool DesktopAppFiles::Exists(const std::string& fileName)
{
	struct stat info;
	// lstat does not follow links, so a symbolic link is not taken for one of these files.
	return lstat(PathOf(fileName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

status_t DesktopAppFiles::RemoveAllBut(const std::vector<std::string>& kept)
{
	std::string folder = Folder();
	DIR* directory = folder.empty() ? nullptr : opendir(folder.c_str());
	// Without a folder there is nothing to remove, which is success.
	if (directory == nullptr)
		return errno == ENOENT || folder.empty() ? (status_t)B_OK : status_from_errno(errno);
	std::set<std::string> keep(kept.begin(), kept.end());
	// Names are gathered before the first removal, as readdir need not give a steady listing of a
	// folder that changes meanwhile.
	std::vector<std::string> others;
	while (const dirent* entry = readdir(directory)) {
		if (entry->d_name[0] != '.' && keep.count(entry->d_name) == 0)
			others.push_back(entry->d_name);
	}
	closedir(directory);
	status_t status = B_OK;
	for (const std::string& name : others) {
		struct stat info;
		std::string path = folder + "/" + name;
		// Folders stay, and a file that has gone meanwhile is no error. After a failure the loop
		// goes on with the rest, and the last error is returned.
		if (lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)
			&& storage_calls().unlinkat(AT_FDCWD, path.c_str(), 0) != 0 && errno != ENOENT)
			status = status_from_errno(errno);
	}
	return status;
}
