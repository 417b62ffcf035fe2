// Fuzzes the reading of flat messages: arbitrary bytes are unflattened from
// a buffer and from a stream. A failure must leave the message empty; a
// success must flatten back to exactly the bytes that were read, and read
// from a stream must leave the stream right behind them.
#include <Message.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
	if (!condition)
		abort();
}

void CheckRoundTrip(const BMessage& message, const uint8_t* data, size_t size)
{
	ssize_t flatSize = message.FlattenedSize();
	Check(flatSize > 0 && (size_t)flatSize <= size);
	std::vector<char> flat((size_t)flatSize);
	Check(message.Flatten(flat.data(), flatSize) == B_OK);
	Check(memcmp(flat.data(), data, flat.size()) == 0);

	BMessage again;
	Check(again.Unflatten(flat.data(), flatSize) == B_OK);
	Check(again.what == message.what);
	Check(again.CountNames(B_ANY_TYPE) == message.CountNames(B_ANY_TYPE));
	// The dump walks every value, nested messages included.
	Check(again.ToString() == message.ToString());
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMessage fromBuffer('full');
	fromBuffer.AddInt32("stale", 1);
	bool bufferRead = fromBuffer.Unflatten((const char*)data, (ssize_t)size) == B_OK;
	if (bufferRead)
		CheckRoundTrip(fromBuffer, data, size);
	else
		Check(fromBuffer.what == 0 && fromBuffer.IsEmpty());

	BMemoryIO stream((const void*)data, size);
	BMessage fromStream('full');
	fromStream.AddInt32("stale", 1);
	bool streamRead = fromStream.Unflatten(&stream) == B_OK;
	// Both read exactly one message from the start and ignore the rest.
	Check(bufferRead == streamRead);
	if (streamRead) {
		Check(stream.Position() == fromStream.FlattenedSize());
		CheckRoundTrip(fromStream, data, size);
	} else {
		Check(fromStream.what == 0 && fromStream.IsEmpty());
	}
	return 0;
}
