// X11Identity: what window managers, task bars and launchers are told about
// the application, the same on every window of it: WM_CLASS (the
// executable's file name as instance, the name as the application's
// resources spell it as class), the icon in _NET_WM_ICON's layout, and the
// launcher's startup notification ID. Read once, when the back end connects;
// the ID is taken out of the environment then, so that programs started
// from this one do not complete a launch that is not theirs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct X11Identity {
	std::string instance;
	std::string className;
	// Width, height, then width x height 0xAARRGGBB pixels, for each size
	// (16, 32, and 48 scaled from 32); empty without icon resources.
	std::vector<unsigned long> icon;
	std::string startupId;

	static X11Identity OfRunningProgram();
};

// The class for an executable's file name: the signature's last word
// ("application/x-vnd.Be-Linkwright": "Linkwright") when it is that name
// but for case, else the name with its first letter in upper case.
std::string ClassNameFor(const std::string& fileName, const char* signature);

// _NET_WM_ICON's data for the B_CMAP8 icons (16 x 16 and 32 x 32 palette
// indexes; either may be null): the transparent index becomes alpha 0.
std::vector<unsigned long> IconProperty(const uint8_t* mini, const uint8_t* large);

// The startup notification message that ends the launch of id.
std::string StartupRemoveMessage(const std::string& id);
