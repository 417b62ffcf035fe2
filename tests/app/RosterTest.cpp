// The roster: naming and guarding its files, delivery from other processes
// over an application's socket, what the listener refuses, senders that
// meet an instance that does not read, and exclusive and multiple launch
// with real processes.
#include <AppDefs.h>
#include <Application.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RosterFolder.h"
#include "RosterListener.h"
#include "RosterSocket.h"
#include "ScopedVariable.h"
#include "BuiltPrograms.h"
#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "WaitFor.h"

namespace {

using lwtest::ChildProcess;
using lwtest::HasLine;
using lwtest::WaitFor;

const char* kSignature = "application/x-vnd.lw-test-roster";
const char* kExclusiveSignature = "application/x-vnd.lw-roster-exclusive";
const char* kMultipleSignature = "application/x-vnd.lw-roster-multiple";

// Keeps every message that reaches MessageReceived.
class CollectingApp : public BApplication {
public:
	CollectingApp() : BApplication(kSignature) {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fMessages.push_back(*message);
		fRemote.push_back(message->IsSourceRemote());
	}

	std::vector<BMessage> Messages()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fMessages;
	}

	bool AllRemote()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return std::find(fRemote.begin(), fRemote.end(), false) == fRemote.end();
	}

	bool Received(uint32 code)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		for (const BMessage& message : fMessages) {
			if (message.what == code)
				return true;
		}
		return false;
	}

private:
	std::mutex fMutex;
	std::vector<BMessage> fMessages;
	std::vector<bool> fRemote;
};

// Runs an application's loop in another thread for the length of a scope.
class RunningApp {
public:
	explicit RunningApp(BApplication* app) : fApp(app), fThread([app] { app->Run(); }) {}
	~RunningApp()
	{
		fApp->Quit();
		fThread.join();
	}

private:
	BApplication* fApp;
	std::thread fThread;
};

// A raw connection to an application's socket, to write arbitrary bytes.
int ConnectRaw(const char* signature)
{
	int fd = -1;
	EXPECT_EQ(RosterSocket::Connect(signature, &fd), B_OK);
	return fd;
}

void WriteAll(int fd, const void* data, size_t size)
{
	ASSERT_EQ(send(fd, data, size, MSG_NOSIGNAL), (ssize_t)size);
}

std::vector<char> Flat(const BMessage& message)
{
	std::vector<char> flat(message.FlattenedSize());
	EXPECT_EQ(message.Flatten(flat.data(), flat.size()), B_OK);
	return flat;
}

// The socket address of a signature in the roster folder, which stays open
// (and so the address valid) for as long as the object lives.
class RosterAddress {
public:
	explicit RosterAddress(const char* signature)
	{
		BString lockName;
		EXPECT_EQ(RosterSocket::NamesFor(signature, &lockName, &fName), B_OK);
		EXPECT_EQ(fFolder.Open(), B_OK) << fFolder.Problem().String();
		EXPECT_EQ(fFolder.AddressOf(fName, &fAddress), B_OK);
	}

	const sockaddr* Address() const { return (const sockaddr*)&fAddress; }
	socklen_t Length() const { return sizeof(fAddress); }
	// The socket's path, as a process outside sees it.
	std::string Path() const { return std::string(fFolder.Path().String()) + "/" + fName.String(); }
	void Remove() const { unlinkat(fFolder.Descriptor(), fName.String(), 0); }

private:
	RosterFolder fFolder;
	BString fName;
	sockaddr_un fAddress{};
};

// A socket in the signature's place that listens but never accepts nor
// reads: an instance that stopped reading.
class WedgedInstance {
public:
	WedgedInstance(const char* signature, int backlog) : fSignature(signature), fAddress(signature)
	{
		fFd = socket(AF_UNIX, SOCK_STREAM, 0);
		EXPECT_EQ(bind(fFd, fAddress.Address(), fAddress.Length()), 0);
		EXPECT_EQ(listen(fFd, backlog), 0);
	}
	~WedgedInstance() { Close(); }

	const char* Signature() const { return fSignature; }

	// Refuses the connections that wait and resets those taken, which ends
	// a sender that waits on it without end.
	void Close()
	{
		if (fFd < 0)
			return;
		close(fFd);
		fAddress.Remove();
		fFd = -1;
	}

private:
	const char* fSignature;
	RosterAddress fAddress;
	int fFd;
};

