// BMessage fields: every type added and found again, the statuses of a
// failed find (with the output left untouched), replacing, removing,
// renaming, field information and deep copies.
#include <Message.h>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// A message with one field of every kind, several values in some.
BMessage EveryType()
{
	// The fields go in with "string" first and "int8" second, an order RemoveRenameAndInfo relies
	// on. There are 14 names, and ExpectEveryType counts them, so a field added here has to be
	// counted there too.
	BMessage message('test');
	message.AddString("string", "first");
	message.AddString("string", "second");
	message.AddInt8("int8", -8);
	message.AddInt16("int16", -1600);
	message.AddInt32("int32", -320000);
	message.AddInt32("int32", 7);
	message.AddInt64("int64", -64000000000LL);
	message.AddBool("bool", true);
	message.AddBool("bool", false);
	message.AddFloat("float", 1.25f);
	message.AddDouble("double", -2.5e100);
	message.AddRect("rect", BRect(100, 100, 500, 400));
	message.AddPoint("point", BPoint(-3.5f, 4));
	entry_ref ref(7, 1234, "Linkwright");
	message.AddRef("ref", &ref);
	BMessage inner('innr');
	inner.AddString("leaf", "value");
	message.AddMessage("message", &inner);
	// The zero at the front and the 0xff at the end show that raw data is kept by its length: code
	// that stopped at a zero byte would lose all five bytes.
	const char raw[] = {0, 1, 2, 3, (char)0xff};
	message.AddData("raw", B_RAW_TYPE, raw, sizeof(raw));
	// The last argument, false, lets the values of this field differ in size, here three bytes and
	// none. The "fixed" field in AddingChecksTypesAndSizes passes true, and a second size is
	// refused there.
	message.AddData("vary", 'VARY', "abc", 3, false);
	message.AddData("vary", 'VARY', "", 0, false);
	return message;
}

// Checks that message holds what EveryType put in.
void ExpectEveryType(const BMessage& message)
{
	EXPECT_EQ(message.what, (uint32)'test');
	// Names are counted, not values: "string", "int32", "bool" and "vary" hold two values each and
	// still count once.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 14);

	const char* string = nullptr;
	// The second value is read by its index; the call without an index below reads value 0.
	// Together they show that both values are there and in the order they were added.
	ASSERT_EQ(message.FindString("string", 1, &string), B_OK);
	EXPECT_STREQ(string, "second");
	BString text;
	ASSERT_EQ(message.FindString("string", &text), B_OK);
	EXPECT_STREQ(text.String(), "first");

	int8 i8 = 0;
	int16 i16 = 0;
	int32 i32 = 0;
	int64 i64 = 0;
	EXPECT_EQ(message.FindInt8("int8", &i8), B_OK);
	EXPECT_EQ(i8, -8);
	EXPECT_EQ(message.FindInt16("int16", &i16), B_OK);
	EXPECT_EQ(i16, -1600);
	EXPECT_EQ(message.FindInt32("int32", 1, &i32), B_OK);
	EXPECT_EQ(i32, 7);
	EXPECT_EQ(message.FindInt64("int64", &i64), B_OK);
	EXPECT_EQ(i64, -64000000000LL);

	bool flag = true;
	EXPECT_EQ(message.FindBool("bool", 1, &flag), B_OK);
	EXPECT_FALSE(flag);
	float f = 0;
	double d = 0;
	EXPECT_EQ(message.FindFloat("float", &f), B_OK);
	EXPECT_EQ(f, 1.25f);
	EXPECT_EQ(message.FindDouble("double", &d), B_OK);
	EXPECT_EQ(d, -2.5e100);

	BRect rect;
	BPoint point;
	EXPECT_EQ(message.FindRect("rect", &rect), B_OK);
	EXPECT_EQ(rect, BRect(100, 100, 500, 400));
	EXPECT_EQ(message.FindPoint("point", &point), B_OK);
	EXPECT_EQ(point, BPoint(-3.5f, 4));

	entry_ref ref;
	EXPECT_EQ(message.FindRef("ref", &ref), B_OK);
	EXPECT_EQ(ref, entry_ref(7, 1234, "Linkwright"));

	BMessage inner;
	ASSERT_EQ(message.FindMessage("message", &inner), B_OK);
	EXPECT_EQ(inner.what, (uint32)'innr');
	EXPECT_EQ(inner.FindString("leaf", &string), B_OK);
	EXPECT_STREQ(string, "value");

	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(message.FindData("raw", B_RAW_TYPE, &data, &size), B_OK);
	// This has to stop the test, since memcmp below reads five bytes from data whatever the size
	// is.
	ASSERT_EQ(size, 5);
	EXPECT_EQ(memcmp(data, "\0\1\2\3\xff", 5), 0);
	// A value of no bytes is still a value: it is found at index 1 with B_OK and reports size 0,
	// where a missing one would give B_BAD_INDEX.
	ASSERT_EQ(message.FindData("vary", 'VARY', 1, &data, &size), B_OK);
	EXPECT_EQ(size, 0);
}

