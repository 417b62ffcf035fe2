// MenuWindow: placing, showing and tracking a pop-up menu.
#include "MenuWindow.h"

#include <algorithm>

#include "InterfaceDefs.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Screen.h"

BMenuItem* MenuWindow::Track(BMenu* menu, BRect anchor, BWindow* owner)
{
	BRect frame = PlaceMenu(menu, anchor, owner);
	menu->MoveTo(0, 0);
	menu->ResizeTo(frame.Width(), frame.Height());
	menu->LayoutItems();
	BMenuItem* marked = menu->FindMarked();
	menu->SelectItem(marked != nullptr && marked->IsEnabled() ? marked : nullptr);

	MenuWindow* window = new MenuWindow(menu, frame, owner);
	window->Show();
	window->MarkOwnerWaiting();
	int32 index = window->WaitForResult();

	window->Lock();
	window->RemoveChild(menu);
	window->Quit();
	menu->SelectItem(nullptr);
	return menu->ItemAt(index);
}

MenuWindow::MenuWindow(BMenu* menu, BRect frame, BWindow* owner)
	:
	BWindow(frame, "menu", B_POPUP_WINDOW,
		B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
	fMenu(menu),
	fOwner(owner),
	fFinished(false),
	fChosenIndex(-1)
{
	AddChild(menu);
	menu->MakeFocus(true);
}

bool MenuWindow::QuitRequested()
{
	Finish(-1);
	return false;
}

// Below the anchor, or above it when the screen has no room below; pushed
// left when it would stick out on the right.
BRect MenuWindow::PlaceMenu(BMenu* menu, BRect anchor, BWindow* owner)
{
	float width = 0;
	float height = 0;
	menu->GetPreferredSize(&width, &height);
	width = std::max(width, anchor.Width());

	BRect screen = BScreen(owner).Frame();
	BPoint leftTop(anchor.left, anchor.bottom + 1);
	if (leftTop.y + height > screen.bottom && anchor.top - 1 - height >= screen.top)
		leftTop.y = anchor.top - 1 - height;
	if (leftTop.x + width > screen.right)
		leftTop.x = std::max(screen.left, screen.right - width);
	return BRect(leftTop.x, leftTop.y, leftTop.x + width, leftTop.y + height);
}

// The owner counts as idle while it waits for the pop-up, but only once the
// pop-up is shown: a window not yet shown counts as idle too, and an
// observer that saw both idle in between would act on a screen without the
// menu. Taking the pop-up's lock and giving it back makes whoever waits for
// the screen to settle look again. A pop-up that already has its result
// (chosen before this ran) leaves the owner as it is.
void MenuWindow::MarkOwnerWaiting()
{
	if (fOwner == nullptr)
		return;
	{
		std::lock_guard<std::mutex> lock(fResultLock);
		if (fFinished)
			return;
		fOwner->SetWaitingForPopup(true);
	}
	if (Lock())
		Unlock();
}

int32 MenuWindow::WaitForResult()
{
	std::unique_lock<std::mutex> lock(fResultLock);
	fResultReady.wait(lock, [this] { return fFinished; });
	return fChosenIndex;
}

// The owner stops counting as idle here, in the pop-up's thread and before
// it is woken, so that no observer sees both windows idle between the
// choice and the owner's handling of it.
void MenuWindow::Finish(int32 index)
{
	{
		std::lock_guard<std::mutex> lock(fResultLock);
		if (fFinished)
			return;
		fFinished = true;
		fChosenIndex = index;
		if (fOwner != nullptr)
			fOwner->SetWaitingForPopup(false);
	}
	fResultReady.notify_one();
}

bool MenuWindow::IsFinished()
{
	std::lock_guard<std::mutex> lock(fResultLock);
	return fFinished;
}

void MenuWindow::PointerMoved(BPoint where)
{
	if (IsFinished())
		return;
	fMenu->SelectItem(fMenu->ItemAtPoint(where));
}

void MenuWindow::PointerPressed(BPoint where)
{
	if (IsFinished())
		return;
	if (!fMenu->Bounds().Contains(where)) {
		Finish(-1);
		return;
	}
	fMenu->SelectItem(fMenu->ItemAtPoint(where));
}

// A release outside the items (the end of the click that opened the menu,
// or on a separator) leaves the menu open.
void MenuWindow::PointerReleased(BPoint where)
{
	BMenuItem* item = IsFinished() ? nullptr : fMenu->ItemAtPoint(where);
	if (item != nullptr)
		Finish(fMenu->IndexOf(item));
}

void MenuWindow::KeyPressed(const char* bytes)
{
	if (IsFinished())
		return;
	switch (bytes[0]) {
		case B_UP_ARROW:
			MoveHighlight(-1);
			break;
		case B_DOWN_ARROW:
			MoveHighlight(1);
			break;
		case B_ENTER:
		case B_SPACE:
			if (BMenuItem* selected = fMenu->SelectedItem())
				Finish(fMenu->IndexOf(selected));
			break;
		case B_ESCAPE:
			Finish(-1);
			break;
	}
}

// At either end the highlight stays where it is.
void MenuWindow::MoveHighlight(int direction)
{
	BMenuItem* next = fMenu->NextSelectable(fMenu->SelectedItem(), direction);
	if (next != nullptr)
		fMenu->SelectItem(next);
}