// Larger than any socket buffer, so the writer has to wait for a reader.
BMessage BigMessage()
{
	std::vector<char> blob(8 << 20, 'x');
	BMessage big('big ');
	EXPECT_EQ(big.AddData("blob", B_RAW_TYPE, blob.data(), blob.size()), B_OK);
	return big;
}

// Runs a call that meets the wedged instance in another thread: its status,
// or a failure when it still waited after five seconds (the instance is
// then closed, which ends a wait without end, so that the test fails
// instead of hanging).
status_t BeforeTheDeadline(WedgedInstance& wedged, const std::function<status_t()>& call)
{
	std::atomic<bool> done{false};
	status_t status = B_OK;
	std::thread caller([&] {
		status = call();
		done = true;
	});
	bool returned = WaitFor([&] { return done.load(); }, std::chrono::seconds(5));
	wedged.Close();
	caller.join();
	EXPECT_TRUE(returned) << "the call was still waiting at the deadline";
	return status;
}

status_t SendBeforeTheDeadline(WedgedInstance& wedged, const BMessage& message,
	bigtime_t timeout)
{
	return BeforeTheDeadline(wedged,
		[&] { return RosterSocket::Send(wedged.Signature(), message, timeout); });
}

// Whether the listener has closed the connection: it reads as ended, or
// as reset when bytes of ours were left unread.
bool ClosedByListener(int fd)
{
	char byte;
	ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
	return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// A client that sends the first half of a message and then nothing, with
// the time it began to connect.
struct StalledClient {
	explicit StalledClient(const char* signature) : opened(system_time()), fd(ConnectRaw(signature))
	{
		std::vector<char> flat = Flat(BMessage('half'));
		WriteAll(fd, flat.data(), flat.size() / 2);
	}
	~StalledClient() { close(fd); }

	bigtime_t opened;
	int fd;
};

typedef std::vector<std::unique_ptr<StalledClient>> StalledClients;

StalledClients StallClients(const char* signature, int count)
{
	StalledClients clients;
	for (int i = 0; i < count; i++)
		clients.push_back(std::make_unique<StalledClient>(signature));
	return clients;
}

// Waits until the listener has closed every one of them.
bool AllClosed(const StalledClients& clients)
{
	return WaitFor([&] {
		return std::all_of(clients.begin(), clients.end(),
			[](const auto& client) { return ClosedByListener(client->fd); });
	});
}

// A client that sends one byte of a long message every tenth of a second,
// on and on, until the listener closes its connection (or the test ends).
class TricklingClient {
public:
	explicit TricklingClient(const char* signature)
		:
		fOpened(system_time()),
		fFd(ConnectRaw(signature)),
		fThread([this] { Trickle(); })
	{
	}

	~TricklingClient()
	{
		fStop = true;
		fThread.join();
		close(fFd);
	}

	bigtime_t Opened() const { return fOpened; }
	// When a send found the connection closed, or 0 while it is open.
	bigtime_t Closed() const { return fClosed.load(); }

private:
	void Trickle()
	{
		BMessage message('slow');
		message.AddString("text", std::string(4096, 't').c_str());
		std::vector<char> flat = Flat(message);
		for (char byte : flat) {
			if (fStop.load())
				return;
			if (send(fFd, &byte, 1, MSG_NOSIGNAL) != 1) {
				fClosed = system_time();
				return;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
	}

	bigtime_t fOpened;
	int fFd;
	std::atomic<bool> fStop{false};
	std::atomic<bigtime_t> fClosed{0};
	std::thread fThread;
};

// A looper that keeps the codes of what reaches it and whether it came from
// another process.
class Inbox : public BLooper {
public:
	Inbox() : BLooper("inbox") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fCodes.push_back(message->what);
		fRemote.push_back(message->IsSourceRemote());
	}

	bool ReceivedRemote(uint32 code)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		for (size_t i = 0; i < fCodes.size(); i++) {
			if (fCodes[i] == code && fRemote[i])
				return true;
		}
		return false;
	}

private:
	std::mutex fMutex;
	std::vector<uint32> fCodes;
	std::vector<bool> fRemote;
};

// Whether the process has an inotify descriptor with a watch on something.
bool WatchesAFolder(pid_t pid)
{
	std::string folder = "/proc/" + std::to_string(pid) + "/fdinfo";
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		if (lwtest::ReadFile(entry.path().string()).find("inotify wd:") != std::string::npos)
			return true;
	}
	return false;
}

