// FaceCache: one text file, read once and written whole. Its first line
// names the format; then the stamp, a line for each path and each variable;
// then a line for each face:
//
//   linkwright faces 1
//   path<TAB>DEVICE INODE SIZE CHANGED MODIFIED<TAB>/etc/fonts/fonts.conf
//   path<TAB>missing<TAB>/home/someone/.fonts.conf
//   env<TAB>LANG=C.UTF-8
//   face<TAB>INDEX<TAB>FAMILY<TAB>STYLE<TAB>FILE
//
// The stamp is checked by making it again from the paths the file lists and
// comparing the text; anything that does not read as this format, or a face
// whose file the stamp does not name, is a file not trusted.
#include "FaceCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <StandardFolders.h>

namespace {

const char kHeader[] = "linkwright faces 1";

// What fontconfig reads from the environment: where its configuration and
// the user's fonts are, and the languages it matches for.
const char* const kVariables[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
	"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "FC_LANG", "LC_ALL", "LC_CTYPE",
	"LANG", "LANGUAGE"};

// A field that a line of the file can hold as it is.
bool Storable(const std::string& text)
{
	return text.find_first_of("\t\n") == std::string::npos;
}

std::string Time(const struct timespec& time)
{
	char text[48];
	snprintf(text, sizeof(text), "%lld.%09ld", (long long)time.tv_sec, (long)time.tv_nsec);
	return text;
}

std::string State(const std::string& path, time_t* latest)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return "missing";
	*latest = std::max({*latest, info.st_ctim.tv_sec, info.st_mtim.tv_sec});
	return std::to_string((unsigned long long)info.st_dev) + " "
		+ std::to_string((unsigned long long)info.st_ino) + " "
		+ std::to_string((long long)info.st_size) + " " + Time(info.st_ctim) + " "
		+ Time(info.st_mtim);
}

std::vector<std::string> Fields(const std::string& line)
{
	std::vector<std::string> fields;
	std::istringstream stream(line);
	std::string field;
	while (std::getline(stream, field, '\t'))
		fields.push_back(field);
	return fields;
}

}	// namespace

FaceCache::FaceCache(std::string path)
	:
	fPath(std::move(path))
{
	std::string folder;
	if (fPath.empty() && StandardFolders::Locate(StandardFolder::kCache, &folder) == B_OK)
		fPath = folder + "/linkwright/faces";
}

bool FaceCache::Find(const std::string& family, const std::string& style, FaceLocation* location)
{
	Read();
	for (const Face& face : fFaces) {
		if (face.family == family && face.style == style) {
			*location = face.location;
			return true;
		}
	}
	return false;
}

void FaceCache::Store(const std::string& family, const std::string& style,
	const FaceLocation& location, const std::vector<std::string>& dependencies, time_t since)
{
	Read();
	if (fPath.empty() || !Storable(family) || !Storable(style) || !Storable(location.file))
		return;
	std::vector<std::string> paths = dependencies;
	paths.push_back(location.file);
	paths.insert(paths.end(), fStampedPaths.begin(), fStampedPaths.end());
	bool settled = false;
	std::string stamp = Stamp(paths, since, &settled);
	if (!settled)
		return;
	// The faces read at the start stay only while their own stamp holds.
	if (Stamp(fStampedPaths, 0, &settled) != fStamp)
		fFaces.clear();
	fFaces.erase(std::remove_if(fFaces.begin(), fFaces.end(), [&](const Face& face) {
		return face.family == family && face.style == style;
	}), fFaces.end());
	fFaces.push_back(Face{family, style, location});
	if (!Write(stamp))
		return;
	fStamp = stamp;
	fStampedPaths = paths;
}

void FaceCache::Read()
{
	if (fRead)
		return;
	fRead = true;
	std::ifstream file(fPath);
	std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	std::string header = std::string(kHeader) + "\n";
	// A file cut short ends inside a line.
	if (content.compare(0, header.size(), header) != 0 || content.back() != '\n')
		return;
	std::istringstream lines(content.substr(header.size()));
	std::string line;
	std::string stamp;
	std::vector<std::string> paths;
	std::vector<Face> faces;
	while (std::getline(lines, line)) {
		std::vector<std::string> fields = Fields(line);
		if (fields.size() == 3 && fields[0] == "path") {
			paths.push_back(fields[2]);
			stamp += line + "\n";
		} else if (fields.size() == 2 && fields[0] == "env")
			stamp += line + "\n";
		else if (fields.size() == 5 && fields[0] == "face" && !fields[1].empty()
			&& fields[1].size() < 6
			&& fields[1].find_first_not_of("0123456789") == std::string::npos
			&& std::find(paths.begin(), paths.end(), fields[4]) != paths.end())
			faces.push_back(Face{fields[2], fields[3], FaceLocation{fields[4], atoi(fields[1].c_str())}});
		else
			return;
	}
	bool settled = false;
	if (Stamp(paths, 0, &settled) != stamp)
		return;
	fStamp = stamp;
	fStampedPaths = paths;
	fFaces = faces;
}

// The stamp of paths (sorted, each once) and of the variables; settled when
// nothing changed less than a second before since.
std::string FaceCache::Stamp(std::vector<std::string> paths, time_t since, bool* settled) const
{
	std::sort(paths.begin(), paths.end());
	paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
	std::string stamp;
	time_t latest = 0;
	*settled = true;
	for (const std::string& path : paths) {
		stamp += "path\t" + State(path, &latest) + "\t" + path + "\n";
		*settled = *settled && Storable(path);
	}
	for (const char* variable : kVariables) {
		const char* value = getenv(variable);
		if (value == nullptr)
			continue;
		stamp += "env\t" + std::string(variable) + "=" + value + "\n";
		*settled = *settled && Storable(value);
	}
	*settled = *settled && latest < since - 1;
	return stamp;
}

bool FaceCache::Write(const std::string& stamp) const
{
	size_t slash = fPath.rfind('/');
	if (slash == std::string::npos || slash == 0
		|| StandardFolders::Make(fPath.substr(0, slash)) != B_OK)
		return false;
	std::string temporary = fPath + "." + std::to_string(getpid()) + ".new";
	{
		std::ofstream file(temporary, std::ios::trunc);
		file << kHeader << "\n" << stamp;
		for (const Face& face : fFaces) {
			file << "face\t" << face.location.index << "\t" << face.family << "\t" << face.style
				 << "\t" << face.location.file << "\n";
		}
		if (!file.flush()) {
			unlink(temporary.c_str());
			return false;
		}
	}
	if (rename(temporary.c_str(), fPath.c_str()) != 0) {
		unlink(temporary.c_str());
		return false;
	}
	return true;
}
