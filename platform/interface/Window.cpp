// BWindow: the looper that owns a view tree and a framebuffer, routes the
// display's input to its views and redraws what is invalid after each
// message it handles.
#include "Window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "AppDefs.h"
#include "Application.h"
#include "DisplayBackend.h"
#include "DisplayClient.h"
#include "Framebuffer.h"
#include "InterfaceDefs.h"
#include "Painter.h"
#include "View.h"

namespace {

// Posted to the window when something became invalid outside its own
// message handling, so that it redraws soon.
const uint32 kUpdateMessage = '_UPD';
// Marks the messages that came from the display, so that WaitForIdle can
// count them from the moment they are posted until they are handled.
const char* const kFromDisplayField = "_lw:display";
// Framebuffers are capped here; a larger window shows its left-top part.
const int32 kMaximumPixels = 8192;
const float kLargestSize = 65536;
// Far beyond any screen, yet near enough that left + width, in float, still
// gives back the window's width: a window moved further would lose its size.
const float kFarthestPlace = 1 << 20;

// A window's left-top within reach; false for a place that is not finite.
bool PlaceWithinReach(BPoint* where)
{
	if (!std::isfinite(where->x) || !std::isfinite(where->y))
		return false;
	where->x = std::clamp(where->x, -kFarthestPlace, kFarthestPlace);
	where->y = std::clamp(where->y, -kFarthestPlace, kFarthestPlace);
	return true;
}

int32 PixelCount(float size)
{
	return std::clamp<int32>((int32)std::lround(size) + 1, 1, kMaximumPixels);
}

// The framebuffer is in the screen's device pixels, capped as a logical
// size is.
int32 DevicePixelCount(float size)
{
	return std::min(DisplayBackend::Default().Scale().Count(PixelCount(size)), kMaximumPixels);
}

// Keys that every window answers the same way, before the focus view sees
// them. A letter comes in its "bytes" as the letter itself, with Control or
// Alt (B_COMMAND_KEY) in "modifiers", as the X11 back end sends it; Shift
// and Caps Lock are not looked at.
const int32 kChordKeys = B_CONTROL_KEY | B_COMMAND_KEY | B_OPTION_KEY;
const int32 kAnyChord = -1;

struct WindowShortcut {
	char byte;	// the key's only byte, a letter in lower case
	int32 key;	// for a function key, which one; else 0
	int32 chord;	// exactly these chord keys held, or kAnyChord
	uint32 what;	// posted to the application, or to the window itself
	bool toApplication;
	bool inPopups;	// a pop-up menu's keys are its own, these excepted
};

const WindowShortcut kWindowShortcuts[] = {
	{B_FUNCTION_KEY, B_F1_KEY, kAnyChord, B_ABOUT_REQUESTED, true, true},
	{'q', 0, B_COMMAND_KEY, B_QUIT_REQUESTED, true, false},
	{'q', 0, B_CONTROL_KEY, B_QUIT_REQUESTED, true, false},
	{'w', 0, B_COMMAND_KEY, B_QUIT_REQUESTED, false, false},
	{'w', 0, B_CONTROL_KEY, B_QUIT_REQUESTED, false, false},
};

// The shortcut a key press stands for, or null.
const WindowShortcut* FindWindowShortcut(const char* bytes, int32 key, int32 modifiers,
	bool popup)
{
	if (bytes[0] == '\0' || bytes[1] != '\0')
		return nullptr;
	char byte = (char)std::tolower((unsigned char)bytes[0]);
	for (const WindowShortcut& shortcut : kWindowShortcuts) {
		if (shortcut.byte == byte && (shortcut.key == 0 || shortcut.key == key)
			&& (shortcut.chord == kAnyChord || shortcut.chord == (modifiers & kChordKeys))
			&& (shortcut.inPopups || !popup))
			return &shortcut;
	}
	return nullptr;
}

// The shown B_NAVIGABLE views below view, in the order Tab visits them.
void CollectNavigable(BView* view, std::vector<BView*>* views)
{
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (child->IsHidden())
			continue;
		if ((child->Flags() & B_NAVIGABLE) != 0)
			views->push_back(child);
		CollectNavigable(child, views);
	}
}

}	// namespace

