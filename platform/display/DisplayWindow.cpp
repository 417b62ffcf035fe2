// DisplayWindow: what both back ends' windows have in common.
#include "DisplayWindow.h"

DisplayWindow::DisplayWindow(DisplayClient* client, const void* owner, bool popup)
	:
	fClient(client),
	fOwner(owner),
	fPopup(popup)
{
}

DisplayWindow::~DisplayWindow() = default;
