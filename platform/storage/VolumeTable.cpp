// VolumeTable: the mounted file systems or the volume table file, whichever
// the environment chooses. This is the only place that reads LW_VOLUMES.
#include "VolumeTable.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "DesktopAppFiles.h"
#include "FindDirectory.h"
#include "Path.h"
#include "PathText.h"
#include "ReadSpan.h"
#include "SourceWatch.h"
#include "StorageCalls.h"

namespace {

const dev_t kTableDeviceBase = 0x40000000;
const dev_t kTableDeviceMask = 0x0FFFFFFF;
const char* kTableIndexLeaf = ".lw-index.sqlite";

// File systems that hold no user files; listing them as volumes would only
// make every search slower.
const std::set<std::string> kPseudoFileSystems = {
	"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "mqueue",
	"securityfs", "debugfs", "tracefs", "pstore", "bpf", "autofs", "configfs",
	"fusectl", "hugetlbfs", "binfmt_misc", "nsfs", "efivarfs", "rpc_pipefs",
	"selinuxfs",
};

// Whatever is mounted below these (a tmpfs holding cgroups, say) belongs to
// the kernel's interfaces, not to the user's files.
bool IsKernelFolder(const std::string& mountPoint)
{
	return PathText::IsBelow(mountPoint, "/proc") || PathText::IsBelow(mountPoint, "/sys");
}

uint32 HashOf(const std::string& text)
{
	uint32 hash = 2166136261u;
	for (unsigned char c : text) {
		hash ^= c;
		hash *= 16777619u;
	}
	return hash;
}

// mountinfo writes spaces, tabs, newlines and backslashes in paths as
// three-digit octal escapes.
std::string DecodeMountField(const std::string& field)
{
	std::string result;
	for (size_t i = 0; i < field.size(); i++) {
		if (field[i] == '\\' && i + 3 < field.size()) {
			std::string digits = field.substr(i + 1, 3);
			if (digits.find_first_not_of("01234567") == std::string::npos) {
				result += static_cast<char>(std::stoi(digits, nullptr, 8));
				i += 3;
				continue;
			}
		}
		result += field[i];
	}
	return result;
}

// A file system takes user attributes when asking for one that is not there
// answers "no such attribute" rather than "not supported". Reading is enough,
// so no volume is written to for the probe.
bool TakesUserAttributes(const std::string& root)
{
	char value;
	if (storage_calls().getxattr(root.c_str(), "user.lw-probe", &value, sizeof(value)) >= 0)
		return true;
	return errno == ENODATA || errno == ERANGE;
}

std::string MountedIndexPath(dev_t device)
{
	BPath data;
	if (find_directory(B_USER_DATA_DIRECTORY, &data) != B_OK)
		return "";
	std::ostringstream leaf;
	leaf << "linkwright/index/dev-" << major(device) << "-" << minor(device) << ".sqlite";
	return PathText::Join(data.Path(), leaf.str());
}

std::string VolumeNameFor(const std::string& mountPoint, const std::string& source,
	const std::string& fileSystem)
{
	if (mountPoint != "/")
		return PathText::Leaf(mountPoint);
	if (!source.empty() && source[0] == '/')
		return PathText::Leaf(source);
	return fileSystem;
}

std::string ReadWhole(const char* path, bool* readable)
{
	std::ifstream stream(path);
	*readable = static_cast<bool>(stream);
	std::stringstream text;
	if (*readable)
		text << stream.rdbuf();
	return text.str();
}

// The table last made, what it was made from, the environment that named
// its sources, and the watch on them; a caller gets the same table as long
// as the watch saw nothing, and again when what changed turns out to be the
// same source, so the attribute probes of mounted volumes run only when
// the mounts change.
std::mutex sTableLock;
std::string sTableSource;
std::shared_ptr<const VolumeTable> sTable;
SourceWatch sTableWatch;

// The folder of the desktop's applications, canonical as table roots are,
// when it exists; else "".
std::string ApplicationsFolder(const std::string& folder)
{
	struct stat info;
	if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
		return "";
	return PathText::Canonical(folder);
}

// The variables that say where the sources are: the table file, and the
// data folder that holds the desktop's applications and the mounted
// volumes' indexes; each as it was when the table was made.
const char* const kSourceVariables[] = {"LW_VOLUMES", "XDG_DATA_HOME", "HOME"};
typedef std::array<std::optional<std::string>, std::size(kSourceVariables)> Environment;
Environment sTableEnvironment;

Environment CurrentEnvironment()
{
	Environment environment;
	for (size_t index = 0; index < environment.size(); index++) {
		if (const char* value = getenv(kSourceVariables[index]))
			environment[index] = value;
	}
	return environment;
}

// Part of what a table is made from: the same mounts give other indexes
// under another data folder.
std::string EnvironmentText(const Environment& environment)
{
	std::string text;
	for (const std::optional<std::string>& value : environment)
		text += value.has_value() ? "+" + *value + "\n" : "-\n";
	return text;
}

// Compared without a copy, as it is asked at every call.
bool IsCurrent(const Environment& environment)
{
	for (size_t index = 0; index < environment.size(); index++) {
		const char* value = getenv(kSourceVariables[index]);
		if (value == nullptr ? environment[index].has_value()
				: !environment[index].has_value() || *environment[index] != value)
			return false;
	}
	return true;
}

}	// namespace