struct BWindow::Private : public DisplayClient {
	explicit Private(BWindow* owner)
		:
		window(owner)
	{
	}

	void PostDisplayMessage(BMessage* message) override
	{
		message->AddBool(kFromDisplayField, true);
		pendingInput++;
		if (window->PostMessage(message) != B_OK)
			pendingInput--;
		delete message;
	}

	bool IsDisplayIdle() const override
	{
		if (waitingForPopup || !started || quitting)
			return true;
		return pendingInput == 0 && !dispatching && (hidden || !needsUpdate)
			&& window->CountPendingMessages() == 0;
	}

	void PostUpdate()
	{
		if (!started || hidden || dispatching || updatePosted.exchange(true))
			return;
		window->PostMessage(kUpdateMessage);
	}

	BView* ViewUnder(BPoint where)
	{
		BView* view = root->ViewAt(where, root->Frame());
		if (view == root)
			view = nullptr;
		if (view == nullptr && type == B_POPUP_WINDOW)
			view = root->ChildAt(root->CountChildren() - 1);
		return view;
	}

	// Tab and Shift-Tab: the focus to the next or previous navigable view,
	// round the end; false when the window has none.
	bool MoveFocus(bool forward)
	{
		std::vector<BView*> views;
		CollectNavigable(root, &views);
		if (views.empty())
			return false;
		auto current = std::find(views.begin(), views.end(), focus);
		int32 count = (int32)views.size();
		int32 index;
		if (current == views.end())
			index = forward ? 0 : count - 1;
		else
			index = ((int32)(current - views.begin()) + (forward ? 1 : count - 1)) % count;
		views[index]->MakeFocus(true);
		return true;
	}

	// The window's own handling of input and window-system messages; false
	// for any other message.
	bool Route(BMessage* message)
	{
		switch (message->what) {
			case B_MOUSE_DOWN:
			case B_MOUSE_MOVED:
			case B_MOUSE_UP:
				RoutePointer(message);
				return true;
			case B_MOUSE_WHEEL_CHANGED:
				RouteWheel(message);
				return true;
			case B_KEY_DOWN:
			case B_KEY_UP:
				RouteKey(message);
				return true;
			case B_WINDOW_RESIZED:
			{
				float width = 0;
				float height = 0;
				if (message->FindFloat("width", &width) == B_OK
					&& message->FindFloat("height", &height) == B_OK)
					window->ApplySize(width, height, false);
				return true;
			}
			case B_WINDOW_MOVED:
			{
				BPoint leftTop;
				if (message->FindPoint("where", &leftTop) == B_OK && PlaceWithinReach(&leftTop)
					&& leftTop != frame.LeftTop()) {
					frame.OffsetTo(leftTop);
					window->FrameMoved(leftTop);
				}
				return true;
			}
			case B_WINDOW_ACTIVATED:
			{
				if (message->HasData("be:bring_forward", B_BOOL_TYPE)) {
					window->Activate(true);
					return true;
				}
				bool isActive = false;
				if (message->FindBool("active", &isActive) != B_OK || isActive == active)
					return true;
				active = isActive;
				window->WindowActivated(isActive);
				root->NotifyWindowActivated(isActive);
				return true;
			}
			case B_QUIT_REQUESTED:
				if (window->QuitRequested())
					window->Quit();
				return true;
			case kUpdateMessage:
				updatePosted = false;
				return true;
			default:
				return false;
		}
	}