TEST(RosterTest, FileNamesStaySafeInsideTheFolder)
{
	const char* kSignatures[] = {
		"application/x-vnd.plain",
		"application/../../etc/passwd",
		"..",
		"/",
		"application/x vnd\ttab\nnewline",
		"application/\xc3\xa9t\xc3\xa9",
	};
	RosterFolder folder;
	ASSERT_EQ(folder.Open(), B_OK);
	for (const char* signature : kSignatures) {
		BString stem = RosterSocket::FileStem(signature);
		EXPECT_EQ(stem.FindFirst('/'), -1) << signature;
		EXPECT_NE(stem, ".") << signature;
		EXPECT_NE(stem, "..") << signature;
		BString lockName;
		BString socketName;
		ASSERT_EQ(RosterSocket::NamesFor(signature, &lockName, &socketName), B_OK) << signature;
		EXPECT_EQ(lockName.FindFirst('/'), -1) << signature;
		EXPECT_EQ(socketName.FindFirst('/'), -1) << signature;
		EXPECT_NE(lockName, socketName);
	}
	// Letter case does not make another application; other characters do.
	EXPECT_EQ(RosterSocket::FileStem("Application/X-Vnd.A"), RosterSocket::FileStem("application/x-vnd.a"));
	EXPECT_NE(RosterSocket::FileStem("application/a/b"), RosterSocket::FileStem("application/a_b"));
	// A very long signature still gives a socket name whose address fits.
	std::string longSignature = "application/" + std::string(300, 'x');
	BString lockName;
	BString socketName;
	ASSERT_EQ(RosterSocket::NamesFor(longSignature.c_str(), &lockName, &socketName), B_OK);
	sockaddr_un address;
	EXPECT_EQ(folder.AddressOf(socketName, &address), B_OK);
	EXPECT_NE(RosterSocket::FileStem(longSignature.c_str()),
		RosterSocket::FileStem((longSignature + "y").c_str()));
	EXPECT_EQ(RosterSocket::NamesFor("", &lockName, &socketName), B_BAD_VALUE);
	// A name too long for any address is refused, not cut.
	EXPECT_EQ(folder.AddressOf(BString(std::string(200, 'n').c_str()), &address), B_NAME_TOO_LONG);
}

TEST(RosterTest, MessagesFromTheSocketArriveMarkedRemote)
{
	auto* app = new CollectingApp;
	RosterAddress address(kSignature);
	{
		RunningApp running(app);
		status_t status = B_ERROR;
		BMessenger messenger(kSignature, -1, &status);
		EXPECT_EQ(status, B_OK);
		EXPECT_TRUE(messenger.IsValid());
		EXPECT_FALSE(messenger.IsTargetLocal());

		BMessage message('rmte');
		message.AddString("name", "value");
		message.AddInt32("count", 42);
		EXPECT_EQ(messenger.SendMessage(&message), B_OK);
		app->PostMessage('locl');
		ASSERT_TRUE(WaitFor([&] { return app->Messages().size() == 2; }));
		std::vector<BMessage> messages = app->Messages();
		// The local post may overtake the one on the socket.
		const BMessage& remote = messages[0].what == 'rmte' ? messages[0] : messages[1];
		const char* name = nullptr;
		int32 count = 0;
		EXPECT_EQ(remote.FindString("name", &name), B_OK);
		EXPECT_STREQ(name, "value");
		EXPECT_EQ(remote.FindInt32("count", &count), B_OK);
		EXPECT_EQ(count, 42);
		EXPECT_FALSE(app->AllRemote());
	}
	delete app;
	EXPECT_FALSE(std::filesystem::exists(address.Path()));
	EXPECT_FALSE(BMessenger(kSignature).IsValid());
	EXPECT_EQ(BMessenger(kSignature).SendMessage('gone'), B_BAD_PORT_ID);
}

TEST(RosterTest, BytesThatAreNoMessageAreDroppedAndTheApplicationGoesOn)
{
	CollectingApp app;
	RunningApp running(&app);

	const char kGarbage[] = "this is not a flattened message, not even close";
	int fd = ConnectRaw(kSignature);
	WriteAll(fd, kGarbage, sizeof(kGarbage));
	close(fd);

	// A good message, then garbage on the same connection: the first counts.
	fd = ConnectRaw(kSignature);
	std::vector<char> good = Flat(BMessage('good'));
	WriteAll(fd, good.data(), good.size());
	WriteAll(fd, kGarbage, sizeof(kGarbage));
	// Anything more on a connection that went bad is not read.
	std::vector<char> after = Flat(BMessage('aftr'));
	send(fd, after.data(), after.size(), MSG_NOSIGNAL);
	close(fd);

	// Half a message, then the end of the stream.
	fd = ConnectRaw(kSignature);
	std::vector<char> half = Flat(BMessage('half'));
	WriteAll(fd, half.data(), half.size() / 2);
	close(fd);

	// Connections are served in order: once this one is in, all are done.
	ASSERT_EQ(RosterSocket::Send(kSignature, BMessage('last')), B_OK);
	ASSERT_TRUE(WaitFor([&] { return app.Received('last'); }));
	std::vector<uint32> codes;
	for (const BMessage& message : app.Messages())
		codes.push_back(message.what);
	EXPECT_EQ(codes, (std::vector<uint32>{'good', 'last'}));
	EXPECT_TRUE(app.AllRemote());
}

