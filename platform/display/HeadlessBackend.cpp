// HeadlessBackend: the virtual screen, its window stack and input routing.
#include "HeadlessBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "AppDefs.h"
#include "DisplayClient.h"
#include "Message.h"

namespace {

// The desktop behind the windows, as the interface kit's B_DESKTOP_COLOR.
const uint32 kDesktopPixel = 0xff336698;
// Windows may be moved anywhere; their place on the screen is clamped far
// outside it first, so that adding their size never overflows an int32.
const float kPlaceLimit = 1 << 24;

// Clamping comes before rounding, so a far-off value still fits the cast: 1e9 becomes 16777216,
// while 10.5 becomes 11.
int32 ScreenPlace(float value)
{
	return (int32)std::lround(std::clamp(value, -kPlaceLimit, kPlaceLimit));
}

}	// namespace

// Stacking, activation and frame changes go to the back end and run under its lock. Pixels have
// their own lock, so Present never waits for the back end's. Where both are needed, the back end's
// lock is taken first.
class HeadlessWindow : public DisplayWindow {
public:
	HeadlessWindow(HeadlessBackend* backend, DisplayClient* client, const void* owner,
		const DisplayWindowSettings& settings)
		:
		DisplayWindow(client, owner, settings.popup),
		fFrame(settings.frame),
		fBackend(backend)
	{
	}

	// The back end keeps raw pointers to this window, so it must forget them before the members
	// go. If the window is active, Remove still posts a deactivation to its client, which
	// therefore has to be alive here.
	~HeadlessWindow() override { fBackend->Remove(this); }

	void SetTitle(const char*) override {}
	void SetFrame(BRect frame) override { fBackend->SetFrame(this, frame); }
	void SetSizeLimits(float, float, float, float) override {}
	void Show() override { fBackend->Show(this); }
	void Hide() override { fBackend->Hide(this); }
	void Activate() override { fBackend->Activate(this); }

	void Present(const Framebuffer& pixels, PixelRect area) override
	{
		std::lock_guard<std::mutex> guard(fPixelsLock);
		// After a size change the old pixels no longer match, so the whole extent is copied,
		// however small the requested area.
		if (fPixels.Width() != pixels.Width() || fPixels.Height() != pixels.Height()) {
			fPixels.SetSize(pixels.Width(), pixels.Height());
			area = pixels.Extent();
		}
		fPixels.CopyFrom(pixels, area);
	}

	// A copy of what the screen shows of this window, and one pixel of it
	// (0 outside).
	Framebuffer ShownPixels() const
	{
		std::lock_guard<std::mutex> guard(fPixelsLock);
		return fPixels;
	}

	uint32 ShownPixel(int32 x, int32 y) const
	{
		std::lock_guard<std::mutex> guard(fPixelsLock);
		return fPixels.Pixel(x, y);
	}

	// Guarded by the back end's lock.
	BRect fFrame;
	// Kept in step with membership of fStack by Show and Hide, which makes a repeated call to
	// either do nothing.
	bool fShown = false;

private:
	HeadlessBackend* fBackend;
	// Guards fPixels; leaf lock.
	mutable std::mutex fPixelsLock;
	Framebuffer fPixels;	// what the screen shows of the window
};

HeadlessBackend::HeadlessBackend(int32 width, int32 height, DeviceScale scale)
	:
	DisplayBackend(scale),
	fWidth(width),
	fHeight(height)
{
}

HeadlessBackend::~HeadlessBackend() = default;

// The caller owns the window; fWindows only refers to it. A window is listed from here on, shown
// or not, so Find and AllIdle cover hidden windows too, while fStack gets it only in Show.
std::unique_ptr<DisplayWindow> HeadlessBackend::CreateWindow(DisplayClient* client,
	const void* owner, const DisplayWindowSettings& settings)
{
	auto window = std::make_unique<HeadlessWindow>(this, client, owner, settings);
	std::lock_guard<std::mutex> guard(fLock);
	fWindows.push_back(window.get());
	return window;
}

BRect HeadlessBackend::ScreenFrame()
{
	DeviceScale scale = Scale();
	return BRect(0, 0, scale.LogicalLength(fWidth) - 1, scale.LogicalLength(fHeight) - 1);
}

