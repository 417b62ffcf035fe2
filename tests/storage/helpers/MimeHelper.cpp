// mime_helper: changes the type database from a process of its own, for the
// tests and benchmarks that need a second writer or a writer to kill, and
// runs an application for those that need one in another process.
//
//   mime_helper install TYPE [LONG_DESCRIPTION]
//   mime_helper set-preferred TYPE SIGNATURE|--none
//   mime_helper set-supported TYPE [SUPPORTED...]
//   mime_helper write-attr PATH NAME VALUE   a string attribute, through the
//                                            platform (which indexes it)
//   mime_helper write-many PREFIX COUNT      PREFIX0..: long descriptions "d<i>"
//   mime_helper write-forever PREFIX         prints i after each commit
//   mime_helper timed-writes PREFIX COUNT INTERVAL_US
//                                            description = system_time() just
//                                            before the write
//   mime_helper run-app SIGNATURE            an application that runs until
//                                            it is killed
//   mime_helper write-watching TYPE SIGNATURE|--none
//                                            sets the preferred application
//                                            (or not) while watching, waits
//                                            until the log is folded into
//                                            the file (or a while), prints
//                                            the flushes so far (as below),
//                                            stops watching and ends
//   mime_helper count-flushes COMMAND...     COMMAND, then, once everything is
//                                            closed, "log L file F folder D
//                                            other O": the flushes (fsync,
//                                            fdatasync) of each kind of file
// Exit status 0 on success, 1 when a call failed, 2 for bad arguments.
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <Application.h>
#include <Message.h>
#include <MimeType.h>
#include <Node.h>
#include <TypeConstants.h>

namespace {

// #pragma mark - counted flushes

// What a flushed descriptor is: the type database's log or file, a folder.
enum FlushedKind {
	kLog,
	kFile,
	kFolder,
	kOther,
	kKinds,
};

std::atomic<int> sFlushes[kKinds];

bool EndsWith(const std::string& text, const std::string& end)
{
	return text.size() >= end.size()
		&& text.compare(text.size() - end.size(), end.size(), end) == 0;
}

FlushedKind KindOf(int descriptor)
{
	struct stat info;
	if (fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode))
		return kFolder;
	char path[PATH_MAX];
	ssize_t length = readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), path,
		sizeof(path));
	std::string name(path, length > 0 ? length : 0);
	if (EndsWith(name, "/types.sqlite-wal"))
		return kLog;
	return EndsWith(name, "/types.sqlite") ? kFile : kOther;
}

int CountedFlush(const char* name, int descriptor)
{
	sFlushes[KindOf(descriptor)]++;
	auto host = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, name));
	return host(descriptor);
}

void PrintFlushes()
{
	printf("log %d file %d folder %d other %d\n", sFlushes[kLog].load(), sFlushes[kFile].load(),
		sFlushes[kFolder].load(), sFlushes[kOther].load());
	fflush(stdout);
}

// #pragma mark - commands

int Fail(const char* what, status_t status)
{
	fprintf(stderr, "mime_helper: %s: %s\n", what, status_text(status));
	return 1;
}

int Install(const char* type, const char* description)
{
	BMimeType mime(type);
	if (description != nullptr) {
		status_t status = mime.SetLongDescription(description);
		if (status != B_OK)
			return Fail("SetLongDescription", status);
	}
	status_t status = mime.Install();
	if (status != B_OK && !(description != nullptr && status == B_FILE_EXISTS))
		return Fail("Install", status);
	return 0;
}

int SetPreferred(const char* type, const char* signature)
{
	BMimeType mime(type);
	status_t status = mime.SetPreferredApp(
		std::string(signature) == "--none" ? nullptr : signature, B_OPEN);
	return status == B_OK ? 0 : Fail("SetPreferredApp", status);
}

int SetSupported(const char* type, char** supported, int count)
{
	BMessage types;
	for (int i = 0; i < count; i++)
		types.AddString("types", supported[i]);
	status_t status = BMimeType(type).SetSupportedTypes(&types);
	return status == B_OK ? 0 : Fail("SetSupportedTypes", status);
}

int WriteAttr(const char* path, const char* name, const std::string& value)
{
	BNode node(path);
	ssize_t written = node.WriteAttr(name, B_STRING_TYPE, 0, value.c_str(), value.size() + 1);
	if (written < 0)
		return Fail("WriteAttr", (status_t)written);
	return written == (ssize_t)value.size() + 1 ? 0 : Fail("WriteAttr", B_IO_ERROR);
}

