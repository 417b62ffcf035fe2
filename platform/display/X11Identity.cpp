// X11Identity: the application's class, icon and startup ID as the X
// conventions carry them.
#include "X11Identity.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "GraphicsDefs.h"
#include "Resources.h"

namespace {

const int kMiniSize = 16;
const int kLargeSize = 32;
const int kScaledSize = 48;

// The icon resource of one size, or null when it is missing or of another
// size.
const uint8_t* IconResource(const BResources& resources, type_code type, const char* name,
	int size)
{
	size_t length = 0;
	const void* data = resources.LoadResource(type, name, &length);
	return data != nullptr && length == (size_t)size * size ? (const uint8_t*)data : nullptr;
}

unsigned long ArgbOf(uint8_t index)
{
	if (index == B_TRANSPARENT_MAGIC_CMAP8)
		return 0;
	rgb_color color = system_palette()[index];
	return 0xff000000ul | ((unsigned long)color.red << 16) | ((unsigned long)color.green << 8)
		| color.blue;
}

// One icon of size x size pixels, nearest pixel from a source of
// sourceSize x sourceSize.
void AppendIcon(std::vector<unsigned long>& property, const uint8_t* source, int sourceSize,
	int size)
{
	property.push_back((unsigned long)size);
	property.push_back((unsigned long)size);
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++)
			property.push_back(ArgbOf(source[(y * sourceSize / size) * sourceSize
				+ x * sourceSize / size]));
	}
}

// The running executable's file name, whatever name it was started by
// (a program run through /proc/self/exe is not called "exe").
std::string ExecutableName()
{
	std::error_code error;
	std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
	if (error || path.filename().empty())
		return program_invocation_short_name;
	return path.filename().string();
}

bool SameButCase(const std::string& a, const std::string& b)
{
	return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}	// namespace

X11Identity X11Identity::OfRunningProgram()
{
	X11Identity identity;
	identity.instance = ExecutableName();
	BResources resources;
	const char* signature = nullptr;
	if (resources.SetToRunningExecutable() == B_OK) {
		size_t size = 0;
		const char* stored = (const char*)resources.LoadResource('MIMS', "BEOS:APP_SIG", &size);
		if (stored != nullptr && size > 0 && stored[size - 1] == 0)
			signature = stored;
		identity.icon = IconProperty(
			IconResource(resources, B_MINI_ICON_TYPE, "BEOS:M:STD_ICON", kMiniSize),
			IconResource(resources, B_LARGE_ICON_TYPE, "BEOS:L:STD_ICON", kLargeSize));
	}
	identity.className = ClassNameFor(identity.instance, signature);
	if (const char* startup = getenv("DESKTOP_STARTUP_ID")) {
		identity.startupId = startup;
		unsetenv("DESKTOP_STARTUP_ID");
	}
	return identity;
}

std::string ClassNameFor(const std::string& fileName, const char* signature)
{
	if (signature != nullptr) {
		const char* word = signature + strlen(signature);
		while (word > signature && strchr("/.-", word[-1]) == nullptr)
			word--;
		if (SameButCase(word, fileName))
			return word;
	}
	std::string name = fileName;
	if (!name.empty())
		name[0] = (char)toupper((unsigned char)name[0]);
	return name;
}

std::vector<unsigned long> IconProperty(const uint8_t* mini, const uint8_t* large)
{
	std::vector<unsigned long> property;
	if (mini != nullptr)
		AppendIcon(property, mini, kMiniSize, kMiniSize);
	if (large != nullptr) {
		AppendIcon(property, large, kLargeSize, kLargeSize);
		AppendIcon(property, large, kLargeSize, kScaledSize);
	}
	return property;
}

// Values are quoted, with their quotes and backslashes escaped.
std::string StartupRemoveMessage(const std::string& id)
{
	std::string message = "remove: ID=\"";
	for (char c : id) {
		if (c == '"' || c == '\\')
			message += '\\';
		message += c;
	}
	return message + "\"";
}