void HeadlessBackend::Remove(HeadlessWindow* window)
{
	std::lock_guard<std::mutex> guard(fLock);
	std::erase(fWindows, window);
	// The window has to leave the stack before TopmostNormal runs below, or it could be chosen as
	// its own successor.
	std::erase(fStack, window);
	if (fGrab == window)
		fGrab = nullptr;
	fInput.Forget(window);
	if (fActive == window)
		SetActive(TopmostNormal());
}

void HeadlessBackend::Show(HeadlessWindow* window)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (window->fShown)
		return;
	window->fShown = true;
	if (window->IsPopup()) {
		fStack.push_back(window);
		// As an X pointer grab does: a pop-up shown while a button is held
		// (a menu opened by a press) gets the rest of that press.
		if (fButtons != 0)
			fGrab = window;
	} else {
		// fStack runs from bottom to top with all pop-ups at the end. Showing C over [A, B, P],
		// where P is a pop-up, gives [A, B, C, P]; without a pop-up, C goes last.
		auto firstPopup = std::find_if(fStack.begin(), fStack.end(),
			[](HeadlessWindow* shown) { return shown->IsPopup(); });
		fStack.insert(firstPopup, window);
		SetActive(window);
	}
}

void HeadlessBackend::Hide(HeadlessWindow* window)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (!window->fShown)
		return;
	window->fShown = false;
	std::erase(fStack, window);
	if (fGrab == window)
		fGrab = nullptr;
	// Focus passes to the highest normal window left, or to none. Hiding a pop-up changes nothing
	// here, since showing one never made it active.
	if (fActive == window)
		SetActive(TopmostNormal());
}

void HeadlessBackend::Activate(HeadlessWindow* window)
{
	std::lock_guard<std::mutex> guard(fLock);
	Raise(window);
}

// The caller holds fLock, which is not recursive. Hidden windows are ignored, so activating one
// before Show has no later effect.
void HeadlessBackend::Raise(HeadlessWindow* window)
{
	if (!window->fShown || window->IsPopup())
		return;
	// To the top of the normal windows, below any pop-up.
	std::erase(fStack, window);
	// Searched only after the erase, which invalidates iterators. Raising A in [A, B, P] gives [B,
	// A, P].
	auto firstPopup = std::find_if(fStack.begin(), fStack.end(),
		[](HeadlessWindow* shown) { return shown->IsPopup(); });
	fStack.insert(firstPopup, window);
	SetActive(window);
}

void HeadlessBackend::SetFrame(HeadlessWindow* window, BRect frame)
{
	std::lock_guard<std::mutex> guard(fLock);
	window->fFrame = frame;
}

HeadlessWindow* HeadlessBackend::TopmostNormal() const
{
	for (auto shown = fStack.rbegin(); shown != fStack.rend(); ++shown) {
		if (!(*shown)->IsPopup())
			return *shown;
	}
	return nullptr;
}

// Called with fLock held, which is allowed because PostDisplayMessage neither blocks nor takes the
// window's lock. The old window hears of its loss before the new one hears of its gain; null
// leaves no window active.
void HeadlessBackend::SetActive(HeadlessWindow* window)
{
	if (window == fActive)
		return;
	auto post = [](HeadlessWindow* target, bool active) {
		BMessage* message = new BMessage(B_WINDOW_ACTIVATED);
		message->AddBool("active", active);
		target->Client()->PostDisplayMessage(message);
	};
	if (fActive != nullptr)
		post(fActive, false);
	fActive = window;
	if (fActive != nullptr)
		post(fActive, true);
}

// A grab wins over everything, then a pop-up on top of the stack takes the pointer even outside
// its frame, so a menu can notice a click elsewhere. Only then does position decide, from the top
// window down.
HeadlessWindow* HeadlessBackend::PointerTarget(BPoint where) const
{
	if (fGrab != nullptr)
		return fGrab;
	if (!fStack.empty() && fStack.back()->IsPopup())
		return fStack.back();
	for (auto shown = fStack.rbegin(); shown != fStack.rend(); ++shown) {
		// A frame from left 10 to right 19 takes x from 10 up to but not including 20, so 19.5
		// hits and 20 misses.
		BRect frame = (*shown)->fFrame;
		// The content covers whole pixels up to right + 1, as its
		// framebuffer does.
		if (where.x >= frame.left && where.x < frame.right + 1 && where.y >= frame.top
			&& where.y < frame.bottom + 1)
			return *shown;
	}
	return nullptr;
}

