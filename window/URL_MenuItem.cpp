#include "URL_MenuItem.h"

#include <Bitmap.h>
#include <Menu.h>
#include <NodeInfo.h>

namespace {

// The room that the icon takes left of the label.
const float kLabelOffset = 20.0f;

}	// namespace

URL_MenuItem::URL_MenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers,
	entry_ref* ref)
	:
	BMenuItem(label, message, shortcut, modifiers),
	fIcon(nullptr)
{
	fIcon = new BBitmap(BRect(0.0, 0.0, 15.0, 15.0), B_CMAP8, false, false);
	if (fIcon != nullptr)
		BNodeInfo::GetTrackerIcon(ref, fIcon, B_MINI_ICON);
}

URL_MenuItem::~URL_MenuItem()
{
	delete fIcon;
}

void URL_MenuItem::GetContentSize(float* width, float* height)
{
	BMenuItem::GetContentSize(width, height);
	if (width != nullptr)
		*width += kLabelOffset;
}

// The icon's left-top is one unit above the content location; the label
// starts 20 to the right, its baseline 4 above the bottom of the content
// area. The menu is left drawing in B_OP_OVER.
void URL_MenuItem::DrawContent()
{
	BMenu* menu = Menu();
	menu->SetDrawingMode(B_OP_OVER);

	BPoint where = ContentLocation();
	where.y -= 1.0;
	if (fIcon != nullptr)
		menu->DrawBitmap(fIcon, where);

	float width;
	float height;
	GetContentSize(&width, &height);
	BPoint labelPoint(where.x + kLabelOffset, where.y + height - 3.0f);
	menu->DrawString(Label(), labelPoint, nullptr);
}

void URL_MenuItem::Highlight(bool on)
{
	BMenuItem::Highlight(on);
}