int WriteMany(const std::string& prefix, long count)
{
	for (long i = 0; i < count; i++) {
		BMimeType mime((prefix + std::to_string(i)).c_str());
		status_t status = mime.SetLongDescription(("d" + std::to_string(i)).c_str());
		if (status != B_OK)
			return Fail("SetLongDescription", status);
	}
	return 0;
}

int WriteForever(const std::string& prefix)
{
	for (long i = 0;; i++) {
		BMimeType mime((prefix + std::to_string(i)).c_str());
		status_t status = mime.SetLongDescription(("d" + std::to_string(i)).c_str());
		if (status != B_OK)
			return Fail("SetLongDescription", status);
		printf("%ld\n", i);
		fflush(stdout);
	}
}

int TimedWrites(const std::string& prefix, long count, long intervalMicroseconds)
{
	for (long i = 0; i < count; i++) {
		usleep(intervalMicroseconds);
		BMimeType mime((prefix + std::to_string(i)).c_str());
		status_t status = mime.SetLongDescription(std::to_string(system_time()).c_str());
		if (status != B_OK)
			return Fail("SetLongDescription", status);
	}
	return 0;
}

// Watches and reads (as the program does), sets the preferred application
// unless signature is "--none", and waits until the watcher has folded the
// log into the file, or for four of its ticks when nothing was written.
int WriteWatching(const char* type, const char* signature)
{
	BLooper* looper = new BLooper("notices");
	looper->Run();
	BMessenger target(nullptr, looper);
	status_t status = BMimeType::StartWatching(target);
	// Read first, as the program does: its connection is the one that
	// closes last.
	if (status == B_OK && !BMimeType(type).IsInstalled())
		status = B_ENTRY_NOT_FOUND;
	bool writes = strcmp(signature, "--none") != 0;
	if (status == B_OK && writes)
		status = BMimeType(type).SetPreferredApp(signature);
	bigtime_t deadline = system_time() + (writes ? 10000000 : 2000000);
	while (status == B_OK && sFlushes[kFile] == 0 && system_time() < deadline)
		usleep(10000);
	PrintFlushes();
	BMimeType::StopWatching(target);
	looper->Lock();
	looper->Quit();
	return status == B_OK ? 0 : Fail("watching and writing", status);
}

int RunApp(const char* signature)
{
	BApplication app(signature);
	if (app.InitCheck() != B_OK)
		return Fail("BApplication", app.InitCheck());
	app.Run();
	return 0;
}

int Run(int argc, char** argv)
{
	std::string command = argc > 1 ? argv[1] : "";
	if (command == "install" && (argc == 3 || argc == 4))
		return Install(argv[2], argc == 4 ? argv[3] : nullptr);
	if (command == "set-preferred" && argc == 4)
		return SetPreferred(argv[2], argv[3]);
	if (command == "set-supported" && argc >= 3)
		return SetSupported(argv[2], argv + 3, argc - 3);
	if (command == "write-attr" && argc == 5)
		return WriteAttr(argv[2], argv[3], argv[4]);
	if (command == "write-many" && argc == 4)
		return WriteMany(argv[2], atol(argv[3]));
	if (command == "write-forever" && argc == 3)
		return WriteForever(argv[2]);
	if (command == "timed-writes" && argc == 5)
		return TimedWrites(argv[2], atol(argv[3]), atol(argv[4]));
	if (command == "write-watching" && argc == 4)
		return WriteWatching(argv[2], argv[3]);
	if (command == "run-app" && argc == 3)
		return RunApp(argv[2]);
	fprintf(stderr, "mime_helper: bad arguments\n");
	return 2;
}

}	// namespace

// The helper's own fsync and fdatasync stand in for the C library's, for
// SQLite as for every other caller, and count each flush by its file.
extern "C" int fsync(int descriptor)
{
	return CountedFlush("fsync", descriptor);
}

extern "C" int fdatasync(int descriptor)
{
	return CountedFlush("fdatasync", descriptor);
}

int main(int argc, char** argv)
{
	// Registered before the database is first opened, so printed after it
	// is closed at exit, its last flushes counted.
	if (argc > 1 && std::string(argv[1]) == "count-flushes") {
		atexit(PrintFlushes);
		return Run(argc - 1, argv + 1);
	}
	return Run(argc, argv);
}