// A pop-up on top takes the keys while fActive stays as it was, so typing returns to the active
// window once the pop-up is gone.
HeadlessWindow* HeadlessBackend::KeyTarget() const
{
	if (!fStack.empty() && fStack.back()->IsPopup())
		return fStack.back();
	return fActive;
}

HeadlessWindow* HeadlessBackend::Find(const void* owner) const
{
	for (HeadlessWindow* window : fWindows) {
		if (window->Owner() == owner)
			return window;
	}
	return nullptr;
}

// With the frame's corner at (100, 50), the point (130, 60) becomes (30, 10); under a grab the
// result can be negative. The buttons are read from fButtons, so callers update that first.
PointerState HeadlessBackend::PointerIn(HeadlessWindow* target, BPoint where) const
{
	return PointerState{where - target->fFrame.LeftTop(), where, fButtons, 0};
}

void HeadlessBackend::PostPointer(uint32 what, BPoint where)
{
	HeadlessWindow* target = PointerTarget(where);
	if (target != nullptr) {
		target->Client()->PostDisplayMessage(
			InputBuilder::Pointer(what, PointerIn(target, where), system_time()));
	}
}

// For presses and releases, with fLock already held: the window sees a move only if the pointer
// really changed place. MoveMouse, in contrast, posts one every time.
void HeadlessBackend::MovePointer(BPoint where)
{
	if (fPointer == where)
		return;
	fPointer = where;
	PostPointer(B_MOUSE_MOVED, where);
}

void HeadlessBackend::MoveMouse(BPoint where)
{
	std::lock_guard<std::mutex> guard(fLock);
	fPointer = where;
	PostPointer(B_MOUSE_MOVED, where);
}

void HeadlessBackend::MouseDown(BPoint where, uint32 buttons, bigtime_t when)
{
	std::lock_guard<std::mutex> guard(fLock);
	MovePointer(where);
	HeadlessWindow* target = PointerTarget(where);
	int32 clicks = fInput.CountClick(target, buttons, where, when);
	// Set after the move was posted and before the press is, so the move reports the earlier
	// buttons and the press includes the new ones.
	fButtons |= buttons;
	// Raising first queues the activation ahead of the press. Raise itself leaves pop-ups where
	// they are.
	if (target != nullptr && target != fActive)
		Raise(target);
	if (target != nullptr) {
		target->Client()->PostDisplayMessage(
			InputBuilder::MouseDown(PointerIn(target, where), clicks, when));
	}
	// Later moves and the release go to the pressed window even outside its frame. As fLock is
	// held throughout, a pop-up shown in answer to this press sets its own grab afterwards and is
	// not overwritten here.
	fGrab = target;
}

void HeadlessBackend::MouseUp(BPoint where)
{
	std::lock_guard<std::mutex> guard(fLock);
	MovePointer(where);
	// All buttons count as released at once. They are cleared before the post so that the message
	// reports none, and the grab is dropped after it so that the release reaches the window that
	// had the press.
	fButtons = 0;
	PostPointer(B_MOUSE_UP, where);
	fGrab = nullptr;
}

void HeadlessBackend::Wheel(BPoint where, float deltaY)
{
	std::lock_guard<std::mutex> guard(fLock);
	// The new place is recorded without a move message, so a press at the same point right after
	// sends none either.
	fPointer = where;
	HeadlessWindow* target = PointerTarget(where);
	if (target != nullptr) {
		target->Client()->PostDisplayMessage(
			InputBuilder::Wheel(PointerIn(target, where), deltaY, system_time()));
	}
}

