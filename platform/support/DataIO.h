// Byte streams. BMessage flattens into a BDataIO and unflattens from one;
// BFile is a BPositionIO. BMemoryIO wraps a caller's buffer, BMallocIO grows
// its own.
#pragma once

#include <unistd.h>

#include "SupportDefs.h"

class BDataIO {
public:
	virtual ~BDataIO();
	// Bytes transferred (which may be fewer than asked), or a negative status.
	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class BPositionIO : public BDataIO {
public:
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
	// seekMode is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position
	// or a negative status.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;
	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;
};

class BMemoryIO : public BPositionIO {
public:
	BMemoryIO(void* buffer, size_t length);
	BMemoryIO(const void* buffer, size_t length);	// read-only

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;

private:
	char* fBuffer;
	size_t fLength;
	size_t fBufferSize;
	off_t fPosition;
	bool fReadOnly;
};

class BMallocIO : public BPositionIO {
public:
	BMallocIO();
	~BMallocIO() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;

	const void* Buffer() const;
	size_t BufferLength() const;

private:
	char* fData;
	size_t fLength;
	size_t fAllocated;
	off_t fPosition;
};