	// Presses and releases to the view under the pointer, moves with their
	// transits; all three to the capturing view while there is one.
	void RoutePointer(BMessage* message)
	{
		BPoint where;
		if (message->FindPoint("where", &where) != B_OK)
			return;
		int32 held = 0;
		mouse = where;
		if (message->FindInt32("buttons", &held) == B_OK)
			buttons = (uint32)held;
		BView* target = capture != nullptr ? capture : ViewUnder(where);
		if (message->what == B_MOUSE_DOWN) {
			if (target != nullptr)
				target->MouseDown(target->ConvertFromWindow(where));
			return;
		}
		if (message->what == B_MOUSE_UP) {
			if (buttons == 0)
				capture = nullptr;
			if (target != nullptr)
				target->MouseUp(target->ConvertFromWindow(where));
			return;
		}
		if (capture != nullptr) {
			bool inside = capture->VisibleInWindow().Contains(where);
			capture->MouseMoved(capture->ConvertFromWindow(where),
				inside ? B_INSIDE_VIEW : B_OUTSIDE_VIEW, nullptr);
			return;
		}
		BView* previous = mouseView;
		mouseView = target;
		if (previous != nullptr && previous != target)
			previous->MouseMoved(previous->ConvertFromWindow(where), B_EXITED_VIEW, nullptr);
		if (target != nullptr)
			target->MouseMoved(target->ConvertFromWindow(where),
				target == previous ? B_INSIDE_VIEW : B_ENTERED_VIEW, nullptr);
	}

	void RouteWheel(BMessage* message)
	{
		BPoint where;
		if (message->FindPoint("where", &where) == B_OK)
			mouse = where;
		BView* target = capture != nullptr ? capture : ViewUnder(mouse);
		if (target != nullptr)
			target->MessageReceived(message);
		else
			window->MessageReceived(message);
	}

