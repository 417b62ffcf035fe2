// SpanFiles: a few open files per thread and their attribute values, under
// the span that opened them.
#include "SpanFiles.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "ReadSpan.h"
#include "SpanKept.h"

namespace {

struct KnownValue {
	std::string name;
	status_t status;
	std::string value;
};

struct KeptFile {
	uint64 number;
	std::string path;
	int fd;
	std::vector<KnownValue> values;
};

void CloseFile(const KeptFile& file)
{
	close(file.fd);
}

// The least recently kept first.
thread_local SpanKept<KeptFile, CloseFile> tFiles;
// Nodes may move between threads: a number names one kept file of the
// process.
std::atomic<uint64> sLastNumber{0};

void Forget(std::vector<KeptFile>& kept, std::vector<KeptFile>::iterator file)
{
	CloseFile(*file);
	kept.erase(file);
}

// The kept file numbered number, while its span lasts.
KeptFile* FindNumbered(uint64 number)
{
	std::vector<KeptFile>* kept = number != 0 ? tFiles.Of(ReadSpan::Current()) : nullptr;
	if (kept == nullptr)
		return nullptr;
	for (KeptFile& file : *kept) {
		if (file.number == number)
			return &file;
	}
	return nullptr;
}

}	// namespace

uint64 SpanFiles::Keep(const std::string& path, int fd)
{
	uint64 span = ReadSpan::Current();
	if (span == 0)
		return 0;
	std::vector<KeptFile>& kept = tFiles.For(span);
	// The path opened again is the file as it is now, and what was read of
	// the one before says nothing of it.
	for (auto file = kept.begin(); file != kept.end(); ++file) {
		if (file->path == path) {
			Forget(kept, file);
			break;
		}
	}
	if (kept.size() >= kKept)
		Forget(kept, kept.begin());
	uint64 number = ++sLastNumber;
	kept.push_back(KeptFile{number, path, fd, {}});
	return number;
}

int SpanFiles::Duplicate(const std::string& path, uint64* file)
{
	*file = 0;
	std::vector<KeptFile>* files = tFiles.Of(ReadSpan::Current());
	if (files == nullptr)
		return -1;
	for (const KeptFile& kept : *files) {
		if (kept.path != path)
			continue;
		int fd = fcntl(kept.fd, F_DUPFD_CLOEXEC, 0);
		if (fd >= 0)
			*file = kept.number;
		return fd;
	}
	return -1;
}

bool SpanFiles::Find(uint64 file, const std::string& name, status_t* status,
	std::string* value)
{
	const KeptFile* kept = FindNumbered(file);
	if (kept == nullptr)
		return false;
	for (const KnownValue& known : kept->values) {
		if (known.name == name) {
			*status = known.status;
			*value = known.value;
			return true;
		}
	}
	return false;
}

void SpanFiles::Note(uint64 file, const std::string& name, status_t status,
	const std::string& value)
{
	if (KeptFile* kept = FindNumbered(file))
		kept->values.push_back(KnownValue{name, status, value});
}