// A looper's message looks at the sources once (ReadSpan): a query asks for
// the table several times, and the program asks one query of each volume
// for each application.
std::shared_ptr<const VolumeTable> VolumeTable::Current()
{
	thread_local uint64 tSpan = 0;
	thread_local std::shared_ptr<const VolumeTable> tTable;
	uint64 span = ReadSpan::Current();
	if (span != 0 && span == tSpan)
		return tTable;
	std::shared_ptr<const VolumeTable> table = LookedAtNow();
	tSpan = span;
	tTable = span != 0 ? table : nullptr;
	return table;
}

std::shared_ptr<const VolumeTable> VolumeTable::LookedAtNow()
{
	std::lock_guard<std::mutex> guard(sTableLock);
	if (sTable != nullptr && !sTableWatch.Changed() && IsCurrent(sTableEnvironment))
		return sTable;

	const char* tableFile = getenv("LW_VOLUMES");
	bool fromFile = tableFile != nullptr && *tableFile != '\0';
	std::string applicationsFolder = fromFile ? DesktopAppFiles::Folder() : "";
	// Watched before they are read, so that a change made while they are
	// read is seen at the next call.
	std::vector<std::string> watched;
	if (fromFile)
		watched.push_back(PathText::Clean(tableFile, true));
	if (!applicationsFolder.empty())
		watched.push_back(PathText::Clean(applicationsFolder, true));
	sTableWatch.Arm(!fromFile, watched);
	sTableEnvironment = CurrentEnvironment();

	bool readable = true;
	std::string text = ReadWhole(fromFile ? tableFile : "/proc/self/mountinfo", &readable);
	std::string applications = fromFile ? ApplicationsFolder(applicationsFolder) : "";
	std::string source = EnvironmentText(sTableEnvironment) + (fromFile
		? std::string("file ") + (readable ? "\n" : "missing\n") + text + "\napplications "
			+ applications
		: "mounts " + text);
	// The mounts are followed by a poll alone: an inotify instance of
	// their own for the index files would cost the process's end a wait
	// for the kernel to free its watches.
	if (sTable != nullptr && sTableSource == source)
		return sTable = fromFile ? WithIndexFiles(sTable) : sTable;

	std::shared_ptr<VolumeTable> table;
	if (fromFile) {
		table = ParseTable(text);
		if (!readable)
			table->fProblems.push_back(std::string("cannot read the volume table ") + tableFile);
		if (!applications.empty())
			table->AddApplicationsVolume(applications);
	} else {
		table = ParseMounts(text);
		if (!readable)
			table->fProblems.push_back("cannot read /proc/self/mountinfo");
	}
	sTableSource = source;
	return sTable = fromFile ? WithIndexFiles(table) : table;
}