	// The window's shortcuts and Tab are the platform's; everything else
	// goes to the focus view. A request to close goes through the queue, so
	// that it reaches QuitRequested as the close box's does.
	void RouteKey(BMessage* message)
	{
		const char* bytes = nullptr;
		int32 key = 0;
		int32 modifiers = 0;
		if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr)
			return;
		message->FindInt32("key", &key);
		message->FindInt32("modifiers", &modifiers);
		bool down = message->what == B_KEY_DOWN;
		const WindowShortcut* shortcut
			= down ? FindWindowShortcut(bytes, key, modifiers, type == B_POPUP_WINDOW) : nullptr;
		if (shortcut != nullptr) {
			if (!shortcut->toApplication)
				window->PostMessage(shortcut->what);
			else if (be_app != nullptr)
				be_app->PostMessage(shortcut->what);
			return;
		}
		if (down && bytes[0] == B_TAB && (modifiers & kChordKeys) == 0
			&& MoveFocus((modifiers & B_SHIFT_KEY) == 0))
			return;
		if (focus == nullptr)
			return;
		if (down)
			focus->KeyDown(bytes, (int32)strlen(bytes));
		else
			focus->KeyUp(bytes, (int32)strlen(bytes));
	}

	BWindow* window;
	BView* root = nullptr;
	BRect frame;
	BString title;
	window_type type = B_TITLED_WINDOW;
	uint32 flags = 0;
	uint32 workspaces = 0;
	float minWidth = 0;
	float maxWidth = kLargestSize;
	float minHeight = 0;
	float maxHeight = kLargestSize;
	// The logical pixels of the window, which invalid is in.
	PixelRect Extent() const
	{
		return PixelRect{0, 0, PixelCount(frame.Width()) - 1, PixelCount(frame.Height()) - 1};
	}

	Framebuffer pixels;	// device pixels
	std::unique_ptr<DisplayWindow> display;
	PixelRect invalid;
	BView* focus = nullptr;
	BView* capture = nullptr;
	BView* mouseView = nullptr;
	BPoint mouse;
	uint32 buttons = 0;
	bool active = false;
	bool registered = false;

	// Read by the display's threads without the window's lock.
	std::atomic<bool> hidden{true};
	std::atomic<bool> started{false};
	std::atomic<bool> quitting{false};
	std::atomic<bool> dispatching{false};
	std::atomic<bool> needsUpdate{false};
	std::atomic<bool> updatePosted{false};
	std::atomic<bool> waitingForPopup{false};
	std::atomic<int32> pendingInput{0};
};

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
	:
	BLooper(title),
	fPrivate(std::make_unique<Private>(this))
{
	Initialize(frame, title, type, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	uint32 workspace)
	:
	BLooper(title),
	fPrivate(std::make_unique<Private>(this))
{
	window_type type = B_TITLED_WINDOW;
	if (feel == B_MODAL_APP_WINDOW_FEEL)
		type = B_MODAL_WINDOW;
	else if (feel == B_FLOATING_APP_WINDOW_FEEL)
		type = B_FLOATING_WINDOW;
	else if (look == B_BORDERED_WINDOW_LOOK || look == B_NO_BORDER_WINDOW_LOOK)
		type = B_BORDERED_WINDOW;
	else if (look == B_DOCUMENT_WINDOW_LOOK)
		type = B_DOCUMENT_WINDOW;
	Initialize(frame, title, type, flags, workspace);
}

void BWindow::Initialize(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspace)
{
	Private& p = *fPrivate;
	if (!frame.IsValid() || !std::isfinite(frame.Width()) || !std::isfinite(frame.Height()))
		frame = BRect(0, 0, 0, 0);
	frame = DisplayBackend::Default().FitFrame(frame);
	p.frame = frame;
	p.title = title != nullptr ? title : "";
	p.type = type;
	p.flags = flags;
	p.workspaces = workspace;
	p.pixels.SetSize(DevicePixelCount(frame.Width()), DevicePixelCount(frame.Height()));

	p.root = new BView(Bounds(), "_top_", B_FOLLOW_ALL_SIDES, 0);
	p.root->fIsRoot = true;
	p.root->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	p.root->AttachTo(this);

	DisplayWindowSettings settings;
	settings.frame = frame;
	settings.title = p.title;
	settings.popup = type == B_POPUP_WINDOW;
	settings.secondary = type == B_MODAL_WINDOW || type == B_FLOATING_WINDOW;
	settings.notZoomable = (flags & B_NOT_ZOOMABLE) != 0;
	settings.notResizable = (flags & B_NOT_RESIZABLE) != 0;
	settings.notClosable = (flags & B_NOT_CLOSABLE) != 0;
	p.display = DisplayBackend::Default().CreateWindow(fPrivate.get(), this, settings);
	p.invalid = p.Extent();
}

BWindow::~BWindow()
{
	Private& p = *fPrivate;
	// First, so that the display neither posts to nor asks about a window
	// that is going away.
	p.display.reset();
	if (p.registered && be_app != nullptr)
		be_app->RemoveWindowLooper(this);
	p.root->DetachFrom();
	p.root->NotifyAllDetached();
	delete p.root;
}

void BWindow::Quit()
{
	Private& p = *fPrivate;
	p.quitting = true;
	if (p.display != nullptr)
		p.display->Hide();
	if (p.registered && be_app != nullptr)
		be_app->RemoveWindowLooper(this);
	p.registered = false;
	if (!p.started) {
		// No thread to end: the window goes at once.
		delete this;
		return;
	}
	BLooper::Quit();
}

bool BWindow::QuitRequested()
{
	return true;
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	Private& p = *fPrivate;
	p.dispatching = true;
	bool fromDisplay = false;
	message->FindBool(kFromDisplayField, &fromDisplay);

	if (handler != nullptr && handler != this)
		BLooper::DispatchMessage(message, handler);
	else if (!p.Route(message))
		BLooper::DispatchMessage(message, handler);

	UpdateIfNeeded();
	if (fromDisplay)
		p.pendingInput--;
	p.dispatching = false;
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}
void BWindow::WindowActivated(bool) {}

void BWindow::Show()
{
	Private& p = *fPrivate;
	if (!p.hidden)
		return;
	p.hidden = false;
	p.display->Show();
	InvalidateArea(Bounds());
	if (p.started)
		return;
	p.started = true;
	if (be_app != nullptr) {
		be_app->AddWindowLooper(this);
		p.registered = true;
	}
	p.needsUpdate = true;
	p.updatePosted = true;
	Run();
	PostMessage(kUpdateMessage);
}

void BWindow::Hide()
{
	Private& p = *fPrivate;
	if (p.hidden)
		return;
	p.hidden = true;
	p.display->Hide();
}

bool BWindow::IsHidden() const
{
	return fPrivate->hidden;
}

void BWindow::AddChild(BView* child, BView* before)
{
	fPrivate->root->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fPrivate->root->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fPrivate->root->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fPrivate->root->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	BView* root = fPrivate->root;
	for (int32 i = 0; i < root->CountChildren(); i++) {
		if (BView* found = root->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

BView* BWindow::CurrentFocus() const
{
	return fPrivate->focus;
}

BRect BWindow::Frame() const
{
	return fPrivate->frame;
}

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fPrivate->frame.Width(), fPrivate->frame.Height());
}

void BWindow::MoveTo(BPoint where)
{
	Private& p = *fPrivate;
	if (!PlaceWithinReach(&where))
		return;
	BRect moved = DisplayBackend::Default().FitFrame(p.frame.OffsetToCopy(where));
	if (moved == p.frame)
		return;
	p.frame = moved;
	p.display->SetFrame(p.frame);
	FrameMoved(p.frame.LeftTop());
}

void BWindow::MoveTo(float x, float y)
{
	MoveTo(BPoint(x, y));
}

void BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fPrivate->frame.LeftTop() + BPoint(dx, dy));
}

