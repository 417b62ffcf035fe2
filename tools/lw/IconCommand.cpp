// lw icon: writes an executable's icon resource as a PNG file with
// transparency, so that the desktop can show the same icon as the platform
// (the install rules make Linkwright's desktop icons with it).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Framebuffer.h>
#include <GraphicsDefs.h>
#include <PngWriter.h>
#include <Resources.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

const char* kUsage =
	"usage: lw icon EXECUTABLE PNG [--size 16|32]\n"
	"\n"
	"Writes the icon compiled into EXECUTABLE to PNG as an RGBA image: the\n"
	"32 x 32 large icon (\"BEOS:L:STD_ICON\"), or with --size 16 the 16 x 16\n"
	"mini icon (\"BEOS:M:STD_ICON\"). The icon's palette indexes become the\n"
	"platform's system colours; the transparent index stays transparent.\n"
	"Exits 0 when written, 1 when the executable has no such icon or the PNG\n"
	"cannot be written, 2 when the arguments are wrong.\n";

struct IconKind {
	const char* sizeText;	// as --size takes it
	int size;
	type_code type;
	const char* name;
};

const IconKind kIconKinds[] = {
	{"32", 32, B_LARGE_ICON_TYPE, "BEOS:L:STD_ICON"},
	{"16", 16, B_MINI_ICON_TYPE, "BEOS:M:STD_ICON"},
};

const IconKind* KindForSize(const char* text)
{
	for (const IconKind& kind : kIconKinds) {
		if (strcmp(text, kind.sizeText) == 0)
			return &kind;
	}
	return nullptr;
}

int Usage(const char* problem)
{
	fprintf(stderr, "lw icon: %s\n%s", problem, kUsage);
	return kExitUsage;
}

// Each byte of the icon is a palette index; the transparent index becomes
// a pixel with alpha 0 so the desktop shows what lies behind it.
void PaintIcon(const uint8* indexes, int size, Framebuffer* pixels)
{
	const rgb_color* palette = system_colors()->color_list;
	pixels->SetSize(size, size);
	for (int y = 0; y < size; y++) {
		uint32* row = pixels->Row(y);
		for (int x = 0; x < size; x++) {
			uint8 index = indexes[y * size + x];
			if (index == B_TRANSPARENT_MAGIC_CMAP8) {
				row[x] = 0;
				continue;
			}
			rgb_color color = palette[index];
			row[x] = 0xff000000 | ((uint32)color.red << 16) | ((uint32)color.green << 8)
				| color.blue;
		}
	}
}

int RunIcon(int argc, char** argv)
{
	const char* executable = nullptr;
	const char* output = nullptr;
	const IconKind* kind = &kIconKinds[0];
	for (int index = 1; index < argc; index++) {
		if (strcmp(argv[index], "--size") == 0) {
			if (index + 1 >= argc)
				return Usage("--size needs 16 or 32");
			kind = KindForSize(argv[++index]);
			if (kind == nullptr)
				return Usage("the size is 16 or 32");
		} else if (argv[index][0] == '-' && argv[index][1] != '\0')
			return Usage("unknown option");
		else if (executable == nullptr)
			executable = argv[index];
		else if (output == nullptr)
			output = argv[index];
		else
			return Usage("too many arguments");
	}
	if (output == nullptr)
		return Usage("an executable and a PNG path are needed");

	BResources resources;
	status_t status = resources.SetTo(executable);
	if (status == B_NAME_NOT_FOUND) {
		fprintf(stderr, "lw icon: %s has no resources, so no icon\n",
			TerminalText(executable).c_str());
		return kExitFailure;
	}
	if (status != B_OK) {
		fprintf(stderr, "lw icon: %s: cannot read its resources: %s\n",
			TerminalText(executable).c_str(), status_text(status));
		return kExitFailure;
	}
	size_t size = 0;
	const void* data = resources.LoadResource(kind->type, kind->name, &size);
	if (data == nullptr) {
		fprintf(stderr, "lw icon: %s has no %d x %d icon (\"%s\")\n",
			TerminalText(executable).c_str(), kind->size, kind->size, kind->name);
		return kExitFailure;
	}
	if (size != (size_t)kind->size * kind->size) {
		fprintf(stderr, "lw icon: %s: the icon \"%s\" holds %zu bytes, not %d\n",
			TerminalText(executable).c_str(), kind->name, size, kind->size * kind->size);
		return kExitFailure;
	}

	Framebuffer pixels;
	PaintIcon(static_cast<const uint8*>(data), kind->size, &pixels);
	status = PngWriter::WriteWithAlpha(output, pixels);
	if (status != B_OK) {
		fprintf(stderr, "lw icon: cannot write %s: %s\n", TerminalText(output).c_str(),
			status_text(status));
		return kExitFailure;
	}
	return kExitSuccess;
}

// Runs in the helper lw-icon, so that lw links no PNG library; lw lists it
// (HelperCommands.cpp).
CommandRegistration sRegistration({"icon", nullptr, kUsage, RunIcon});

}	// namespace
