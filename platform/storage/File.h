// BFile: a regular file opened for reading, writing or both, used as a
// positioned stream. Read and Write move the file's position; ReadAt and
// WriteAt do not. Nothing is ever truncated unless asked for (B_ERASE_FILE,
// SetSize). A BFile that is not open answers B_FILE_ERROR to Read, Write,
// Seek and Position, and B_NO_INIT to InitCheck.
//
// Only regular files open: a folder is B_IS_A_DIRECTORY, and a named pipe,
// a socket or a device B_BAD_TYPE, at once and in every mode (the open
// never waits for the other end of a pipe), with nothing read or written.
#pragma once

#include "DataIO.h"
#include "Node.h"

class BFile : public BNode, public BPositionIO {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	~BFile() override;

	// openMode: B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, with any of
	// B_CREATE_FILE, B_ERASE_FILE, B_FAIL_IF_EXISTS (with B_CREATE_FILE:
	// B_FILE_EXISTS when the file is there) and B_OPEN_AT_END (every write
	// appends). B_OK whether the file was created or already there.
	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	void Unset() override;

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

private:
	uint32 fMode;
};