TEST(RosterTest, SocketLeftByACrashedInstanceIsReplaced)
{
	RosterAddress address(kSignature);
	// A bound socket whose owner is gone: the file stays, nobody listens.
	int stale = socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_EQ(bind(stale, address.Address(), address.Length()), 0);
	close(stale);
	ASSERT_TRUE(std::filesystem::exists(address.Path()));
	EXPECT_EQ(RosterSocket::Send(kSignature, BMessage('none')), B_BAD_PORT_ID);

	CollectingApp app;
	RunningApp running(&app);
	ASSERT_EQ(RosterSocket::Send(kSignature, BMessage('new ')), B_OK);
	EXPECT_TRUE(WaitFor([&] { return app.Received('new '); }));
}

TEST(RosterTest, SendingToAnInstanceThatDoesNotReadTimesOut)
{
	// It takes connections (the kernel does, up to the backlog) but never
	// reads them.
	WedgedInstance wedged(kSignature, 4);
	BMessage big = BigMessage();
	EXPECT_EQ(RosterSocket::Send(kSignature, big, 200000), B_TIMED_OUT);
	EXPECT_EQ(BMessenger(kSignature).SendMessage(&big, nullptr, 200000), B_TIMED_OUT);
}

// A timeout of zero or less means "do not wait", never "wait for ever".
TEST(RosterTest, SendingWithoutPatienceToAnInstanceThatDoesNotReadTimesOutAtOnce)
{
	BMessage big = BigMessage();
	for (bigtime_t timeout : {(bigtime_t)0, (bigtime_t)-1, (bigtime_t)-5000000}) {
		SCOPED_TRACE(timeout);
		WedgedInstance wedged(kSignature, 4);
		// What fits in the socket's buffer still goes.
		EXPECT_EQ(RosterSocket::Send(kSignature, BMessage('tiny'), timeout), B_OK);
		EXPECT_EQ(SendBeforeTheDeadline(wedged, big, timeout), B_TIMED_OUT);
	}
}

// An instance whose queue of connections is full (it stopped accepting)
// makes a sender wait at most its timeout in connect, not for ever.
TEST(RosterTest, ConnectingToAnInstanceThatAcceptsNothingTimesOut)
{
	for (bigtime_t timeout : {(bigtime_t)200000, (bigtime_t)0, (bigtime_t)-1}) {
		SCOPED_TRACE(timeout);
		// The kernel holds one connection for a listener with no backlog.
		WedgedInstance wedged(kSignature, 0);
		ASSERT_EQ(RosterSocket::Send(kSignature, BMessage('frst'), timeout), B_OK);
		EXPECT_EQ(SendBeforeTheDeadline(wedged, BMessage('more'), timeout), B_TIMED_OUT);
	}
	// Whether it runs is answered at once: it does, though it reads nothing.
	WedgedInstance wedged(kSignature, 0);
	ASSERT_EQ(RosterSocket::Send(kSignature, BMessage('frst'), 0), B_OK);
	EXPECT_EQ(BeforeTheDeadline(wedged, [] {
		return BMessenger(kSignature).IsValid() ? B_OK : B_BAD_PORT_ID;
	}), B_OK);
}

