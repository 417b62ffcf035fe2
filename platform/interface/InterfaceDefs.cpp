// The standard user-interface colours (a calm light-grey desktop look) and
// tint_color, which the widgets use to derive bevel shades from them.
#include "InterfaceDefs.h"

#include <algorithm>
#include <cmath>

rgb_color ui_color(color_which which)
{
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
			return make_color(216, 216, 216);
		case B_MENU_BACKGROUND_COLOR:
			return make_color(232, 232, 232);
		case B_WINDOW_TAB_COLOR:
			return make_color(176, 192, 216);
		case B_KEYBOARD_NAVIGATION_COLOR:
			return make_color(51, 102, 204);
		case B_DESKTOP_COLOR:
			return make_color(51, 102, 152);
		case B_MENU_SELECTION_BACKGROUND_COLOR:
			return make_color(115, 145, 200);
		case B_MENU_SELECTED_ITEM_TEXT_COLOR:
			return make_color(255, 255, 255);
		case B_DOCUMENT_BACKGROUND_COLOR:
			return make_color(255, 255, 255);
		case B_CONTROL_BACKGROUND_COLOR:
			return make_color(245, 245, 245);
		case B_CONTROL_BORDER_COLOR:
			return make_color(120, 120, 120);
		case B_LIST_SELECTED_BACKGROUND_COLOR:
			return make_color(180, 200, 230);
		case B_MENU_ITEM_TEXT_COLOR:
		case B_PANEL_TEXT_COLOR:
		case B_DOCUMENT_TEXT_COLOR:
			return make_color(0, 0, 0);
	}
	return make_color(0, 0, 0);
}

// A tint below 1 moves each channel towards white (0 is white), above 1
// towards black (2 is black); 1 leaves the colour as it is. Alpha is kept.
rgb_color tint_color(rgb_color color, float tint)
{
	if (std::isnan(tint))
		return color;
	tint = std::clamp(tint, 0.0f, 2.0f);
	auto channel = [tint](uint8 value) -> uint8 {
		float result = tint <= 1.0f ? 255.0f - (255.0f - value) * tint : value * (2.0f - tint);
		return (uint8)std::lround(std::clamp(result, 0.0f, 255.0f));
	};
	return make_color(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}