TEST(MessageTest, EveryTypeIsFoundAsAdded)
{
	ExpectEveryType(EveryType());
}

TEST(MessageTest, FailedFindsReportWhyAndLeaveTheOutput)
{
	BMessage message = EveryType();
	// "int32" holds two values, so index 2 is the first one past the end. "string" and "rect" both
	// have a value at index 0, which leaves the type as the only reason for those finds to fail.
	const struct {
		const char* name;
		int32 index;
		status_t expected;
	} cases[] = {
		{"int32", 0, B_OK},
		{"int32", 2, B_BAD_INDEX},
		{"int32", -1, B_BAD_INDEX},
		{"missing", 0, B_NAME_NOT_FOUND},
		{"string", 0, B_BAD_TYPE},
		{"rect", 0, B_BAD_TYPE},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// No field holds 12345, so a failed find that wrote anything, even a zero, would show. The
		// finds after the loop do the same with a "kept" text, a rect and a 'keep' message.
		int32 value = 12345;
		EXPECT_EQ(message.FindInt32(c.name, c.index, &value), c.expected);
		if (c.expected != B_OK) {
			EXPECT_EQ(value, 12345);
		}
	}

	BRect rect(1, 2, 3, 4);
	EXPECT_EQ(message.FindRect("point", &rect), B_BAD_TYPE);
	EXPECT_EQ(rect, BRect(1, 2, 3, 4));
	const char* string = "kept";
	EXPECT_EQ(message.FindString("int32", &string), B_BAD_TYPE);
	EXPECT_STREQ(string, "kept");
	BString text("kept");
	EXPECT_EQ(message.FindString("nothing", &text), B_NAME_NOT_FOUND);
	EXPECT_STREQ(text.String(), "kept");
	entry_ref ref(1, 2, "kept");
	EXPECT_EQ(message.FindRef("message", &ref), B_BAD_TYPE);
	EXPECT_EQ(ref, entry_ref(1, 2, "kept"));
	BMessage inner('keep');
	// The field has the right type but a single value, so this fails on the index, where FindRef
	// above failed on the type of the same field.
	EXPECT_EQ(message.FindMessage("message", 1, &inner), B_BAD_INDEX);
	EXPECT_EQ(inner.what, (uint32)'keep');
	int32 untouched = 1;
	// A null name is a bad argument and not a name that was looked up and missed, so the status is
	// B_BAD_VALUE and not B_NAME_NOT_FOUND.
	EXPECT_EQ(message.FindInt32(nullptr, &untouched), B_BAD_VALUE);
	EXPECT_EQ(untouched, 1);
	EXPECT_EQ(message.FindInt32("int32", (int32*)nullptr), B_BAD_VALUE);

	// B_ANY_TYPE finds a field whatever its type.
	const void* data;
	ssize_t size;
	EXPECT_EQ(message.FindData("rect", B_ANY_TYPE, &data, &size), B_OK);
	// A BRect is four floats of four bytes each, hence 16.
	EXPECT_EQ(size, 16);
}

