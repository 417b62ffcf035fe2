// Allocation failures: the Nth allocation of the calling thread fails, for
// every N, while a message is read or a field added. Each failure must be
// B_NO_MEMORY and must leave the message as the call promises: empty after
// a failed Unflatten, unchanged after a failed Add.
#include <Message.h>

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

namespace {

// Allocations left before one fails; negative: none fails. Per thread, so
// that threads of other tests in this program are never touched.
thread_local long tAllocationsLeft = -1;

// Arms the counter for one scope. The destructor disarms it, so assertions after the scope can
// allocate again. It resets to -1 and not to an earlier value, so these guards cannot be nested.
class FailingAllocations {
public:
	explicit FailingAllocations(long after) { tAllocationsLeft = after; }
	~FailingAllocations() { tAllocationsLeft = -1; }
};

}	// namespace

// Replaces the allocator of the whole program; the standard new[] ends up here as well. With a
// count of 2, two allocations succeed and the third throws. The count then stays at 0, so further
// ones also throw until the guard is gone.
void* operator new(size_t size)
{
	if (tAllocationsLeft == 0)
		throw std::bad_alloc();
	if (tAllocationsLeft > 0)
		tAllocationsLeft--;
	// operator new must not return null, but malloc(0) may, so a request for zero bytes asks for
	// one.
	void* memory = malloc(size != 0 ? size : 1);
	if (memory == nullptr)
		throw std::bad_alloc();
	return memory;
}

// Memory comes from malloc above, so both forms of delete have to hand it to free.
void operator delete(void* memory) noexcept
{
	free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
	free(memory);
}

namespace {

BMessage Sample()
{
	BMessage message('sett');
	message.AddRect("winframe", BRect(100, 100, 500, 400));
	message.AddString("applications", "application/x-vnd.a");
	message.AddString("applications", "application/x-vnd.b");
	entry_ref ref(3, 44, "app");
	message.AddRef("ref", &ref);
	BMessage inner('innr');
	inner.AddInt32("n", 5);
	message.AddMessage("inner", &inner);
	return message;
}

// Only an upper bound: the loops stop at the first count that is large enough for the call to
// succeed.
const long kEnoughAllocations = 10000;

TEST(MessageFaultTest, UnflattenUnderFailingAllocations)
{
	BMessage original = Sample();
	std::vector<char> flat((size_t)original.FlattenedSize());
	ASSERT_EQ(original.Flatten(flat.data(), (ssize_t)flat.size()), B_OK);
	BString expected = original.ToString();

	long failures = 0;
	for (long after = 0; after < kEnoughAllocations; after++) {
		// Both targets hold a field and a code beforehand, so an Unflatten that fails without
		// clearing them is noticed.
		BMessage fromBuffer('full');
		fromBuffer.AddInt32("stale", 1);
		BMessage fromStream('full');
		fromStream.AddInt32("stale", 1);
		BMemoryIO stream((const void*)flat.data(), flat.size());
		status_t bufferStatus;
		status_t streamStatus;
		{
			// Only the call under test runs inside the guard. Building the messages and checking
			// the results also allocate, and must not fail.
			FailingAllocations failing(after);
			bufferStatus = fromBuffer.Unflatten(flat.data(), (ssize_t)flat.size());
		}
		{
			FailingAllocations failing(after);
			streamStatus = fromStream.Unflatten(&stream);
		}
		for (const auto& [message, status] :
			{std::pair<BMessage*, status_t>(&fromBuffer, bufferStatus), {&fromStream, streamStatus}}) {
			// Success is allowed at any count, but then the message has to be complete; a
			// swallowed failure would show up as a missing field.
			if (status == B_OK) {
				EXPECT_EQ(message->ToString(), expected);
				continue;
			}
			failures++;
			ASSERT_EQ(status, B_NO_MEMORY) << "after " << after << " allocations";
			EXPECT_EQ(message->what, 0u);
			EXPECT_TRUE(message->IsEmpty());
		}
		// Buffer and stream may need different numbers of allocations, so the loop goes on until
		// both get through.
		if (bufferStatus == B_OK && streamStatus == B_OK)
			break;
	}
	// Guards against a test that proves nothing, as it would if no allocation ever reached the
	// replaced operator new.
	EXPECT_GT(failures, 0);
}

TEST(MessageFaultTest, AddUnderFailingAllocationsChangesNothing)
{
	BMessage inner('innr');
	inner.AddString("s", "nested");
	entry_ref ref(1, 2, "leaf");
	const struct {
		const char* what;
		// A plain function pointer is enough, as the lambdas capture nothing; the target, the
		// nested message and the ref are passed in.
		status_t (*add)(BMessage&, const BMessage&, const entry_ref&);
	} adds[] = {
		{"new string field", [](BMessage& m, const BMessage&, const entry_ref&) {
			return m.AddString("fresh", "value");
		}},
		{"value to an existing field", [](BMessage& m, const BMessage&, const entry_ref&) {
			return m.AddInt32("count", 2);
		}},
		{"ref", [](BMessage& m, const BMessage&, const entry_ref& r) { return m.AddRef("r", &r); }},
		{"message", [](BMessage& m, const BMessage& i, const entry_ref&) {
			return m.AddMessage("m", &i);
		}},
		{"replace", [](BMessage& m, const BMessage&, const entry_ref&) {
			// Much longer than the "short" it replaces, so that the old value's space is unlikely
			// to do.
			return m.ReplaceString("name", "a much longer replacement value than before");
		}},
		{"find message", [](BMessage& m, const BMessage&, const entry_ref&) {
			BMessage found('keep');
			status_t status = m.FindMessage("nested", &found);
			// Finding changes nothing in m but has to build a message, so it can run out of memory
			// too. The code check catches a call that reports success yet leaves found as it was.
			return status == B_OK && found.what != 'innr' ? B_ERROR : status;
		}},
	};
	for (const auto& add : adds) {
		SCOPED_TRACE(add.what);
		BMessage before('base');
		before.AddInt32("count", 1);
		before.AddString("name", "short");
		before.AddMessage("nested", &inner);
		BString unchanged = before.ToString();
		for (long after = 0; after < kEnoughAllocations; after++) {
			// Each round starts from a fresh copy, made before the guard is armed, so one failure
			// cannot influence the next.
			BMessage message(before);
			status_t status;
			{
				FailingAllocations failing(after);
				status = add.add(message, inner, ref);
			}
			if (status == B_OK)
				break;
			ASSERT_EQ(status, B_NO_MEMORY) << "after " << after << " allocations";
			EXPECT_EQ(message.ToString(), unchanged);
		}
	}
}

}	// namespace
