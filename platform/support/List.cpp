// BList: a plain array of pointers whose capacity is always a multiple of
// the block size, so that a list that grows and shrinks by one item around
// a block boundary does not reallocate on every call.
#include "List.h"

#include <cstdlib>
#include <cstring>

// Reserve divides by the block size, so zero or a negative value becomes 1.
BList::BList(int32 blockSize)
	:
	fItems(nullptr),
	fCount(0),
	fCapacity(0),
	fBlockSize(blockSize > 0 ? blockSize : 1)
{
}

// Delegating first gives the fields a valid empty state, which Reserve reads during the
// assignment.
BList::BList(const BList& other) : BList(other.fBlockSize)
{
	*this = other;
}

BList::~BList()
{
	free(fItems);
}

BList& BList::operator=(const BList& other)
{
	if (this == &other)
		return *this;
	fBlockSize = other.fBlockSize;
	// With the count dropped first, a failed Reserve leaves an empty list, not a mix of old items.
	fCount = 0;
	if (Reserve(other.fCount)) {
		// An empty source may have null fItems, which memcpy must not get even for zero bytes.
		if (other.fCount > 0)
			memcpy(fItems, other.fItems, sizeof(void*) * (size_t)other.fCount);
		fCount = other.fCount;
	}
	return *this;
}

bool BList::Reserve(int32 count)
{
	// Rounded up to whole blocks; an empty list keeps no storage.
	int64 blocks = ((int64)count + fBlockSize - 1) / fBlockSize;
	// With blocks of 20, a count of 21 gives (21 + 19) / 20 = 2 blocks and a capacity of 40; the
	// 64-bit sum cannot overflow near INT32_MAX.
	int64 capacity = blocks * fBlockSize;
	if (capacity > INT32_MAX)
		return false;
	if (capacity == fCapacity)
		return true;
	if (capacity == 0) {
		free(fItems);
		fItems = nullptr;
		fCapacity = 0;
		return true;
	}
	void** items = (void**)realloc(fItems, sizeof(void*) * (size_t)capacity);
	// A failed realloc leaves the old block valid, so a refused shrink just keeps the larger
	// capacity.
	if (items == nullptr)
		return capacity < fCapacity;	// shrinking may fail harmlessly
	fItems = items;
	fCapacity = (int32)capacity;
	return true;
}

bool BList::AddItem(void* item)
{
	return AddItem(item, fCount);
}

bool BList::AddItem(void* item, int32 index)
{
	// An index equal to fCount appends; the INT32_MAX test keeps fCount + 1 from overflowing.
	if (index < 0 || index > fCount || fCount == INT32_MAX)
		return false;
	if (!Reserve(fCount + 1))
		return false;
	memmove(fItems + index + 1, fItems + index, sizeof(void*) * (size_t)(fCount - index));
	fItems[index] = item;
	fCount++;
	return true;
}

bool BList::AddList(const BList* list)
{
	if (list == nullptr)
		return false;
	if (list->fCount == 0)
		return true;
	if ((int64)fCount + list->fCount > INT32_MAX)
		return false;
	// The count is taken before growing: list may be this list.
	int32 added = list->fCount;
	if (!Reserve(fCount + added))
		return false;
	// list->fItems is read after Reserve, so a list added to itself copies from the block's new
	// place.
	memcpy(fItems + fCount, list->fItems, sizeof(void*) * (size_t)added);
	fCount += added;
	return true;
}

bool BList::RemoveItem(void* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItem(index);
	return true;
}

void* BList::RemoveItem(int32 index)
{
	if (index < 0 || index >= fCount)
		return nullptr;
	void* item = fItems[index];
	RemoveItems(index, 1);
	return item;
}

bool BList::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || index >= fCount || count <= 0)
		return false;
	// Subtracting avoids overflow in index + count: with 5 items, index 3 and count 10 remove 2.
	if (count > fCount - index)
		count = fCount - index;
	memmove(fItems + index, fItems + index + count,
		sizeof(void*) * (size_t)(fCount - index - count));
	fCount -= count;
	Reserve(fCount);
	return true;
}

void BList::MakeEmpty()
{
	fCount = 0;
	Reserve(0);
}

void* BList::ItemAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return nullptr;
	return fItems[index];
}

void* BList::FirstItem() const
{
	return ItemAt(0);
}

void* BList::LastItem() const
{
	// An empty list asks for index -1, which ItemAt answers with null.
	return ItemAt(fCount - 1);
}

// The array may move or be freed when items are added or removed.
void* BList::Items() const
{
	return fItems;
}

bool BList::HasItem(void* item) const
{
	return IndexOf(item) >= 0;
}

int32 BList::IndexOf(void* item) const
{
	for (int32 i = 0; i < fCount; i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

int32 BList::CountItems() const
{
	return fCount;
}

bool BList::IsEmpty() const
{
	return fCount == 0;
}

int32 BList::BlockSize() const
{
	return fBlockSize;
}

int32 BList::Capacity() const
{
	return fCapacity;
}

void BList::SortItems(int (*compare)(const void*, const void*))
{
	if (compare == nullptr || fCount < 2)
		return;
	// compare receives pointers to the slots, so it must dereference once to reach an item
	// pointer.
	qsort(fItems, (size_t)fCount, sizeof(void*), compare);
}