// Each connection has one deadline for all it carries: one that stalls
// after half a message, or trickles, is closed then, not before; one that
// sends a whole message first has it delivered at once; and a message on
// another connection meanwhile arrives while they are all still open.
TEST(RosterTest, EachSlowConnectionIsClosedAtItsDeadlineAndHoldsUpNoOther)
{
	CollectingApp app;
	RunningApp running(&app);
	StalledClients stalled = StallClients(kSignature, 3);
	TricklingClient trickling(kSignature);
	// A whole message, then half of another, on one connection.
	std::vector<char> whole = Flat(BMessage('whol'));
	std::vector<char> half = Flat(BMessage('half'));
	int fd = ConnectRaw(kSignature);
	bigtime_t opened = system_time();
	WriteAll(fd, whole.data(), whole.size());
	WriteAll(fd, half.data(), half.size() / 2);

	ASSERT_EQ(RosterSocket::Send(kSignature, BMessage('thru')), B_OK);
	ASSERT_TRUE(WaitFor([&] { return app.Received('thru') && app.Received('whol'); }));
	for (const auto& client : stalled)
		EXPECT_FALSE(ClosedByListener(client->fd)) << "closed before its deadline";
	EXPECT_FALSE(ClosedByListener(fd));

	ASSERT_TRUE(AllClosed(stalled));
	for (const auto& client : stalled)
		EXPECT_GE(system_time() - client->opened, RosterListener::kConnectionDeadline);
	ASSERT_TRUE(WaitFor([&] { return ClosedByListener(fd); }));
	EXPECT_GE(system_time() - opened, RosterListener::kConnectionDeadline);
	close(fd);
	ASSERT_TRUE(WaitFor([&] { return trickling.Closed() != 0; }));
	EXPECT_GE(trickling.Closed() - trickling.Opened(), RosterListener::kConnectionDeadline);
	EXPECT_FALSE(app.Received('half'));
	EXPECT_FALSE(app.Received('slow'));
}

// More slow connections than the listener reads at once: the rest wait in
// the kernel's queue and are read as the first ones reach their deadline.
TEST(RosterTest, ConnectionsBeyondWhatIsReadAtOnceWaitTheirTurn)
{
	CollectingApp app;
	RunningApp running(&app);
	StalledClients stalled = StallClients(kSignature, 40);
	ASSERT_EQ(RosterSocket::Send(kSignature, BMessage('late')), B_OK);
	EXPECT_TRUE(WaitFor([&] { return app.Received('late'); }));
	EXPECT_TRUE(AllClosed(stalled));
}

// Out of descriptors, the listener's accept fails while a connection
// waits; it tries again a little later instead of giving up on the socket,
// and reads the connection once descriptors are free.
TEST(RosterTest, AListenerOutOfDescriptorsAcceptsAgainOnceSomeAreFree)
{
#ifdef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "the sanitizers' own checks open descriptors, and fail without them";
#endif
	CollectingApp app;
	RunningApp running(&app);
	RosterAddress address(kSignature);
	int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	ASSERT_GE(client, 0);
	rlimit saved;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
	// A low limit, so that filling it takes few descriptors.
	rlimit low = saved;
	low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, (rlim_t)client + 64);
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
	std::vector<int> filler;
	for (int fd; (fd = dup(client)) >= 0;)
		filler.push_back(fd);
	int error = errno;

	ASSERT_EQ(connect(client, address.Address(), address.Length()), 0);
	std::vector<char> flat = Flat(BMessage('full'));
	WriteAll(client, flat.data(), flat.size());
	// Time for the listener to meet the connection and fail to take it.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	for (int fd : filler)
		close(fd);
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
	ASSERT_EQ(error, EMFILE);
	EXPECT_TRUE(WaitFor([&] { return app.Received('full'); }));
	close(client);
}

// Three clients that stall after half a message and one that trickles do
// not keep a second launch from handing over, and each is closed.
TEST(RosterTest, SlowClientsDoNotHoldUpASecondLaunch)
{
	std::string folder = lwtest::MakeTemporaryFolder("slow-clients");
	std::string firstLog = folder + "/first.log";
	ChildProcess first({lwtest::BuiltRosterHelper("exclusive"), firstLog});
	ASSERT_TRUE(WaitFor([&] { return HasLine(firstLog, "ready"); }));
	StalledClients stalled = StallClients(kExclusiveSignature, 3);
	TricklingClient trickling(kExclusiveSignature);

	EXPECT_EQ(lwtest::RunCommand({lwtest::BuiltRosterHelper("exclusive"), folder + "/second.log"}).exitStatus, 0);
	EXPECT_TRUE(WaitFor([&] { return HasLine(firstLog, "relaunch remote=1"); }));
	EXPECT_TRUE(AllClosed(stalled));
	EXPECT_TRUE(WaitFor([&] { return trickling.Closed() != 0; }));

	ASSERT_EQ(RosterSocket::Send(kExclusiveSignature, BMessage(B_QUIT_REQUESTED)), B_OK);
	ASSERT_TRUE(first.WaitForExit());
	EXPECT_EQ(first.ExitStatus(), 0);
}

