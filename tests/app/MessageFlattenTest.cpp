// The flat form: round trips through buffers and streams, exact sizes,
// reading one message off a longer stream, failing writes, and a table of
// malformed inputs, each of which must fail and leave the message empty.
#include <Message.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Writes flat messages byte by byte, so that tests can build inputs that
// the kit itself would never write.
class FlatBuilder {
public:
	// Numbers are copied as they lie in memory, so the tests assume a little-endian host: 'GMWL'
	// comes out as the bytes "LWMG".
	FlatBuilder& U16(uint16 value) { return Bytes(&value, 2); }
	FlatBuilder& U32(uint32 value) { return Bytes(&value, 4); }
	FlatBuilder& Bytes(const void* data, size_t size)
	{
		fBytes.append((const char*)data, size);
		return *this;
	}
	// The closing NUL is written as well, so Text("x") adds two bytes, and the sizes given beside
	// it count both.
	FlatBuilder& Text(const char* text) { return Bytes(text, strlen(text) + 1); }

	// A header; the total size is patched in by Finish.
	FlatBuilder& Header(uint32 what, uint32 fieldCount, uint32 magic = 'GMWL', uint16 version = 1)
	{
		// Twenty bytes: magic at 0, version at 4, flags at 6, total size at 8, code at 12 and
		// field count at 16. The size is 0 until Finish.
		return U32(magic).U16(version).U16(0).U32(0).U32(what).U32(fieldCount);
	}
	// A field's type, flags and name.
	FlatBuilder& Field(type_code type, uint32 flags, const char* name)
	{
		// The stored name length includes the NUL, so "a" is written with length 2.
		return U32(type).U32(flags).U32((uint32)strlen(name) + 1).Text(name);
	}

	// Call it last and with the header at the very start, since it overwrites bytes 8 to 11 with
	// the length reached so far.
	std::string Finish()
	{
		uint32 size = (uint32)fBytes.size();
		memcpy(&fBytes[8], &size, 4);
		return fBytes;
	}
	// Leaves the total size at 0, for a case that needs it wrong.
	std::string Raw() const { return fBytes; }

private:
	std::string fBytes;
};

