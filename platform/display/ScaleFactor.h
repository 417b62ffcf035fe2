// ScaleFactor: the one scale factor of the platform, device pixels per
// logical pixel, read once by the back end when it starts. LW_SCALE (a
// number) when set; else GDK_SCALE (a whole number) when set; else the X
// resources' Xft.dpi divided by 96 and rounded to the nearest quarter (96
// gives 1, 120 gives 1.25, 144 gives 1.5, 192 gives 2), a density below 96
// giving 1; else 1. A value that is not a number of its kind, or a factor
// outside DeviceScale's range, is warned about on stderr and the next
// source is asked.
#pragma once

#include "DeviceScale.h"

struct ScaleSources {
	const char* lwScale = nullptr;	// LW_SCALE
	const char* gdkScale = nullptr;	// GDK_SCALE
	// The X resources (RESOURCE_MANAGER of the root window), "name:\tvalue"
	// lines; null without X.
	const char* resources = nullptr;
};

DeviceScale scale_factor_from(const ScaleSources& sources);
// The variables of the process, and resources as given.
DeviceScale scale_factor_of_process(const char* resources);
