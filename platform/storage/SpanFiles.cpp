// SpanFiles: a few open files per thread and their attribute values, under
// the span that opened them.
#include "SpanFiles.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "ReadSpan.h"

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

struct ThreadFiles {
	uint64 span = 0;
	std::vector<KeptFile> kept;	// the least recently kept first
};

thread_local ThreadFiles tFiles;
// Nodes may move between threads: a number names one kept file of the
// process.
std::atomic<uint64> sLastNumber{0};

void CloseKept()
{
	for (const KeptFile& file : tFiles.kept)
		close(file.fd);
	tFiles.kept.clear();
	tFiles.span = 0;
}

// The files kept for the span, none when they were another span's.
std::vector<KeptFile>& KeptFor(uint64 span)
{
	if (tFiles.span != span) {
		CloseKept();
		tFiles.span = span;
		ReadSpan::AtEnd([span]() {
			if (tFiles.span == span)
				CloseKept();
		});
	}
	return tFiles.kept;
}

void Forget(std::vector<KeptFile>& kept, std::vector<KeptFile>::iterator file)
{
	close(file->fd);
	kept.erase(file);
}

// The kept file numbered number, while its span lasts.
KeptFile* FindNumbered(uint64 number)
{
	if (number == 0)
		return nullptr;
	uint64 span = ReadSpan::Current();
	if (span == 0 || tFiles.span != span)
		return nullptr;
	for (KeptFile& file : tFiles.kept) {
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
	std::vector<KeptFile>& kept = KeptFor(span);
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
	uint64 span = ReadSpan::Current();
	if (span == 0 || tFiles.span != span)
		return -1;
	for (const KeptFile& kept : tFiles.kept) {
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
