// ReadSpan: the one moment for reads that a looper's thread makes of each
// message it handles.
//
// While a looper's thread handles a message (from taking it until its
// handler returns), the kits below may treat that message as one moment:
// what they looked at once in it (the volume table) is not looked at
// again, and a database's read transaction begun in it may be kept for the
// later reads of the same message instead of a transaction for each. So a
// change made by another thread or process shows at the thread's next
// message rather than at its next call. Outside a looper's dispatch (tools,
// plain threads) there is no span and every call looks anew.
//
// A span is renewed (a new moment begins for the rest of the message):
// - after any write through the kits by its thread, so that a thread always
//   reads what it wrote and never writes from an old snapshot;
// - before its thread waits for something in the platform (locking a
//   looper it does not hold, waiting for loopers, sending to another
//   process), so that whatever it waited for is seen after;
// - at a call that comes more than the longest span (kLongest unless a
//   test asked for more) after the span began, so that a
//   handler that reads for a long time holds no snapshot that long: a kept
//   read transaction stops other processes from folding the database's log
//   past it.
// What a span kept is let go when its message ends, whatever happened in
// the handler, and before its thread waits; a renewal after a write or by
// age only makes the next use of it look anew (the write's kit may hold
// the very lock that letting go would take).
//
// Everything here is about the calling thread only.
#pragma once

#include <functional>

#include "SupportDefs.h"

class ReadSpan {
public:
	// The longest a span lasts before its next call renews it.
	static const bigtime_t kLongest = 50000;
	// For tests whose message waits for another process longer than
	// that (a slow build): the longest span from now on, in every thread.
	static void SetLongest(bigtime_t longest);

	// Marks the calling thread's handling of one message; the span ends
	// with the object. Spans do not nest: a dispatch inside a dispatch
	// (DispatchNow from a handler) renews the span at both of its ends.
	class Dispatch {
	public:
		Dispatch();
		~Dispatch();
		Dispatch(const Dispatch&) = delete;
		Dispatch& operator=(const Dispatch&) = delete;

	private:
		bool fOuter;
	};

	// The calling thread's current span, 0 outside one. A number names one
	// span of one thread and is never used again in the process.
	static uint64 Current();
	// Runs release when the current span's message ends or its thread is
	// about to wait, on the span's thread, which then holds no lock of the
	// kits; release must still not wait for a lock that another thread may
	// hold (it tries, and leaves what it cannot take to that thread's next
	// use). Nothing is kept outside a span.
	static void AtEnd(std::function<void()> release);
	// A new moment for the rest of the message, at once: what the span
	// kept is let go at its next use. Nothing outside a span.
	static void Renew();
	// Before the calling thread waits in the platform: what the span kept
	// is let go now, and the rest of the message is a new moment.
	static void BeforeWait();
};
