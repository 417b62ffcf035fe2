// HeadlessBackend: a virtual screen in memory (1024 x 768 unless LW_SCREEN
// says WxH). Windows are stacked in the order they were shown, pop-up
// windows above the others; there are no decorations, so a window's frame is
// exactly its content. Input comes from HeadlessScreen and is routed as a
// window system would: pointer events to the topmost shown window under the
// pointer (a shown pop-up takes them all, and a window that got a button
// press keeps the pointer until every button is up, unless a pop-up shown
// meanwhile takes it over), keys to the topmost shown pop-up or else the
// active window.
#pragma once

#include <mutex>
#include <vector>

#include "DisplayBackend.h"
#include "InputBuilder.h"

class BMessage;
class HeadlessWindow;

class HeadlessBackend : public DisplayBackend {
public:
	// The screen's size in device pixels.
	HeadlessBackend(int32 width, int32 height, DeviceScale scale = DeviceScale());
	~HeadlessBackend() override;

	std::unique_ptr<DisplayWindow> CreateWindow(DisplayClient* client, const void* owner,
		const DisplayWindowSettings& settings) override;
	BRect ScreenFrame() override;
	bool IsHeadless() const override { return true; }

	// Input, in screen coordinates.
	void MoveMouse(BPoint where);
	// when is the press's time, which the double-click rule measures.
	void MouseDown(BPoint where, uint32 buttons, bigtime_t when = system_time());
	void MouseUp(BPoint where);
	void Wheel(BPoint where, float deltaY);
	void TypeKey(const char* bytes, uint32 modifiers, int32 key);
	bool CloseWindow(const void* owner);

	// True when every window is idle (DisplayClient::IsDisplayIdle).
	bool AllIdle();
	// What the screen shows: the desktop and the shown windows in order, in
	// device pixels, as are ScreenPixel and a window's pixels.
	Framebuffer Compose();
	uint32 ScreenPixel(int32 x, int32 y);
	// The shown pixels of the window that owner made; false when none.
	bool WindowPixels(const void* owner, Framebuffer* pixels);
	bool WindowPixel(const void* owner, int32 x, int32 y, uint32* pixel);

private:
	friend class HeadlessWindow;

	// Called by HeadlessWindow with fLock not held.
	void Remove(HeadlessWindow* window);
	void Show(HeadlessWindow* window);
	void Hide(HeadlessWindow* window);
	void Activate(HeadlessWindow* window);
	void SetFrame(HeadlessWindow* window, BRect frame);

	// With fLock held.
	HeadlessWindow* PointerTarget(BPoint where) const;
	HeadlessWindow* KeyTarget() const;
	HeadlessWindow* TopmostNormal() const;
	void Raise(HeadlessWindow* window);
	void SetActive(HeadlessWindow* window);
	// The pointer at where as target, which gets it, sees it.
	PointerState PointerIn(HeadlessWindow* target, BPoint where) const;
	// B_MOUSE_MOVED or B_MOUSE_UP to the window that gets the pointer.
	void PostPointer(uint32 what, BPoint where);
	// A move first when a press or release comes elsewhere than the pointer.
	void MovePointer(BPoint where);
	HeadlessWindow* Find(const void* owner) const;

	const int32 fWidth;
	const int32 fHeight;
	mutable std::mutex fLock;
	std::vector<HeadlessWindow*> fWindows;	// every window made
	std::vector<HeadlessWindow*> fStack;	// shown windows, bottom first
	HeadlessWindow* fActive = nullptr;
	HeadlessWindow* fGrab = nullptr;	// has the pointer while buttons are down
	BPoint fPointer;
	uint32 fButtons = 0;
	InputBuilder fInput;
};
