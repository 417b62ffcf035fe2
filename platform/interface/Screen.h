// BScreen: the screen a window lies on. Frame is in screen coordinates with
// its left-top at (0, 0): (0, 0, width - 1, height - 1).
#pragma once

#include "GraphicsDefs.h"
#include "Rect.h"

class BWindow;

struct screen_id {
	int32 id;
};

const screen_id B_MAIN_SCREEN_ID = {0};

class BScreen {
public:
	BScreen(screen_id id = B_MAIN_SCREEN_ID);
	BScreen(BWindow* window);
	~BScreen();

	bool IsValid() const;
	BRect Frame() const;
	color_space ColorSpace() const;

private:
	BRect fFrame;
	bool fValid;
};
