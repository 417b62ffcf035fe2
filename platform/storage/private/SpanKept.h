// SpanKept: what one thread keeps open for its current span (ReadSpan): let
// go when the span's message ends, before its thread waits, or at the
// thread's first use of it in another span. One object per thread
// (thread_local); release closes what one item holds.
#pragma once

#include <vector>

#include "ReadSpan.h"

template <typename Item, void (*kRelease)(const Item&)>
class SpanKept {
public:
	// The items kept for span, none when they were another span's.
	std::vector<Item>& For(uint64 span)
	{
		if (fSpan != span) {
			Release();
			fSpan = span;
			ReadSpan::AtEnd([this, span]() {
				if (fSpan == span)
					Release();
			});
		}
		return fItems;
	}

	// The items kept for span; null outside a span or when they are not its.
	std::vector<Item>* Of(uint64 span)
	{
		return span != 0 && fSpan == span ? &fItems : nullptr;
	}

private:
	void Release()
	{
		for (const Item& item : fItems)
			kRelease(item);
		fItems.clear();
		fSpan = 0;
	}

	uint64 fSpan = 0;
	std::vector<Item> fItems;
};