void BWindow::ResizeTo(float width, float height)
{
	ApplySize(width, height, true);
}

void BWindow::ResizeBy(float dw, float dh)
{
	ResizeTo(fPrivate->frame.Width() + dw, fPrivate->frame.Height() + dh);
}

void BWindow::ApplySize(float width, float height, bool tellDisplay)
{
	Private& p = *fPrivate;
	if (!std::isfinite(width) || !std::isfinite(height))
		return;
	width = std::clamp(width, p.minWidth, p.maxWidth);
	height = std::clamp(height, p.minHeight, p.maxHeight);
	// The window system has the last word on the size (X carries none beyond
	// 32767), and a size fits the same wherever the window lies.
	BRect fitted = DisplayBackend::Default().FitFrame(BRect(0, 0, width, height));
	width = fitted.Width();
	height = fitted.Height();
	bool changed = width != p.frame.Width() || height != p.frame.Height();
	if (changed) {
		p.frame.right = p.frame.left + width;
		p.frame.bottom = p.frame.top + height;
		p.pixels.SetSize(DevicePixelCount(width), DevicePixelCount(height));
		p.root->SetFrame(Bounds());
		InvalidateArea(Bounds());
	}
	// The window system may have asked for a size outside the limits; tell
	// it the size the window took.
	if (tellDisplay || changed)
		p.display->SetFrame(p.frame);
	if (changed)
		FrameResized(width, height);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	Private& p = *fPrivate;
	auto sane = [](float value, float fallback) {
		return std::isfinite(value) ? std::clamp(value, 0.0f, kLargestSize) : fallback;
	};
	p.minWidth = sane(minWidth, 0);
	p.maxWidth = std::max(p.minWidth, sane(maxWidth, kLargestSize));
	p.minHeight = sane(minHeight, 0);
	p.maxHeight = std::max(p.minHeight, sane(maxHeight, kLargestSize));
	p.display->SetSizeLimits(p.minWidth, p.maxWidth, p.minHeight, p.maxHeight);
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
	float* maxHeight) const
{
	const Private& p = *fPrivate;
	if (minWidth != nullptr)
		*minWidth = p.minWidth;
	if (maxWidth != nullptr)
		*maxWidth = p.maxWidth;
	if (minHeight != nullptr)
		*minHeight = p.minHeight;
	if (maxHeight != nullptr)
		*maxHeight = p.maxHeight;
}