TEST(MessageTest, AddingChecksTypesAndSizes)
{
	BMessage message;
	EXPECT_EQ(message.AddInt32("n", 1), B_OK);
	EXPECT_EQ(message.AddString("n", "text"), B_BAD_TYPE);
	// Eight bytes would hold two int32 values, but one call adds one value, so the size has to be
	// exactly four.
	EXPECT_EQ(message.AddData("n", B_INT32_TYPE, "12345678", 8), B_BAD_VALUE);
	// Size 6 covers the letters of "no end" without the zero that ends the literal, and string
	// data has to bring its own zero.
	EXPECT_EQ(message.AddData("s", B_STRING_TYPE, "no end", 6), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("any", B_ANY_TYPE, "x", 1), B_BAD_TYPE);
	EXPECT_EQ(message.AddData("neg", B_RAW_TYPE, "x", -1), B_BAD_VALUE);
	EXPECT_EQ(message.AddString(nullptr, "x"), B_BAD_VALUE);
	EXPECT_EQ(message.AddString("x", (const char*)nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.AddRef("r", nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.AddMessage("m", nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("m", B_MESSAGE_TYPE, "not a message", 13), B_BAD_VALUE);

	// A fixed-size field takes only values of its first value's size.
	EXPECT_EQ(message.AddData("fixed", 'FIXD', "ab", 2, true), B_OK);
	// The first value made this a field of two-byte values, so three bytes are refused while the
	// two of "cd" still fit.
	EXPECT_EQ(message.AddData("fixed", 'FIXD', "abc", 3, true), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("fixed", 'FIXD', "cd", 2, true), B_OK);
	// Only "n" and "fixed" exist. The refused calls used names such as "s", "neg" and "m", and
	// none of them may leave an empty field behind.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 2);

	int32 count = 0;
	EXPECT_EQ(message.GetInfo("fixed", nullptr, &count), B_OK);
	EXPECT_EQ(count, 2);
}

TEST(MessageTest, ReplaceKeepsTypeAndIndex)
{
	BMessage message = EveryType();
	EXPECT_EQ(message.ReplaceInt32("int32", 1, 99), B_OK);
	// The new text is longer than "second", so the value has to grow where it stands and keep
	// index 1.
	EXPECT_EQ(message.ReplaceString("string", 1, "a much longer second value"), B_OK);
	EXPECT_EQ(message.ReplaceRect("rect", BRect(0, 0, 10, 10)), B_OK);
	EXPECT_EQ(message.ReplaceBool("bool", false), B_OK);
	entry_ref other(9, 10, "other");
	EXPECT_EQ(message.ReplaceRef("ref", &other), B_OK);
	BMessage replacement('repl');
	EXPECT_EQ(message.ReplaceMessage("message", &replacement), B_OK);

	// The calls run while the table is built, after the replacements above and before the finds
	// below. Those finds therefore also show that a refused replacement changed nothing they read.
	// The last row offers seven bytes to "raw", whose values are five bytes long.
	const struct {
		status_t status;
		status_t expected;
	} failures[] = {
		{message.ReplaceInt32("int32", 2, 0), B_BAD_INDEX},
		{message.ReplaceInt32("missing", 0), B_NAME_NOT_FOUND},
		{message.ReplaceInt32("string", 0), B_BAD_TYPE},
		{message.ReplaceString("string", nullptr), B_BAD_VALUE},
		{message.ReplaceData("raw", B_RAW_TYPE, 0, "toolong", 7), B_BAD_VALUE},
	};
	for (const auto& failure : failures)
		EXPECT_EQ(failure.status, failure.expected);

	int32 value = 0;
	EXPECT_EQ(message.FindInt32("int32", 1, &value), B_OK);
	EXPECT_EQ(value, 99);
	// The value beside the replaced one has to be as it was added.
	EXPECT_EQ(message.FindInt32("int32", 0, &value), B_OK);
	EXPECT_EQ(value, -320000);
	const char* string;
	EXPECT_EQ(message.FindString("string", 1, &string), B_OK);
	EXPECT_STREQ(string, "a much longer second value");
	bool flag = true;
	EXPECT_EQ(message.FindBool("bool", &flag), B_OK);
	EXPECT_FALSE(flag);
	entry_ref ref;
	EXPECT_EQ(message.FindRef("ref", &ref), B_OK);
	EXPECT_EQ(ref, other);
	BMessage inner;
	EXPECT_EQ(message.FindMessage("message", &inner), B_OK);
	EXPECT_EQ(inner.what, (uint32)'repl');
	// The replacement had no fields, so "leaf" must be gone: the old message is replaced as a
	// whole and not merged with the new one.
	EXPECT_TRUE(inner.IsEmpty());
}

TEST(MessageTest, RemoveRenameAndInfo)
{
	BMessage message = EveryType();
	// Removing value 0 moves "second" down from index 1 to 0, which is why index 1 is out of range
	// a few lines on.
	EXPECT_EQ(message.RemoveData("string", 0), B_OK);
	const char* string;
	EXPECT_EQ(message.FindString("string", &string), B_OK);
	EXPECT_STREQ(string, "second");
	EXPECT_EQ(message.RemoveData("string", 1), B_BAD_INDEX);
	// Removing the last value removes the field.
	EXPECT_EQ(message.RemoveData("string", 0), B_OK);
	EXPECT_FALSE(message.HasData("string", B_STRING_TYPE));
	EXPECT_EQ(message.RemoveData("string"), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.RemoveName("int64"), B_OK);
	EXPECT_EQ(message.RemoveName("int64"), B_NAME_NOT_FOUND);
	// Of the 14 names, "string" went with its last value and "int64" by name.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 12);

	EXPECT_EQ(message.Rename("int8", "byte"), B_OK);
	EXPECT_EQ(message.Rename("int8", "again"), B_NAME_NOT_FOUND);
	// A name that another field has is refused, but renaming a field to its own name is no clash.
	EXPECT_EQ(message.Rename("byte", "int16"), B_NAME_IN_USE);
	EXPECT_EQ(message.Rename("byte", "byte"), B_OK);
	int8 byte = 0;
	EXPECT_EQ(message.FindInt8("byte", &byte), B_OK);
	EXPECT_EQ(byte, -8);

	// Fields keep their order: "byte" is still the first one.
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "byte");
	EXPECT_EQ(type, (type_code)B_INT8_TYPE);
	// The index counts only fields of the asked type: "int32" is number 0 here although "byte" and
	// "int16" come before it in the message. The count is of its values, not of fields.
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "int32");
	EXPECT_EQ(count, 2);
	// The one int32 field has index 0, so index 1 is B_BAD_INDEX. A type that no field has gives
	// B_BAD_TYPE instead.
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo('NONE', 0, &name, &type), B_BAD_TYPE);
	EXPECT_EQ(message.GetInfo("nothing", &type), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.CountNames(B_BOOL_TYPE), 1);
	EXPECT_TRUE(message.HasData("bool", B_BOOL_TYPE, 1));
	EXPECT_FALSE(message.HasData("bool", B_BOOL_TYPE, 2));
	EXPECT_FALSE(message.HasData("bool", B_INT32_TYPE));
	EXPECT_TRUE(message.HasData("bool", B_ANY_TYPE));

	// Emptying drops the fields but keeps the what code.
	message.MakeEmpty();
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.what, (uint32)'test');
}

TEST(MessageTest, CopiesAreDeep)
{
	BMessage original = EveryType();
	BMessage copy(original);
	BMessage assigned;
	assigned = original;
	// The changes come after both copies were made. If a copy shared its fields with the original,
	// the removal of "ref" would leave it 13 names, and ExpectEveryType would fail.
	original.ReplaceInt32("int32", 5);
	original.RemoveName("ref");
	original.what = 'chgd';
	ExpectEveryType(copy);
	ExpectEveryType(assigned);
	BMessage& alias = assigned;
	// Assigning a message to itself must keep its fields; an assignment that emptied its target
	// before copying would lose them all here.
	assigned = alias;
	ExpectEveryType(assigned);
}

TEST(MessageTest, FoundStringsStayValidWhileOtherFieldsGrow)
{
	BMessage message;
	message.AddString("keep", "stable");
	const char* string = nullptr;
	ASSERT_EQ(message.FindString("keep", &string), B_OK);
	// Two hundred values make the other field outgrow whatever room it began with. If that moved
	// the storage of "keep", the pointer found before the loop would no longer point at the text.
	for (int32 i = 0; i < 200; i++)
		message.AddInt32("grow", i);
	EXPECT_STREQ(string, "stable");
}

}	// namespace