TEST(RosterTest, ConnectionsFromAnotherUserAreDropped)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to run a child as another user";
	const uid_t kNobody = 65534;
	CollectingApp app;
	RunningApp running(&app);
	RosterAddress address(kSignature);
	// Let the other user reach the socket at all, so that what stops it is
	// the listener's check of the peer, not the file system. The child
	// connects through the folder's descriptor, which it inherits.
	const std::string kOpened[] = {lwtest::TemporaryHome(), getenv("XDG_RUNTIME_DIR"),
		std::filesystem::path(address.Path()).parent_path().string()};
	for (const std::string& path : kOpened)
		ASSERT_EQ(chmod(path.c_str(), 0711), 0) << path;
	ASSERT_EQ(chmod(address.Path().c_str(), 0777), 0);

	std::vector<char> flat = Flat(BMessage('evil'));
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
			_exit(10);
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		if (connect(fd, address.Address(), address.Length()) != 0)
			_exit(11);
		// The listener may already have hung up; the message is lost either way.
		send(fd, flat.data(), flat.size(), MSG_NOSIGNAL);
		close(fd);
		_exit(0);
	}
	int status = -1;
	bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; });
	for (const std::string& path : kOpened)
		ASSERT_EQ(chmod(path.c_str(), 0700), 0) << path;
	ASSERT_TRUE(ended);
	ASSERT_TRUE(WIFEXITED(status));
	ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not connect";

	ASSERT_EQ(RosterSocket::Send(kSignature, BMessage('mine')), B_OK);
	ASSERT_TRUE(WaitFor([&] { return app.Received('mine'); }));
	EXPECT_FALSE(app.Received('evil'));
}

// Two processes of the exclusive helper: the second knocks and leaves.
TEST(RosterTest, SecondLaunchOfAnExclusiveApplicationHandsOverAndExits)
{
	std::string folder = lwtest::MakeTemporaryFolder("exclusive");
	std::string firstLog = folder + "/first.log";
	std::string secondLog = folder + "/second.log";
	ChildProcess first({lwtest::BuiltRosterHelper("exclusive"), firstLog});
	ASSERT_TRUE(first.Started());
	ASSERT_TRUE(WaitFor([&] { return HasLine(firstLog, "ready"); }));
	// The process's own arguments come before ReadyToRun.
	std::vector<std::string> start = lwtest::ReadLines(firstLog);
	ASSERT_GE(start.size(), 2u);
	EXPECT_EQ(start[0], "argv 2 " + lwtest::BuiltRosterHelper("exclusive") + " " + firstLog);
	EXPECT_EQ(start[1], "ready");

	ChildProcess second({lwtest::BuiltRosterHelper("exclusive"), secondLog, "extra", "words"});
	ASSERT_TRUE(second.WaitForExit());
	EXPECT_EQ(second.ExitStatus(), 0);
	EXPECT_FALSE(HasLine(secondLog, "ready"));

	std::string relaunchArgv = "argv 4 " + lwtest::BuiltRosterHelper("exclusive") + " " + secondLog + " extra words";
	ASSERT_TRUE(WaitFor([&] { return HasLine(firstLog, "activated 1"); }));
	std::vector<std::string> lines = lwtest::ReadLines(firstLog);
	auto relaunch = std::find(lines.begin(), lines.end(), "relaunch remote=1");
	ASSERT_NE(relaunch, lines.end());
	// The relaunch brings the second launch's arguments, then activation.
	ASSERT_GE(lines.end() - relaunch, 3);
	EXPECT_EQ(relaunch[1], relaunchArgv);
	EXPECT_EQ(relaunch[2], "activated 1");

	ASSERT_EQ(RosterSocket::Send(kExclusiveSignature, BMessage(B_QUIT_REQUESTED)), B_OK);
	ASSERT_TRUE(first.WaitForExit());
	EXPECT_EQ(first.ExitStatus(), 0);
	EXPECT_TRUE(HasLine(firstLog, "quit"));
	EXPECT_FALSE(BMessenger(kExclusiveSignature).IsValid());
}

