// lw watch: prints every change notice of the type database as it arrives,
// one line each, until interrupted (or after --count notices).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <unistd.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Messenger.h>
#include <MimeType.h>

#include "CommandRegistry.h"
#include "TerminalText.h"

namespace {

// Subscribes a looper to the type database's change notices and prints them on the looper's own
// thread, while the main thread sleeps in sigwait. Both ways of ending meet there: a signal from
// outside, or the SIGTERM that the printer sends to its own process at the --count limit. Run then
// ends the subscription before it destroys the looper, so the messenger's target outlives the
// watch.
const char* kUsage =
	"usage: lw watch [--count N]\n"
	"\n"
	"Prints each change of the type database, by any program, as one line:\n"
	"  which=0xBITS (names of the bits) type=TYPE [extra=TYPE]\n"
	"until interrupted, or after N notices with --count.\n"
	"Exits 0 when interrupted or done, 1 when the database cannot be\n"
	"watched, 2 when the arguments are wrong.\n";

const struct {
	int32 bit;
	const char* name;
} kBits[] = {
	{B_ICON_CHANGED, "icon"},
	{B_PREFERRED_APP_CHANGED, "preferred-app"},
	{B_ATTR_INFO_CHANGED, "attr-info"},
	{B_FILE_EXTENSIONS_CHANGED, "file-extensions"},
	{B_SHORT_DESCRIPTION_CHANGED, "short-description"},
	{B_LONG_DESCRIPTION_CHANGED, "long-description"},
	{B_ICON_FOR_TYPE_CHANGED, "icon-for-type"},
	{B_APP_HINT_CHANGED, "app-hint"},
	{B_MIME_TYPE_CREATED, "created"},
	{B_MIME_TYPE_DELETED, "deleted"},
	{B_SNIFFER_RULE_CHANGED, "sniffer-rule"},
	{B_SUPPORTED_TYPES_CHANGED, "supported-types"},
};

// One notice can carry several bits; their names come in table order, separated by spaces. A bit
// without a table entry adds no name and shows only in the hexadecimal value that MessageReceived
// prints.
std::string BitNames(int32 which)
{
	std::string names;
	for (const auto& bit : kBits) {
		if ((which & bit.bit) == 0)
			continue;
		if (!names.empty())
			names += ' ';
		names += bit.name;
	}
	return names;
}

class NoticePrinter : public BLooper {
public:
	NoticePrinter(long limit)
		:
		BLooper("lw watch"),
		fLimit(limit),
		fPrinted(0)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_META_MIME_CHANGED) {
			BLooper::MessageReceived(message);
			return;
		}
		// Notices already queued when the count was reached are dropped:
		// the watch ends only once the main thread has taken the signal.
		if (fLimit > 0 && fPrinted >= fLimit)
			return;
		int32 which = 0;
		const char* type = "";
		const char* extra = nullptr;
		message->FindInt32("be:which", &which);
		message->FindString("be:type", &type);
		message->FindString("be:extra_type", &extra);
		printf("which=0x%08x (%s) type=%s", (unsigned)which, BitNames(which).c_str(),
			TerminalText(type).c_str());
		if (extra != nullptr)
			printf(" extra=%s", TerminalText(extra).c_str());
		printf("\n");
		// Output to a pipe or file is block-buffered; the flush lets a reader see the notice at
		// once.
		fflush(stdout);
		// With --count 2 the second notice raises fPrinted to 2 and sends the signal. SIGTERM is
		// blocked, so it stays pending until Run's sigwait takes it instead of killing the
		// process.
		if (fLimit > 0 && ++fPrinted >= fLimit)
			kill(getpid(), SIGTERM);
	}

private:
	// Zero means no limit; fPrinted then stays 0, because fLimit is tested first.
	long fLimit;
	long fPrinted;
};

int Run(int argc, char** argv)
{
	long limit = 0;
	if (argc == 3 && strcmp(argv[1], "--count") == 0) {
		char* end = nullptr;
		limit = strtol(argv[2], &end, 10);
		// Refuses an empty argument, trailing text as in "5x", and zero, which NoticePrinter would
		// read as no limit.
		if (*argv[2] == '\0' || *end != '\0' || limit <= 0) {
			fputs(kUsage, stderr);
			return kExitUsage;
		}
	} else if (argc != 1) {
		fputs(kUsage, stderr);
		return kExitUsage;
	}

	// The signals that end the watch are taken by this thread alone, so
	// they are blocked before any other thread starts.
	sigset_t endings;
	sigemptyset(&endings);
	sigaddset(&endings, SIGINT);
	sigaddset(&endings, SIGTERM);
	sigaddset(&endings, SIGHUP);
	pthread_sigmask(SIG_BLOCK, &endings, nullptr);

	// Lives on the heap because BLooper::Quit, which must be called with the looper locked,
	// deletes it.
	NoticePrinter* printer = new NoticePrinter(limit);
	printer->Run();
	BMessenger target(nullptr, printer);
	status_t status = BMimeType::StartWatching(target);
	if (status != B_OK) {
		fprintf(stderr, "lw watch: cannot watch the type database: %s\n", status_text(status));
		printer->Lock();
		printer->Quit();
		return kExitFailure;
	}
	fprintf(stderr, "lw watch: watching the type database\n");

	int signal = 0;
	sigwait(&endings, &signal);
	BMimeType::StopWatching(target);
	printer->Lock();
	printer->Quit();
	return kExitSuccess;
}

const CommandRegistration kRegistration(
	{"watch", "print the type database's change notices as they arrive", kUsage, Run});

}	// namespace
