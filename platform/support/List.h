// BList: an ordered array of untyped pointers. The list owns none of the
// items. Storage grows and shrinks in steps of the block size.
#pragma once

#include "SupportDefs.h"

class BList {
public:
	BList(int32 blockSize = 20);
	BList(const BList& other);
	~BList();

	BList& operator=(const BList& other);

	bool AddItem(void* item);
	bool AddItem(void* item, int32 index);
	bool AddList(const BList* list);
	bool RemoveItem(void* item);
	void* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count);
	void MakeEmpty();

	void* ItemAt(int32 index) const;
	void* FirstItem() const;
	void* LastItem() const;
	void* Items() const;
	bool HasItem(void* item) const;
	int32 IndexOf(void* item) const;
	int32 CountItems() const;
	bool IsEmpty() const;

	int32 BlockSize() const;
	int32 Capacity() const;

	void SortItems(int (*compare)(const void*, const void*));

private:
	bool Reserve(int32 count);

	void** fItems;
	int32 fCount;
	int32 fCapacity;
	int32 fBlockSize;
};