void HeadlessBackend::TypeKey(const char* bytes, uint32 modifiers, int32 key)
{
	std::lock_guard<std::mutex> guard(fLock);
	HeadlessWindow* target = KeyTarget();
	if (target == nullptr || bytes == nullptr)
		return;
	target->Client()->PostDisplayMessage(
		InputBuilder::KeyDown(bytes, key, modifiers, system_time()));
}

// Only queues the request; true means that the window was found, not that it closed.
bool HeadlessBackend::CloseWindow(const void* owner)
{
	std::lock_guard<std::mutex> guard(fLock);
	HeadlessWindow* window = Find(owner);
	if (window == nullptr)
		return false;
	window->Client()->PostDisplayMessage(new BMessage(B_QUIT_REQUESTED));
	return true;
}

// With no windows the answer is true. fLock keeps the windows from being removed during the walk,
// and IsDisplayIdle takes no lock that could deadlock with it.
bool HeadlessBackend::AllIdle()
{
	std::lock_guard<std::mutex> guard(fLock);
	return std::all_of(fWindows.begin(), fWindows.end(),
		[](HeadlessWindow* window) { return window->Client()->IsDisplayIdle(); });
}

Framebuffer HeadlessBackend::Compose()
{
	Framebuffer screen(fWidth, fHeight);
	for (int32 y = 0; y < fHeight; y++)
		std::fill_n(screen.Row(y), fWidth, kDesktopPixel);
	std::lock_guard<std::mutex> guard(fLock);
	// Bottom to top, so higher windows overwrite lower ones; pixels are copied, not blended.
	for (HeadlessWindow* window : fStack) {
		Framebuffer pixels = window->ShownPixels();
		int32 left = Scale().Edge(ScreenPlace(window->fFrame.left));
		int32 top = Scale().Edge(ScreenPlace(window->fFrame.top));
		// Clipped to the screen before copying. A window placed at -20 starts at screen column 0,
		// and its row is then read from column 20.
		PixelRect area = PixelRect{left, top, left + pixels.Width() - 1, top + pixels.Height() - 1}
			.Intersect(screen.Extent());
		if (area.IsEmpty())
			continue;
		for (int32 y = area.top; y <= area.bottom; y++) {
			memcpy(screen.Row(y) + area.left, pixels.Row(y - top) + (area.left - left),
				(size_t)area.Width() * 4);
		}
	}
	return screen;
}

uint32 HeadlessBackend::ScreenPixel(int32 x, int32 y)
{
	if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
		return 0;
	std::lock_guard<std::mutex> guard(fLock);
	DeviceScale scale = Scale();
	// Top to bottom, ending at the first window that covers the point, which is the one Compose
	// would have drawn last there.
	for (auto shown = fStack.rbegin(); shown != fStack.rend(); ++shown) {
		BRect frame = (*shown)->fFrame;
		int32 left = scale.Edge(ScreenPlace(frame.left));
		int32 top = scale.Edge(ScreenPlace(frame.top));
		// The far edge is scaled as a position, not as a length, so a neighbour starting one
		// logical pixel further on meets it without gap or overlap. At scale 1, left 10 and width
		// 19 end at 29.
		int32 right = scale.Edge(ScreenPlace(frame.left) + ScreenPlace(frame.Width()) + 1) - 1;
		int32 bottom = scale.Edge(ScreenPlace(frame.top) + ScreenPlace(frame.Height()) + 1) - 1;
		if (x >= left && y >= top && x <= right && y <= bottom)
			return (*shown)->ShownPixel(x - left, y - top);
	}
	return kDesktopPixel;
}

bool HeadlessBackend::WindowPixels(const void* owner, Framebuffer* pixels)
{
	std::lock_guard<std::mutex> guard(fLock);
	HeadlessWindow* window = Find(owner);
	if (window == nullptr)
		return false;
	*pixels = window->ShownPixels();
	return true;
}

// False only for an unknown owner, with pixel left untouched; a position outside the window still
// returns true and gives 0.
bool HeadlessBackend::WindowPixel(const void* owner, int32 x, int32 y, uint32* pixel)
{
	std::lock_guard<std::mutex> guard(fLock);
	HeadlessWindow* window = Find(owner);
	if (window == nullptr)
		return false;
	*pixel = window->ShownPixel(x, y);
	return true;
}
