// The focus indication as the tests of the widgets and of the program see
// it: the pixels of a rectangle's outline that show the keyboard navigation
// colour in what the headless screen shows of a window. Header only: it
// needs the interface kit, which only the tests that use it link.
#pragma once

#include <HeadlessScreen.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BWindow;

namespace lwtest {

// How many pixels of the outline (window coordinates) have the keyboard
// navigation colour; total gets the outline's length.
inline int32 FocusColoredOutline(BWindow* window, BRect outline, int32* total)
{
	rgb_color navigation = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
	int32 found = 0;
	*total = 0;
	for (int32 y = (int32)outline.top; y <= (int32)outline.bottom; y++) {
		for (int32 x = (int32)outline.left; x <= (int32)outline.right; x++) {
			if (y != outline.top && y != outline.bottom && x != outline.left && x != outline.right)
				continue;
			(*total)++;
			found += HeadlessScreen::WindowPixel(window, x, y) == navigation ? 1 : 0;
		}
	}
	return found;
}

}	// namespace lwtest