std::shared_ptr<const VolumeTable> VolumeTable::WithIndexFiles(
	std::shared_ptr<const VolumeTable> table)
{
	// Watched before they are looked at, as the other sources are; only
	// their entries: each write to an index would count as a change.
	std::vector<std::string> indexes;
	for (const VolumeRecord& volume : table->fVolumes) {
		if (volume.knowsAttr && volume.allowsQuery && !volume.indexPath.empty())
			indexes.push_back(volume.indexPath);
	}
	bool watched = sTableWatch.WatchEntries(indexes);
	std::shared_ptr<VolumeTable> copy;
	for (size_t index = 0; index < table->fVolumes.size(); index++) {
		const VolumeRecord& volume = table->fVolumes[index];
		struct stat info;
		bool exists = watched && !volume.indexPath.empty()
			&& stat(volume.indexPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
		ino_t inode = exists ? info.st_ino : 0;
		if (watched == volume.indexWatched && exists == volume.indexExists
			&& inode == volume.indexInode)
			continue;
		if (copy == nullptr)
			copy = std::make_shared<VolumeTable>(*table);
		copy->fVolumes[index].indexWatched = watched;
		copy->fVolumes[index].indexExists = exists;
		copy->fVolumes[index].indexInode = inode;
	}
	return copy != nullptr ? copy : table;
}

std::shared_ptr<VolumeTable> VolumeTable::ParseTable(const std::string& text)
{
	auto table = std::make_shared<VolumeTable>();
	table->fFromTableFile = true;
	std::istringstream lines(text);
	std::string line;
	int lineNumber = 0;
	while (std::getline(lines, line))
		table->AddTableLine(line, ++lineNumber);
	return table;
}

void VolumeTable::AddApplicationsVolume(const std::string& root)
{
	for (const VolumeRecord& other : fVolumes) {
		if (other.root == root)
			return;
	}
	VolumeRecord volume;
	volume.fromTable = true;
	volume.fileSystem = "platform";
	volume.name = "Desktop applications";
	volume.root = root;
	volume.knowsAttr = TakesUserAttributes(root);
	volume.knowsMime = volume.knowsAttr;
	volume.allowsQuery = true;
	AddFolderVolume(volume);
}

void VolumeTable::AddFolderVolume(VolumeRecord volume)
{
	struct stat info;
	if (stat(volume.root.c_str(), &info) == 0)
		volume.hostDevice = info.st_dev;
	volume.indexPath = PathText::Join(volume.root, kTableIndexLeaf);
	dev_t device = kTableDeviceBase + (HashOf(volume.root) & kTableDeviceMask);
	while (FindByDevice(device) != nullptr)
		device = kTableDeviceBase + ((device + 1) & kTableDeviceMask);
	volume.device = device;
	fVolumes.push_back(volume);
}

void VolumeTable::AddTableLine(const std::string& line, int lineNumber)
{
	std::istringstream words(line);
	std::string root;
	if (!(words >> root) || root[0] == '#')
		return;

	std::string where = "line " + std::to_string(lineNumber) + ": ";
	VolumeRecord volume;
	volume.fromTable = true;
	volume.fileSystem = "table";
	if (root[0] != '/') {
		fProblems.push_back(where + "the root " + root + " is not an absolute path");
		return;
	}
	if (!(words >> volume.name)) {
		fProblems.push_back(where + "the volume has no name");
		return;
	}
	std::string word;
	while (words >> word) {
		if (word == "attr")
			volume.knowsAttr = true;
		else if (word == "mime")
			volume.knowsMime = true;
		else if (word == "query")
			volume.allowsQuery = true;
		else if (word == "readonly")
			volume.readOnly = true;
		else {
			fProblems.push_back(where + "unknown capability " + word);
			return;
		}
	}

	std::string canonical = PathText::Canonical(root);
	volume.root = canonical.empty() ? PathText::Clean(root, true) : canonical;
	for (const VolumeRecord& other : fVolumes) {
		if (other.root == volume.root) {
			fProblems.push_back(where + "the root " + volume.root + " is listed twice");
			return;
		}
	}
	AddFolderVolume(volume);
}

std::shared_ptr<VolumeTable> VolumeTable::ParseMounts(const std::string& text)
{
	auto table = std::make_shared<VolumeTable>();
	std::istringstream stream(text);
	std::string line;
	while (std::getline(stream, line)) {
		// id parent major:minor root mount-point options [optional...] - type source super-options
		std::istringstream words(line);
		std::string id, parent, numbers, mountRoot, mountPoint, options, word;
		if (!(words >> id >> parent >> numbers >> mountRoot >> mountPoint >> options))
			continue;
		while (words >> word && word != "-") {
		}
		std::string fileSystem, source;
		if (!(words >> fileSystem))
			continue;
		words >> source;
		std::string mountedAt = DecodeMountField(mountPoint);
		if (kPseudoFileSystems.count(fileSystem) != 0 || IsKernelFolder(mountedAt))
			continue;

		unsigned int majorNumber = 0, minorNumber = 0;
		if (sscanf(numbers.c_str(), "%u:%u", &majorNumber, &minorNumber) != 2)
			continue;
		dev_t device = makedev(majorNumber, minorNumber);
		if (table->FindByDevice(device) != nullptr)
			continue;	// a bind mount of a volume already listed

		VolumeRecord volume;
		volume.device = device;
		volume.hostDevice = device;
		volume.root = mountedAt;
		volume.fileSystem = fileSystem;
		volume.name = VolumeNameFor(volume.root, DecodeMountField(source), fileSystem);
		volume.readOnly = options == "ro" || options.rfind("ro,", 0) == 0;
		volume.knowsAttr = TakesUserAttributes(volume.root);
		volume.knowsMime = volume.knowsAttr;
		volume.allowsQuery = true;
		volume.indexPath = MountedIndexPath(device);
		table->fVolumes.push_back(volume);
	}
	return table;
}

const VolumeRecord* VolumeTable::FindByDevice(dev_t device) const
{
	for (const VolumeRecord& volume : fVolumes) {
		if (volume.device == device)
			return &volume;
	}
	return nullptr;
}

const VolumeRecord* VolumeTable::FindForPath(const std::string& path, dev_t hostDevice) const
{
	if (!fFromTableFile)
		return FindByDevice(hostDevice);
	const VolumeRecord* best = nullptr;
	for (const VolumeRecord& volume : fVolumes) {
		if (!PathText::IsBelow(path, volume.root))
			continue;
		if (best == nullptr || volume.root.size() > best->root.size())
			best = &volume;
	}
	return best;
}

dev_t VolumeTable::DeviceForPath(const std::string& path, dev_t hostDevice) const
{
	const VolumeRecord* volume = FindForPath(path, hostDevice);
	return volume != nullptr ? volume->device : hostDevice;
}