// The lock is taken by an instance that is still starting (here: this test
// process, listening only later): the second launch waits for its socket to
// appear and hands over then.
TEST(RosterTest, SecondLaunchWaitsForAnInstanceThatIsStillStarting)
{
	std::string folder = lwtest::MakeTemporaryFolder("starting");
	std::string errors = folder + "/second.err";
	RosterListener listener;
	ASSERT_EQ(listener.TakeLock(kExclusiveSignature), B_OK);
	auto* inbox = new Inbox;
	inbox->Run();

	ChildProcess second({lwtest::BuiltRosterHelper("exclusive"), folder + "/second.log"}, "", errors);
	ASSERT_TRUE(second.Started());
	// Once the second launch follows the roster folder, it has found nobody
	// listening, or is about to.
	ASSERT_TRUE(WaitFor([&] { return WatchesAFolder(second.Id()); }));
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	ASSERT_EQ(listener.Listen(inbox->Token()), B_OK);

	ASSERT_TRUE(second.WaitForExit());
	EXPECT_EQ(second.ExitStatus(), 0);
	EXPECT_EQ(lwtest::ReadFile(errors), "");
	EXPECT_TRUE(WaitFor([&] { return inbox->ReceivedRemote(B_SILENT_RELAUNCH); }));
	listener.Stop();
	ASSERT_TRUE(inbox->Lock());
	inbox->Quit();
}

// An instance that holds the lock and never listens: the second launch
// gives up after its patience (3 seconds), says so, and still exits 0.
TEST(RosterTest, SecondLaunchGivesUpOnAnInstanceThatNeverListens)
{
	std::string folder = lwtest::MakeTemporaryFolder("silent");
	std::string errors = folder + "/second.err";
	RosterListener listener;
	ASSERT_EQ(listener.TakeLock(kExclusiveSignature), B_OK);
	bigtime_t start = system_time();
	ChildProcess second({lwtest::BuiltRosterHelper("exclusive"), folder + "/second.log"}, "", errors);
	ASSERT_TRUE(second.WaitForExit());
	EXPECT_GE(system_time() - start, 3000000);
	EXPECT_EQ(second.ExitStatus(), 0);
	EXPECT_NE(lwtest::ReadFile(errors).find("runs already but cannot be reached"),
		std::string::npos) << lwtest::ReadFile(errors);
	EXPECT_FALSE(HasLine(folder + "/second.log", "ready"));
}

// Two processes of the multiple helper: both run; the first owns the socket.
TEST(RosterTest, MultipleLaunchRunsBothAndTheFirstOwnsTheSocket)
{
	std::string folder = lwtest::MakeTemporaryFolder("multiple");
	std::string firstLog = folder + "/first.log";
	std::string secondLog = folder + "/second.log";
	ChildProcess first({lwtest::BuiltRosterHelper("multiple"), firstLog});
	ASSERT_TRUE(WaitFor([&] { return HasLine(firstLog, "ready"); }));
	ChildProcess second({lwtest::BuiltRosterHelper("multiple"), secondLog});
	ASSERT_TRUE(WaitFor([&] { return HasLine(secondLog, "ready"); }));

	ASSERT_EQ(RosterSocket::Send(kMultipleSignature, BMessage('whoo')), B_OK);
	ASSERT_TRUE(WaitFor([&] { return HasLine(firstLog, "message whoo remote=1"); }));
	ASSERT_EQ(RosterSocket::Send(kMultipleSignature, BMessage(B_QUIT_REQUESTED)), B_OK);
	ASSERT_TRUE(first.WaitForExit());
	EXPECT_EQ(first.ExitStatus(), 0);
	EXPECT_FALSE(HasLine(secondLog, "message whoo remote=1"));
}