std::string Flat(const BMessage& message)
{
	std::string bytes((size_t)message.FlattenedSize(), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	return bytes;
}

// Mixes fixed-size values, strings, a repeated name, a ref, a nested message and raw bytes, so
// that a round trip passes through each way of storing a field.
BMessage Sample()
{
	BMessage message('sett');
	message.AddRect("winframe", BRect(100, 100, 500, 400));
	message.AddString("applications", "application/x-vnd.a");
	message.AddString("applications", "application/x-vnd.b");
	message.AddInt32("count", 2);
	message.AddBool("flag", true);
	entry_ref ref(3, 44, "app");
	message.AddRef("ref", &ref);
	BMessage inner('innr');
	inner.AddFloat("f", 0.5f);
	message.AddMessage("inner", &inner);
	message.AddData("raw", B_RAW_TYPE, "\x01\x02\x03", 3);
	return message;
}

// A message that holds something, so that a test can see it emptied.
BMessage Occupied()
{
	BMessage message('full');
	message.AddInt32("stale", 1);
	return message;
}

void ExpectEmpty(const BMessage& message)
{
	EXPECT_EQ(message.what, 0u);
	EXPECT_TRUE(message.IsEmpty());
}

TEST(MessageFlattenTest, RoundTripThroughBufferAndStream)
{
	BMessage original = Sample();
	std::string bytes = Flat(original);
	// Messages are compared by their dumps, which show the code, names, types and values.
	EXPECT_EQ(original.ToString(), [&] {
		BMessage back;
		EXPECT_EQ(back.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
		return back.ToString();
	}());

	BMallocIO stream;
	ssize_t written = 0;
	ASSERT_EQ(original.Flatten(&stream, &written), B_OK);
	EXPECT_EQ(written, original.FlattenedSize());
	EXPECT_EQ(std::string((const char*)stream.Buffer(), stream.BufferLength()), bytes);
	// Writing leaves the position at the end, so the stream has to be rewound before it is read.
	stream.Seek(0, SEEK_SET);
	BMessage back = Occupied();
	ASSERT_EQ(back.Unflatten(&stream), B_OK);
	EXPECT_EQ(back.ToString(), original.ToString());
	// Reading replaces the old contents and does not merge with them.
	EXPECT_FALSE(back.HasData("stale", B_ANY_TYPE));

	BMessage inner;
	ASSERT_EQ(back.FindMessage("inner", &inner), B_OK);
	float f = 0;
	EXPECT_EQ(inner.FindFloat("f", &f), B_OK);
	EXPECT_EQ(f, 0.5f);
}

TEST(MessageFlattenTest, EmptyMessageIsJustAHeader)
{
	BMessage empty;
	// With no fields only the fixed header remains: 4 + 2 + 2 + 4 + 4 + 4 bytes.
	EXPECT_EQ(empty.FlattenedSize(), 20);
	std::string bytes = Flat(empty);
	EXPECT_EQ(bytes.substr(0, 4), "LWMG");
	BMessage back = Occupied();
	EXPECT_EQ(back.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	ExpectEmpty(back);
}

TEST(MessageFlattenTest, FlattenedSizeIsExact)
{
	BMessage message = Sample();
	ssize_t size = message.FlattenedSize();
	// One extra byte with a known value lies behind the space that Flatten is told about; it must
	// still be 0x7f afterwards.
	std::string buffer((size_t)size + 1, '\x7f');
	// A buffer one byte short is refused, not filled in part and reported as a success.
	EXPECT_EQ(message.Flatten(buffer.data(), size - 1), B_BAD_VALUE);
	EXPECT_EQ(message.Flatten(nullptr, size), B_BAD_VALUE);
	EXPECT_EQ(message.Flatten(buffer.data(), size), B_OK);
	EXPECT_EQ(buffer[(size_t)size], '\x7f');
	BMessage back;
	EXPECT_EQ(back.Unflatten(buffer.data(), size), B_OK);
}

TEST(MessageFlattenTest, StreamIsLeftRightBehindTheMessage)
{
	BMessage first = Sample();
	BMessage second('next');
	second.AddInt64("n", 77);
	BMallocIO stream;
	ASSERT_EQ(first.Flatten(&stream), B_OK);
	ASSERT_EQ(second.Flatten(&stream), B_OK);
	stream.Write("tail bytes", 10);

	stream.Seek(0, SEEK_SET);
	BMessage read;
	ASSERT_EQ(read.Unflatten(&stream), B_OK);
	// The reader takes exactly the length its header gives. Had it read ahead, the second
	// Unflatten would start in the wrong place.
	EXPECT_EQ(stream.Position(), first.FlattenedSize());
	ASSERT_EQ(read.Unflatten(&stream), B_OK);
	EXPECT_EQ(read.what, (uint32)'next');
	EXPECT_EQ(stream.Position(), first.FlattenedSize() + second.FlattenedSize());
	char tail[11] = {};
	EXPECT_EQ(stream.Read(tail, 10), 10);
	EXPECT_STREQ(tail, "tail bytes");

	// A buffer with bytes behind the message reads the message alone.
	std::string bytes = Flat(second) + "garbage";
	// Here the size argument is only an upper limit; the header says where the message ends.
	EXPECT_EQ(read.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	EXPECT_EQ(read.what, (uint32)'next');
}

TEST(MessageFlattenTest, ShorterMessageOverALongerOneReadsBack)
{
	// As a settings file is rewritten in place without being truncated.
	BMallocIO file;
	BMessage longer = Sample();
	ASSERT_EQ(longer.Flatten(&file), B_OK);
	BMessage shorter('sett');
	shorter.AddRect("winframe", BRect(1, 2, 3, 4));
	file.Seek(0, SEEK_SET);
	ASSERT_EQ(shorter.Flatten(&file), B_OK);
	// The length is still that of the longer message, which shows that its old tail really lies
	// behind the new one while it is read.
	EXPECT_EQ(file.BufferLength(), (size_t)longer.FlattenedSize());

	file.Seek(0, SEEK_SET);
	BMessage read;
	ASSERT_EQ(read.Unflatten(&file), B_OK);
	BRect frame;
	EXPECT_EQ(read.FindRect("winframe", &frame), B_OK);
	EXPECT_EQ(frame, BRect(1, 2, 3, 4));
	EXPECT_FALSE(read.HasData("applications", B_ANY_TYPE));
}

// A stream that takes only so many bytes, at most 7 a write, keeping what
// it took, then answers with a status.
class LimitedStream : public BDataIO {
public:
	// failure is also what Read returns, so with a limit of 0 the stream fails in both directions.
	LimitedStream(size_t limit, ssize_t failure) : fLimit(limit), fFailure(failure) {}
	ssize_t Read(void*, size_t) override { return fFailure; }
	ssize_t Write(const void* data, size_t size) override
	{
		if (fLimit == 0)
			return fFailure;
		// With a limit of 10, a 20-byte write takes 7 bytes, the next one 3, and the one after
		// that returns the failure. The caller therefore sees short counts first and has to go on
		// with the rest.
		size_t taken = std::min(size, std::min(fLimit, (size_t)7));
		fTaken.append((const char*)data, taken);
		fLimit -= taken;
		return (ssize_t)taken;
	}
	const std::string& Taken() const { return fTaken; }

private:
	size_t fLimit;
	ssize_t fFailure;
	std::string fTaken;
};

TEST(MessageFlattenTest, ShortWritesFail)
{
	BMessage message = Sample();
	size_t size = (size_t)message.FlattenedSize();

	std::string small(size - 1, '\0');
	// Memory of fixed size that cannot grow, one byte too small for the message.
	BMemoryIO tooSmall(small.data(), small.size());
	ssize_t reported = -1;
	EXPECT_EQ(message.Flatten(&tooSmall, &reported), B_IO_ERROR);
	// After a failure the byte count is left as the caller set it.
	EXPECT_EQ(reported, -1);

	// Writes in small pieces are fine; a stream that stops is not.
	LimitedStream enough(size, B_DEVICE_FULL);
	EXPECT_EQ(message.Flatten(&enough), B_OK);
	EXPECT_EQ(enough.Taken(), Flat(message));
	LimitedStream full(size / 2, B_DEVICE_FULL);
	// The stream's own error reaches the caller unchanged.
	EXPECT_EQ(message.Flatten(&full), B_DEVICE_FULL);
	EXPECT_EQ(message.Flatten((BDataIO*)nullptr), B_BAD_VALUE);

	BMessage read = Occupied();
	LimitedStream broken(0, B_IO_ERROR);
	EXPECT_EQ(read.Unflatten(&broken), B_IO_ERROR);
	ExpectEmpty(read);
}

TEST(MessageFlattenTest, EveryTruncationFails)
{
	std::string bytes = Flat(Sample());
	// Covers each length from nothing to one byte short, so the cut falls within the header,
	// names, sizes and values in turn.
	for (size_t length = 0; length < bytes.size(); length++) {
		SCOPED_TRACE(testing::Message() << "length " << length);
		// A copy of exactly that length, so ASan sees any read beyond it.
		std::string cut = bytes.substr(0, length);
		std::unique_ptr<char[]> exact(new char[length + 1]);
		memcpy(exact.get(), cut.data(), length);
		BMessage message = Occupied();
		EXPECT_NE(message.Unflatten(exact.get(), (ssize_t)length), B_OK);
		ExpectEmpty(message);

		BMemoryIO stream((const void*)exact.get(), length);
		// The buffer read has already emptied the message, so it is filled again; otherwise the
		// stream check could not tell a cleared message from an untouched one.
		message = Occupied();
		EXPECT_NE(message.Unflatten(&stream), B_OK);
		ExpectEmpty(message);
	}
}

// A message nested depth levels deep, built by hand.
std::string Nested(int depth)
{
	FlatBuilder builder;
	if (depth == 0)
		return builder.Header('leaf', 0).Finish();
	// Builds from the inside out, because the size of the inner message is written in front of it.
	// Nested(0) is a lone leaf, and Nested(64) has 64 messages around that leaf.
	std::string inner = Nested(depth - 1);
	builder.Header('nest', 1).Field(B_MESSAGE_TYPE, 0, "m").U32(1).U32((uint32)inner.size());
	builder.Bytes(inner.data(), inner.size());
	return builder.Finish();
}

TEST(MessageFlattenTest, MalformedInputsFailAndLeaveTheMessageEmpty)
{
	// A valid field is type, flags, name length, name and value count. With flag 1 one item size
	// follows and then all the values; with flag 0 each value has its own size in front. The cases
	// break one of these rules or a rule of the header.
	const struct {
		const char* what;
		std::string bytes;
	} cases[] = {
		{"empty input", ""},
		{"wrong magic", FlatBuilder().Header(0, 0, 'XXXX').Finish()},
		{"wrong version", FlatBuilder().Header(0, 0, 'GMWL', 2).Finish()},
		{"header flags set", [] {
			std::string bytes = FlatBuilder().Header(0, 0).Finish();
			// Offset 6 is the low byte of the header flags, behind the four bytes of magic and two
			// of version.
			bytes[6] = 1;
			return bytes;
		}()},
		{"total size beyond the input", [] {
			std::string bytes = FlatBuilder().Header(0, 0).Finish();
			// Changes the low byte of the total size from 20 to 21, one byte more than the input
			// has.
			bytes[8] = 21;
			return bytes;
		}()},
		{"total size below the header", FlatBuilder().Header(0, 0).Raw()},
		{"total size above the maximum", [] {
			std::string bytes = FlatBuilder().Header(0, 0).Finish();
			uint32 huge = 100 * 1024 * 1024;
			// Patched in after Finish, which would otherwise put the true size there.
			memcpy(&bytes[8], &huge, 4);
			return bytes;
		}()},
		{"more fields than present", FlatBuilder().Header(0, 2)
			.Field(B_INT32_TYPE, 1, "a").U32(1).U32(4).U32(5).Finish()},
		{"bytes left after the fields", FlatBuilder().Header(0, 0).U32(0).Finish()},
		{"name length beyond the input", FlatBuilder().Header(0, 1)
			.U32(B_INT32_TYPE).U32(1).U32(0xffffffff).Text("a").Finish()},
		{"name without its NUL", FlatBuilder().Header(0, 1)
			.U32(B_INT32_TYPE).U32(1).U32(2).Bytes("ab", 2).U32(1).U32(4).U32(5).Finish()},
		{"name with a NUL inside", FlatBuilder().Header(0, 1)
			.U32(B_INT32_TYPE).U32(1).U32(3).Bytes("a\0b", 3).U32(1).U32(4).U32(5).Finish()},
		{"empty name length", FlatBuilder().Header(0, 1)
			.U32(B_INT32_TYPE).U32(1).U32(0).U32(1).U32(4).U32(5).Finish()},
		{"value count beyond the input", FlatBuilder().Header(0, 1)
			.Field(B_INT32_TYPE, 1, "a").U32(0x40000000).U32(4).U32(5).Finish()},
		{"variable count beyond the input", FlatBuilder().Header(0, 1)
			.Field(B_STRING_TYPE, 0, "s").U32(0xffffffff).U32(2).Text("x").Finish()},
		{"value size beyond the input", FlatBuilder().Header(0, 1)
			.Field(B_STRING_TYPE, 0, "s").U32(1).U32(0x7fffffff).Text("x").Finish()},
		{"field without values", FlatBuilder().Header(0, 1)
			.Field(B_INT32_TYPE, 1, "a").U32(0).U32(4).Finish()},
		{"item size zero", FlatBuilder().Header(0, 1)
			.Field('UNKN', 1, "a").U32(3).U32(0).Finish()},
		{"item size wrong for the type", FlatBuilder().Header(0, 1)
			.Field(B_INT32_TYPE, 1, "a").U32(1).U32(2).U16(5).Finish()},
		{"fixed type stored as variable", FlatBuilder().Header(0, 1)
			.Field(B_INT32_TYPE, 0, "a").U32(1).U32(4).U32(5).Finish()},
		{"string stored as fixed", FlatBuilder().Header(0, 1)
			.Field(B_STRING_TYPE, 1, "s").U32(1).U32(2).Text("x").Finish()},
		{"unknown field flags", FlatBuilder().Header(0, 1)
			.Field(B_INT32_TYPE, 3, "a").U32(1).U32(4).U32(5).Finish()},
		{"string without its NUL", FlatBuilder().Header(0, 1)
			.Field(B_STRING_TYPE, 0, "s").U32(1).U32(2).Bytes("xy", 2).Finish()},
		{"empty string value", FlatBuilder().Header(0, 1)
			.Field(B_STRING_TYPE, 0, "s").U32(1).U32(0).Finish()},
		{"ref without a name", FlatBuilder().Header(0, 1)
			.Field(B_REF_TYPE, 0, "r").U32(1).U32(16).Bytes("0123456789abcdef", 16).Finish()},
		{"ref name without its NUL", FlatBuilder().Header(0, 1)
			.Field(B_REF_TYPE, 0, "r").U32(1).U32(17).Bytes("0123456789abcdefx", 17).Finish()},
		{"duplicate field names", FlatBuilder().Header(0, 2)
			.Field(B_INT32_TYPE, 1, "a").U32(1).U32(4).U32(5)
			.Field(B_INT32_TYPE, 1, "a").U32(1).U32(4).U32(6).Finish()},
		{"nested message malformed", FlatBuilder().Header(0, 1)
			.Field(B_MESSAGE_TYPE, 0, "m").U32(1).U32(20).Header(0, 0, 'XXXX').Finish()},
		{"nested message longer than its value", [] {
			std::string inner = FlatBuilder().Header(0, 0).Finish();
			// The nested header claims 28 bytes, but its value has only 24: the header's 20 and
			// four more of padding. The inner reader has to stop at the value's end, not at the
			// size it reads.
			inner[8] = 28;
			return FlatBuilder().Header(0, 1).Field(B_MESSAGE_TYPE, 0, "m").U32(1)
				.U32(24).Bytes(inner.data(), inner.size()).U32(0).Finish();
		}()},
		{"nesting too deep", Nested(65)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		std::unique_ptr<char[]> exact(new char[c.bytes.size() + 1]);
		memcpy(exact.get(), c.bytes.data(), c.bytes.size());
		BMessage message = Occupied();
		status_t status = message.Unflatten(exact.get(), (ssize_t)c.bytes.size());
		// Either code will do, but B_NO_MEMORY will not: a count such as 0xffffffff has to be
		// refused by comparing it with the input, not by trying to allocate for it.
		EXPECT_TRUE(status == B_BAD_DATA || status == B_BAD_VALUE) << status_text(status);
		ExpectEmpty(message);

		BMemoryIO stream((const void*)exact.get(), c.bytes.size());
		message = Occupied();
		status = message.Unflatten(&stream);
		EXPECT_TRUE(status == B_BAD_DATA || status == B_BAD_VALUE) << status_text(status);
		ExpectEmpty(message);
	}
}

TEST(MessageFlattenTest, BuilderAgreesWithTheKit)
{
	// The hand-built inputs above differ from valid ones only where they
	// mean to: the same builder makes messages that read back.
	std::string valid = FlatBuilder().Header('good', 2)
		.Field(B_INT32_TYPE, 1, "a").U32(2).U32(4).U32(5).U32(6)
		.Field(B_STRING_TYPE, 0, "s").U32(1).U32(2).Text("x").Finish();
	BMessage message;
	ASSERT_EQ(message.Unflatten(valid.data(), (ssize_t)valid.size()), B_OK);
	int32 value = 0;
	// Index 1 is the second value, so this also shows that values are split at the given item
	// size.
	EXPECT_EQ(message.FindInt32("a", 1, &value), B_OK);
	EXPECT_EQ(value, 6);
	// Flattening again gives the same bytes, so builder and kit agree on the layout as well as on
	// the meaning.
	EXPECT_EQ(Flat(message), valid);

	// 64 levels are the most that are accepted; the table above shows 65 refused.
	std::string deepest = Nested(64);
	EXPECT_EQ(message.Unflatten(deepest.data(), (ssize_t)deepest.size()), B_OK);
	EXPECT_EQ(message.what, (uint32)'nest');
}

TEST(MessageFlattenTest, BoolBytesOtherThanZeroReadBackAsTrue)
{
	// Another writer may store true as any non-zero byte.
	std::string bytes = FlatBuilder().Header('bool', 1)
		.Field(B_BOOL_TYPE, 1, "b").U32(4).U32(1).Bytes("\x00\x01\x02\xff", 4).Finish();
	BMessage message;
	ASSERT_EQ(message.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	const bool kExpected[] = {false, true, true, true};
	for (int32 index = 0; index < 4; index++) {
		SCOPED_TRACE(testing::Message() << "value " << index);
		// Starts out as the opposite of the expected value, so a FindBool that returns B_OK
		// without storing anything is caught.
		bool value = !kExpected[index];
		EXPECT_EQ(message.FindBool("b", index, &value), B_OK);
		EXPECT_EQ(value, kExpected[index]);
	}
}

TEST(MessageFlattenTest, AddingCannotNestBeyondWhatReadsBack)
{
	BMessage message('leaf');
	int depth = 0;
	// The bound only ends the loop if AddMessage never refuses; the depth check below would then
	// fail with 100.
	while (depth < 100) {
		BMessage outer('nest');
		if (outer.AddMessage("m", &message) != B_OK)
			break;
		message = outer;
		depth++;
	}
	// Adding stops at the same depth as reading. If it allowed one level more, a program could
	// write a message that nobody can read back.
	EXPECT_EQ(depth, 64);
	std::string bytes = Flat(message);
	BMessage back;
	EXPECT_EQ(back.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
}

TEST(MessageFlattenTest, StreamClaimingMuchMoreThanItHoldsFails)
{
	// The header promises 60 MiB; the stream ends after a few bytes. The
	// reader must give up when the bytes run out.
	std::string bytes = FlatBuilder().Header(0, 1).Field(B_RAW_TYPE, 0, "r").Finish();
	uint32 claimed = 60 * 1024 * 1024;
	// Replaces the true size that Finish stored; the stream holds just 34 bytes, the header and
	// the start of one field.
	memcpy(&bytes[8], &claimed, 4);
	BMemoryIO stream((const void*)bytes.data(), bytes.size());
	BMessage message = Occupied();
	// A stream that runs dry counts as malformed data, not as an I/O error or a lack of memory.
	EXPECT_EQ(message.Unflatten(&stream), B_BAD_DATA);
	ExpectEmpty(message);
}

}	// namespace
