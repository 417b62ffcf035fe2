// BList: capacity in whole blocks, insertion and removal keeping order.
#include <List.h>

#include <gtest/gtest.h>

namespace {

// Exercises BList with small integers cast to pointers, so the items refer to no memory and need
// no freeing. Item(0) is the null pointer, stored like any other item. The tests check both the
// order of the items and the allocated capacity, which is the count rounded up to whole blocks.
void* Item(intptr_t value)
{
	return (void*)value;
}

TEST(ListTest, CapacityGrowsAndShrinksByBlocks)
{
	BList list(4);
	EXPECT_EQ(list.Capacity(), 0);
	const struct {
		int32 count;
		int32 capacity;
	} steps[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}};
	intptr_t next = 1;
	for (const auto& step : steps) {
		while (list.CountItems() < step.count)
			ASSERT_TRUE(list.AddItem(Item(next++)));
		EXPECT_EQ(list.Capacity(), step.capacity) << "at " << step.count << " items";
	}
	// Five of nine items remain, which need two blocks of 4; the next removal leaves four, and one
	// block.
	list.RemoveItems(0, 4);
	EXPECT_EQ(list.CountItems(), 5);
	EXPECT_EQ(list.Capacity(), 8);
	// The cast selects removal by index rather than the overload that searches for an item.
	list.RemoveItem((int32)0);
	EXPECT_EQ(list.Capacity(), 4);
	EXPECT_EQ(list.FirstItem(), Item(6));
	list.MakeEmpty();
	EXPECT_EQ(list.Capacity(), 0);
	EXPECT_TRUE(list.IsEmpty());
	EXPECT_EQ(BList(0).BlockSize(), 1);
}

TEST(ListTest, InsertAndRemoveKeepOrder)
{
	BList list(2);
	EXPECT_TRUE(list.AddItem(Item(1)));
	EXPECT_TRUE(list.AddItem(Item(3)));
	EXPECT_TRUE(list.AddItem(Item(2), 1));
	EXPECT_TRUE(list.AddItem(Item(0), 0));
	EXPECT_FALSE(list.AddItem(Item(9), 5));
	EXPECT_FALSE(list.AddItem(Item(9), -1));
	ASSERT_EQ(list.CountItems(), 4);
	for (int32 i = 0; i < 4; i++)
		EXPECT_EQ(list.ItemAt(i), Item(i));
	EXPECT_EQ(list.ItemAt(4), nullptr);
	EXPECT_EQ(list.ItemAt(-1), nullptr);

	EXPECT_TRUE(list.RemoveItem(Item(2)));
	EXPECT_FALSE(list.RemoveItem(Item(2)));
	EXPECT_EQ(list.RemoveItem((int32)7), nullptr);
	// Item(0) is null, the same answer as for a bad index, so the IndexOf checks below confirm
	// that the item went and the rest moved down.
	EXPECT_EQ(list.RemoveItem((int32)0), Item(0));
	EXPECT_EQ(list.IndexOf(Item(3)), 1);
	EXPECT_EQ(list.IndexOf(Item(0)), -1);
	EXPECT_TRUE(list.HasItem(Item(1)));
	EXPECT_EQ(list.LastItem(), Item(3));

	// Removing more than is there stops at the end.
	EXPECT_TRUE(list.RemoveItems(1, 10));
	EXPECT_EQ(list.CountItems(), 1);
	EXPECT_FALSE(list.RemoveItems(1, 1));
}

TEST(ListTest, CopiesAndAddingAListToItself)
{
	BList list(3);
	for (intptr_t i = 1; i <= 4; i++)
		list.AddItem(Item(i));
	BList copy(list);
	EXPECT_EQ(copy.BlockSize(), 3);
	EXPECT_EQ(copy.CountItems(), 4);
	copy.RemoveItem((int32)0);
	EXPECT_EQ(list.CountItems(), 4);

	// The four items must be appended just once, although the source grows with the target and its
	// storage may move.
	EXPECT_TRUE(list.AddList(&list));
	ASSERT_EQ(list.CountItems(), 8);
	EXPECT_EQ(list.ItemAt(4), Item(1));
	EXPECT_EQ(list.ItemAt(7), Item(4));
	EXPECT_FALSE(list.AddList(nullptr));

	copy = list;
	EXPECT_EQ(copy.CountItems(), 8);
	EXPECT_EQ(copy.Capacity(), 9);
}

TEST(ListTest, SortItemsPassesPointersToItems)
{
	BList list;
	for (intptr_t value : {5, 1, 4, 2, 3})
		list.AddItem(Item(value));
	list.SortItems([](const void* a, const void* b) {
		// As with qsort, the comparator receives the address of a list slot, so one dereference
		// yields the item.
		intptr_t left = *(const intptr_t*)a;
		intptr_t right = *(const intptr_t*)b;
		return (int)(left - right);
	});
	for (int32 i = 0; i < 5; i++)
		EXPECT_EQ(list.ItemAt(i), Item(i + 1));
}

}	// namespace
