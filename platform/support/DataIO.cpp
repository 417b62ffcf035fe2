// The byte streams. BPositionIO turns sequential reads and writes into
// positioned ones; BMemoryIO works inside a fixed buffer (a write past its
// end is cut short, never grown); BMallocIO grows its own block.
#include "DataIO.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The new position for Seek, or a negative status when it would lie before
// the start.
off_t SeekTarget(off_t position, uint32 seekMode, off_t current, off_t end)
{
	off_t base;
	switch (seekMode) {
		case SEEK_SET:
			base = 0;
			break;
		case SEEK_CUR:
			base = current;
			break;
		case SEEK_END:
			base = end;
			break;
		default:
			return B_BAD_VALUE;
	}
	if (position < 0 && base < -position)
		return B_BAD_VALUE;
	if (position > 0 && base > INT64_MAX - position)
		return B_BAD_VALUE;
	return base + position;
}

}	// namespace

BDataIO::~BDataIO() = default;

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t result = ReadAt(position, buffer, size);
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t result = WriteAt(position, buffer, size);
	if (result > 0)
		Seek(position + result, SEEK_SET);
	return result;
}

status_t BPositionIO::SetSize(off_t)
{
	return B_ERROR;
}

status_t BPositionIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	// Seek is not const: the size is found by going to the end and back.
	BPositionIO* self = const_cast<BPositionIO*>(this);
	off_t position = self->Position();
	off_t end = self->Seek(0, SEEK_END);
	self->Seek(position, SEEK_SET);
	if (end < 0)
		return (status_t)end;
	*size = end;
	return B_OK;
}

// #pragma mark - BMemoryIO

BMemoryIO::BMemoryIO(void* buffer, size_t length)
	:
	fBuffer((char*)buffer),
	fLength(length),
	fBufferSize(length),
	fPosition(0),
	fReadOnly(false)
{
}

BMemoryIO::BMemoryIO(const void* buffer, size_t length)
	:
	fBuffer((char*)buffer),
	fLength(length),
	fBufferSize(length),
	fPosition(0),
	fReadOnly(true)
{
}

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if ((size_t)position >= fLength)
		return 0;
	size_t count = std::min(size, fLength - (size_t)position);
	memcpy(buffer, fBuffer + position, count);
	return (ssize_t)count;
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if ((size_t)position >= fBufferSize)
		return 0;
	size_t count = std::min(size, fBufferSize - (size_t)position);
	memcpy(fBuffer + position, buffer, count);
	if ((size_t)position + count > fLength)
		fLength = (size_t)position + count;
	return (ssize_t)count;
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(position, seekMode, fPosition, (off_t)fLength);
	if (target < 0)
		return target;
	fPosition = target;
	return fPosition;
}

off_t BMemoryIO::Position() const
{
	return fPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0 || (size_t)size > fBufferSize)
		return B_BAD_VALUE;
	fLength = (size_t)size;
	return B_OK;
}

// #pragma mark - BMallocIO

BMallocIO::BMallocIO() : fData(nullptr), fLength(0), fAllocated(0), fPosition(0)
{
}

BMallocIO::~BMallocIO()
{
	free(fData);
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if ((size_t)position >= fLength)
		return 0;
	size_t count = std::min(size, fLength - (size_t)position);
	memcpy(buffer, fData + position, count);
	return (ssize_t)count;
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if (size == 0)
		return 0;
	if ((uint64)position > SIZE_MAX - size)
		return B_BAD_VALUE;
	size_t end = (size_t)position + size;
	if (end > fLength) {
		status_t status = SetSize((off_t)end);
		if (status != B_OK)
			return status;
	}
	memcpy(fData + position, buffer, size);
	return (ssize_t)size;
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(position, seekMode, fPosition, (off_t)fLength);
	if (target < 0)
		return target;
	fPosition = target;
	return fPosition;
}

off_t BMallocIO::Position() const
{
	return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
	if (size < 0)
		return B_BAD_VALUE;
	size_t length = (size_t)size;
	if (length > fAllocated) {
		// Doubling keeps a stream of small writes linear overall.
		size_t allocation = std::max(length, fAllocated * 2);
		char* data = (char*)realloc(fData, allocation);
		if (data == nullptr)
			return B_NO_MEMORY;
		fData = data;
		fAllocated = allocation;
	}
	// Bytes between the old end and a new, larger end read as zeros.
	if (length > fLength)
		memset(fData + fLength, 0, length - fLength);
	fLength = length;
	return B_OK;
}

const void* BMallocIO::Buffer() const
{
	return fData;
}

size_t BMallocIO::BufferLength() const
{
	return fLength;
}