// --help and --version are answered by the launch itself, from its
// resources, whether an instance runs or not and whether there is a
// display or not: the running instance hears nothing of it.
TEST(RosterTest, StandardOptionsAreAnsweredByTheLaunchItself)
{
	std::string folder = lwtest::MakeTemporaryFolder("options");
	std::string runningLog = folder + "/running.log";
	ChildProcess running({lwtest::BuiltRosterHelper("exclusive"), runningLog});
	ASSERT_TRUE(WaitFor([&] { return HasLine(runningLog, "ready"); }));

	const std::string kVersionLine = "lw_roster_exclusive_app 2.1.3 beta 4 (roster helper)\n";
	const struct {
		const char* option;
		bool withDisplay;
	} kLaunches[] = {
		{"--version", true},
		{"--version", false},
		{"--help", true},
		{"--help", false},
	};
	for (const auto& launch : kLaunches) {
		SCOPED_TRACE(std::string(launch.option) + (launch.withDisplay ? "" : ", no display"));
		lwtest::ScopedVariable display("LW_DISPLAY", launch.withDisplay ? "headless" : nullptr);
		lwtest::ScopedVariable x("DISPLAY", nullptr);
		lwtest::CommandResult run = lwtest::RunCommand({lwtest::BuiltRosterHelper("exclusive"), launch.option});
		EXPECT_EQ(run.exitStatus, 0);
		const std::string& printed = run.output;
		if (std::string(launch.option) == "--version") {
			EXPECT_EQ(printed, kVersionLine);
			continue;
		}
		EXPECT_EQ(printed.rfind(kVersionLine + "Follows the roster tests' launches.\n", 0), 0u)
			<< printed;
		EXPECT_NE(printed.find("--version"), std::string::npos) << printed;
		EXPECT_NE(printed.find("LW_DISPLAY=headless"), std::string::npos) << printed;
	}

	ASSERT_EQ(RosterSocket::Send(kExclusiveSignature, BMessage(B_QUIT_REQUESTED)), B_OK);
	ASSERT_TRUE(running.WaitForExit());
	EXPECT_EQ(lwtest::ReadLines(runningLog), (std::vector<std::string>{
		"argv 2 " + lwtest::BuiltRosterHelper("exclusive") + " " + runningLog, "ready", "quit"}));
}

// Without an X display to show on, an application says that it needs one
// and how to run it headless, and exits with 1 before it does anything: no
// ready, no socket, no settings folder.
TEST(RosterTest, WithoutAnXDisplayAnApplicationSaysSoAndExits)
{
	std::string folder = lwtest::MakeTemporaryFolder("no-display");
	const std::string settings = folder + "/config";
	lwtest::ScopedVariable config("XDG_CONFIG_HOME", settings.c_str());
	const struct {
		const char* label;
		const char* lwDisplay;	// null: unset
		const char* display;
	} kEnvironments[] = {
		{"neither variable", nullptr, nullptr},
		{"empty DISPLAY", nullptr, ""},
		{"x11 asked for, no DISPLAY", "x11", nullptr},
	};
	int number = 0;
	for (const auto& environment : kEnvironments) {
		SCOPED_TRACE(environment.label);
		lwtest::ScopedVariable lwDisplay("LW_DISPLAY", environment.lwDisplay);
		lwtest::ScopedVariable display("DISPLAY", environment.display);
		std::string log = folder + "/app" + std::to_string(number) + ".log";
		std::string err = folder + "/err" + std::to_string(number++);
		ChildProcess app({lwtest::BuiltRosterHelper("exclusive"), log}, "", err);
		ASSERT_TRUE(app.WaitForExit(std::chrono::seconds(10))) << "it kept running";
		EXPECT_EQ(app.ExitStatus(), 1);
		std::string said = lwtest::ReadFile(err);
		EXPECT_NE(said.find("lw_roster_exclusive_app needs an X display"), std::string::npos)
			<< said;
		EXPECT_NE(said.find("LW_DISPLAY=headless"), std::string::npos) << said;
		EXPECT_FALSE(HasLine(log, "ready"));
		EXPECT_FALSE(RosterSocket::IsListening(kExclusiveSignature));
		EXPECT_FALSE(std::filesystem::exists(settings));
	}
}

TEST(RosterTest, ResourcesNamingAnotherSignatureOnlyWarn)
{
	std::string folder = lwtest::MakeTemporaryFolder("mismatch");
	std::string log = folder + "/app.log";
	std::string err = folder + "/err";
	ChildProcess app({lwtest::BuiltRosterHelper("mismatch"), log}, "", err);
	ASSERT_TRUE(WaitFor([&] { return HasLine(log, "ready"); }));
	EXPECT_NE(lwtest::ReadFile(err).find("differs from the executable's "
		"\"application/x-vnd.lw-roster-other\""), std::string::npos) << lwtest::ReadFile(err);
	// It runs under the signature it was given, exclusive as its resources say.
	const char* kGiven = "application/x-vnd.lw-roster-mismatch";
	ChildProcess second({lwtest::BuiltRosterHelper("mismatch"), folder + "/second.log"});
	ASSERT_TRUE(second.WaitForExit());
	EXPECT_EQ(second.ExitStatus(), 0);
	ASSERT_TRUE(WaitFor([&] { return HasLine(log, "relaunch remote=1"); }));
	ASSERT_EQ(RosterSocket::Send(kGiven, BMessage(B_QUIT_REQUESTED)), B_OK);
	ASSERT_TRUE(app.WaitForExit());
	EXPECT_EQ(app.ExitStatus(), 0);
}

}	// namespace
