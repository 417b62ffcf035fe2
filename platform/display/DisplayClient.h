// DisplayClient: what a back end needs from the window it shows. The
// interface kit's BWindow provides one; the display never sees BWindow
// itself, so it stays below the interface kit.
#pragma once

class BMessage;

class DisplayClient {
public:
	// Queues an input message for the window, taking ownership. Never
	// blocks and never takes the window's lock, so a back end may call it
	// while holding its own locks.
	virtual void PostDisplayMessage(BMessage* message) = 0;
	// True when the window has no message queued or in hand (or is blocked
	// waiting on a pop-up) and nothing left to draw. Lock-free for the same
	// reason.
	virtual bool IsDisplayIdle() const = 0;

protected:
	~DisplayClient() = default;
};