const char* BWindow::Title() const
{
	return fPrivate->title.String();
}

void BWindow::SetTitle(const char* title)
{
	fPrivate->title = title != nullptr ? title : "";
	fPrivate->display->SetTitle(fPrivate->title.String());
}

window_type BWindow::Type() const
{
	return fPrivate->type;
}

window_look BWindow::Look() const
{
	switch (fPrivate->type) {
		case B_DOCUMENT_WINDOW:
			return B_DOCUMENT_WINDOW_LOOK;
		case B_MODAL_WINDOW:
			return B_MODAL_WINDOW_LOOK;
		case B_BORDERED_WINDOW:
			return B_BORDERED_WINDOW_LOOK;
		case B_FLOATING_WINDOW:
			return B_FLOATING_WINDOW_LOOK;
		case B_POPUP_WINDOW:
			return B_NO_BORDER_WINDOW_LOOK;
		default:
			return B_TITLED_WINDOW_LOOK;
	}
}

window_feel BWindow::Feel() const
{
	switch (fPrivate->type) {
		case B_MODAL_WINDOW:
			return B_MODAL_APP_WINDOW_FEEL;
		case B_FLOATING_WINDOW:
			return B_FLOATING_APP_WINDOW_FEEL;
		default:
			return B_NORMAL_WINDOW_FEEL;
	}
}

uint32 BWindow::Flags() const
{
	return fPrivate->flags;
}

uint32 BWindow::Workspaces() const
{
	return fPrivate->workspaces;
}

void BWindow::Activate(bool active)
{
	if (active && !fPrivate->hidden)
		fPrivate->display->Activate();
}

bool BWindow::IsActive() const
{
	return fPrivate->active;
}

void BWindow::UpdateIfNeeded()
{
	Private& p = *fPrivate;
	if (p.hidden || p.quitting)
		return;
	PixelRect area = p.invalid.Intersect(p.Extent());
	p.invalid = PixelRect{};
	if (!area.IsEmpty()) {
		DeviceScale scale = DisplayBackend::Default().Scale();
		BPainter painter(p.pixels, scale);
		p.root->DrawTree(painter, area);
		p.display->Present(p.pixels, scale.Device(area).Intersect(p.pixels.Extent()));
	}
	// A view that invalidated itself while drawing asks for another pass.
	p.needsUpdate = !p.invalid.IsEmpty();
}

void BWindow::Flush() const
{
	// Every update is shown as soon as it is drawn; nothing waits.
}

void BWindow::Sync() const
{
	// As Flush: drawing is never left pending.
}

void BWindow::SetWaitingForPopup(bool waiting)
{
	fPrivate->waitingForPopup = waiting;
}

bool BWindow::IsWaitingForPopup() const
{
	return fPrivate->waitingForPopup;
}

void BWindow::InvalidateArea(BRect windowRect)
{
	Private& p = *fPrivate;
	PixelRect area = pixel_rect_for(windowRect).Intersect(p.Extent());
	if (area.IsEmpty())
		return;
	p.invalid = p.invalid.Union(area);
	p.needsUpdate = true;
	p.PostUpdate();
}

void BWindow::SetFocusView(BView* view)
{
	fPrivate->focus = view;
}

void BWindow::SetMouseCapture(BView* view)
{
	fPrivate->capture = view;
}

void BWindow::GetMouseState(BPoint* where, uint32* buttons) const
{
	*where = fPrivate->mouse;
	*buttons = fPrivate->buttons;
}

void BWindow::ViewDetached(BView* view)
{
	Private& p = *fPrivate;
	if (view->IsAncestorOf(p.focus))
		p.focus = nullptr;
	if (view->IsAncestorOf(p.capture))
		p.capture = nullptr;
	if (view->IsAncestorOf(p.mouseView))
		p.mouseView = nullptr;
}
