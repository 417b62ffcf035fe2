// DisplayChoice over the environment.
#include "DisplayChoice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "ProgramInfo.h"

namespace {

// Headless is decided before DISPLAY is looked at. The value x11 only avoids the warning: without
// a DISPLAY the result is still kNone.
DisplayKind ReadChoice()
{
	const char* choice = getenv("LW_DISPLAY");
	if (choice != nullptr && strcmp(choice, "headless") == 0)
		return DisplayKind::kHeadless;
	if (choice != nullptr && *choice != '\0' && strcmp(choice, "x11") != 0)
		fprintf(stderr, "LW_DISPLAY=\"%s\" is neither x11 nor headless; ignored\n", choice);
	const char* display = getenv("DISPLAY");
	return display != nullptr && *display != '\0' ? DisplayKind::kX11 : DisplayKind::kNone;
}

// Constant-initialised, so that the display kit's static set-up may set it
// whatever the order of the program's static constructors.
void (*sEarlyConnect)() = nullptr;

}	// namespace

DisplayKind DisplayChoice::Chosen()
{
	// The environment is read on the first call only, so later changes to it have no effect and
	// the warning appears at most once.
	static const DisplayKind sChosen = ReadChoice();
	return sChosen;
}

void DisplayChoice::Refuse()
{
	std::string name = ProgramInfo::RunningName();
	fprintf(stderr, "%s needs an X display, and DISPLAY names none.\n"
		"Start it where DISPLAY names one, or with LW_DISPLAY=headless to run it on a\n"
		"virtual screen that nobody sees.\n", name.c_str());
	// _exit does not flush stdio buffers, so pending output would be lost without this.
	fflush(nullptr);
	_exit(1);
}

void DisplayChoice::SetEarlyConnect(void (*connect)())
{
	sEarlyConnect = connect;
}

void DisplayChoice::ConnectEarly()
{
	// Null until SetEarlyConnect is called; then there is nothing to connect.
	if (sEarlyConnect != nullptr)
		sEarlyConnect();
}
