// Writes the seed corpus of the unflatten fuzzer: valid flat messages of
// different shapes, one file each. Usage: make_unflatten_seeds FOLDER
#include <Message.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool WriteSeed(const std::string& folder, const char* name, const BMessage& message)
{
	// Flattening comes before fopen, so a message that fails to flatten leaves no file behind.
	std::vector<char> flat((size_t)message.FlattenedSize());
	if (message.Flatten(flat.data(), (ssize_t)flat.size()) != B_OK)
		return false;
	FILE* file = fopen((folder + "/" + name).c_str(), "wb");
	if (file == nullptr)
		return false;
	bool written = fwrite(flat.data(), 1, flat.size(), file) == flat.size();
	// Closing comes first so that it also happens after a short write, and an error while flushing
	// the buffer fails the seed too.
	return fclose(file) == 0 && written;
}

}	// namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: make_unflatten_seeds FOLDER\n");
		return 2;
	}
	std::string folder = argv[1];

	BMessage empty;
	BMessage settings('sett');
	settings.AddRect("winframe", BRect(100, 100, 500, 400));

	BMessage apps;
	apps.AddString("applications", "application/x-vnd.a");
	// The same name again adds a second value to the field instead of a second field.
	apps.AddString("applications", "application/x-vnd.b");

	BMessage choice('papp');
	choice.AddString("type", "application/x-vnd.Be.URL.http");
	choice.AddString("pref_app", "application/x-vnd.a");
	entry_ref ref(3, 1234, "Browser");
	choice.AddRef("app_hint", &ref);

	BMessage scalars('nums');
	scalars.AddInt8("i8", -1);
	scalars.AddInt16("i16", 300);
	scalars.AddInt32("i32", 7);
	scalars.AddInt32("i32", 8);
	// 2 to the power of 40 does not fit into 32 bits, so the upper half of the value is in use.
	scalars.AddInt64("i64", 1LL << 40);
	scalars.AddBool("b", true);
	scalars.AddFloat("f", 0.5f);
	scalars.AddDouble("d", 2.25);
	scalars.AddPoint("p", BPoint(1, 2));
	// The size is given explicitly because the data begins with a NUL byte.
	scalars.AddData("raw", B_RAW_TYPE, "\x00\x01\x02", 3);
	scalars.AddData("fixed", 'FIXD', "ab", 2, true);

	BMessage nested('nest');
	BMessage inner('innr');
	inner.AddMessage("settings", &settings);
	nested.AddMessage("inner", &inner);
	// One field now holds two messages of different shape, and the first contains settings, a
	// further level of nesting.
	nested.AddMessage("inner", &apps);

	// The chain stops at the first seed that fails; those written before it stay in the folder.
	bool ok = WriteSeed(folder, "empty", empty) && WriteSeed(folder, "settings", settings)
		&& WriteSeed(folder, "applications", apps) && WriteSeed(folder, "choice", choice)
		&& WriteSeed(folder, "scalars", scalars) && WriteSeed(folder, "nested", nested);
	if (!ok) {
		fprintf(stderr, "make_unflatten_seeds: cannot write into %s\n", folder.c_str());
		return 1;
	}
	return 0;
}
