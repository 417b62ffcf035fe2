// Change notices: what each change announces, from this process and from
// others, in journal order, each once, to every registered target and to
// none after StopWatching; a target whose connection was full for a while
// is kept, and one that stops reading holds up no one else's start or stop.
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <Bitmap.h>
#include <Entry.h>
#include <Messenger.h>
#include <MimeType.h>
#include <MimeWatcher.h>

#include "MimeTestSupport.h"
#include "ProcessDescriptors.h"
#include "RosterFolder.h"
#include "RosterSocket.h"

using mimetest::DatabaseTest;
using mimetest::Notice;
using mimetest::NoticeLooper;
using mimetest::RawDatabase;
using mimetest::RunHelper;

namespace {

// A running NoticeLooper registered for notices for the life of the object,
// from its construction or from Start.
class Watcher {
public:
	explicit Watcher(bool start = true)
		:
		fLooper(new NoticeLooper)
	{
		fLooper->Run();
		fMessenger = BMessenger(nullptr, fLooper);
		if (start)
			Start();
	}

	void Start() { EXPECT_EQ(B_OK, BMimeType::StartWatching(fMessenger)); }

	~Watcher()
	{
		BMimeType::StopWatching(fMessenger);
		Quit();
	}

	void Quit()
	{
		if (fLooper == nullptr)
			return;
		fLooper->Lock();
		fLooper->Quit();
		fLooper = nullptr;
	}

	NoticeLooper& Looper() { return *fLooper; }
	const BMessenger& Messenger() const { return fMessenger; }

private:
	NoticeLooper* fLooper;
	BMessenger fMessenger;
};

// A last change whose notice, once it arrived, shows that every earlier
// one did: notices come in journal order.
const char* const kSentinel = "text/x-sentinel";

std::vector<Notice> NoticesUpToSentinel(NoticeLooper& looper, size_t expected)
{
	EXPECT_EQ(B_OK, BMimeType(kSentinel).Install());
	EXPECT_TRUE(looper.WaitFor(expected + 1)) << "notices missing at the deadline";
	std::vector<Notice> notices = looper.Notices();
	EXPECT_FALSE(notices.empty());
	if (!notices.empty()) {
		EXPECT_EQ(kSentinel, notices.back().type);
		notices.pop_back();
	}
	return notices;
}

std::vector<std::pair<int32, std::string>> WhichAndType(const std::vector<Notice>& notices)
{
	std::vector<std::pair<int32, std::string>> pairs;
	for (const Notice& notice : notices)
		pairs.emplace_back(notice.which, notice.type);
	return pairs;
}

// A listening socket at an application's address that reads only when the
// test accepts: it stands for an application that has stopped reading.
// Leaving, it stops the watching too, so that no later test's notice waits
// on it.
class SilentApplication {
public:
	explicit SilentApplication(const char* signature)
		:
		fSignature(signature),
		fListener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
	{
		BString lockName;
		EXPECT_EQ(B_OK, RosterSocket::NamesFor(signature, &lockName, &fSocketName));
		sockaddr_un address;
		EXPECT_EQ(B_OK, fFolder.Open());
		EXPECT_EQ(B_OK, fFolder.AddressOf(fSocketName, &address));
		EXPECT_EQ(0, bind(fListener, (const sockaddr*)&address, sizeof(address)));
		EXPECT_EQ(0, listen(fListener, 4));
	}

	~SilentApplication()
	{
		BMimeType::StopWatching(Messenger());
		close(fListener);
		unlinkat(fFolder.Descriptor(), fSocketName.String(), 0);
	}

	BMessenger Messenger() const { return BMessenger(fSignature.c_str()); }

	// The next connection that carries bytes (a check of whether the
	// application runs connects without sending), or -1 at the deadline.
	int AcceptCarrying(int seconds = 20)
	{
		bigtime_t deadline = system_time() + seconds * 1000000LL;
		for (;;) {
			int left = (int)((deadline - system_time()) / 1000);
			pollfd wait{fListener, POLLIN, 0};
			if (left <= 0 || poll(&wait, 1, left) != 1)
				return -1;
			int connection = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
			if (connection < 0)
				return -1;
			pollfd bytes{connection, POLLIN, 0};
			char first;
			left = (int)((deadline - system_time()) / 1000);
			if (left > 0 && poll(&bytes, 1, left) == 1
				&& recv(connection, &first, 1, MSG_PEEK) == 1)
				return connection;
			close(connection);
		}
	}

private:
	std::string fSignature;
	int fListener;
	RosterFolder fFolder;
	BString fSocketName;
};

class MimeWatchTest : public DatabaseTest {};

}	// namespace


TEST_F(MimeWatchTest, EachChangeAnnouncesItsBit)
{
	const char* const kType = "Application/X-Vnd.Be.URL.http";
	const char* const kSpelledOtherwise = "application/x-vnd.be.url.HTTP";
	std::string path = lwtest::MakeTemporaryFolder("apps") + "/Browser";
	FILE* file = fopen(path.c_str(), "w");
	ASSERT_NE(nullptr, file);
	fclose(file);
	entry_ref browser;
	ASSERT_EQ(B_OK, BEntry(path.c_str()).GetRef(&browser));
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	BMessage supported;
	supported.AddString("types", "text/html");

	const struct {
		const char* change;
		std::function<status_t(BMimeType&)> make;
		int32 which;
	} kChanges[] = {
		{"Install", [](BMimeType& m) { return m.Install(); }, B_MIME_TYPE_CREATED},
		{"SetPreferredApp", [](BMimeType& m) { return m.SetPreferredApp("application/x-a"); },
			B_PREFERRED_APP_CHANGED},
		{"SetPreferredApp(null)", [](BMimeType& m) { return m.SetPreferredApp(nullptr); },
			B_PREFERRED_APP_CHANGED},
		{"SetAppHint", [&](BMimeType& m) { return m.SetAppHint(&browser); }, B_APP_HINT_CHANGED},
		{"SetAppHint(null)", [](BMimeType& m) { return m.SetAppHint(nullptr); },
			B_APP_HINT_CHANGED},
		{"SetLongDescription", [](BMimeType& m) { return m.SetLongDescription("l"); },
			B_LONG_DESCRIPTION_CHANGED},
		{"SetShortDescription", [](BMimeType& m) { return m.SetShortDescription("s"); },
			B_SHORT_DESCRIPTION_CHANGED},
		{"SetIcon", [&](BMimeType& m) { return m.SetIcon(&icon, B_MINI_ICON); }, B_ICON_CHANGED},
		{"SetSupportedTypes", [&](BMimeType& m) { return m.SetSupportedTypes(&supported); },
			B_SUPPORTED_TYPES_CHANGED},
		{"Delete", [](BMimeType& m) { return m.Delete(); }, B_MIME_TYPE_DELETED},
	};

	Watcher watcher;
	BMimeType(kType).Install();
	BMimeType(kType).Delete();
	watcher.Looper().WaitFor(2);
	ASSERT_EQ(2u, watcher.Looper().Notices().size());
	BMimeType mime(kSpelledOtherwise);
	std::vector<std::pair<int32, std::string>> expected;
	for (const auto& change : kChanges) {
		SCOPED_TRACE(change.change);
		ASSERT_EQ(B_OK, change.make(mime));
		// The journal names the type as the database spells it: the type
		// spelled kType was deleted, so now it is this object's spelling.
		expected.emplace_back(change.which, kSpelledOtherwise);
	}
	std::vector<Notice> notices = NoticesUpToSentinel(watcher.Looper(), 2 + expected.size());
	ASSERT_EQ(2 + expected.size(), notices.size());
	EXPECT_EQ(B_MIME_TYPE_CREATED, notices[0].which);
	EXPECT_EQ(kType, notices[0].type);
	EXPECT_EQ(B_MIME_TYPE_DELETED, notices[1].which);
	notices.erase(notices.begin(), notices.begin() + 2);
	EXPECT_EQ(expected, WhichAndType(notices));
	for (const Notice& notice : notices)
		EXPECT_FALSE(notice.hasExtraType);

	// A setter that installs announces the creation first.
	BMimeType("text/x-new").SetLongDescription("fresh");
	std::vector<std::pair<int32, std::string>> implicit{
		{B_MIME_TYPE_CREATED, "text/x-new"}, {B_LONG_DESCRIPTION_CHANGED, "text/x-new"}};
	ASSERT_TRUE(watcher.Looper().WaitFor(2 + expected.size() + 1 + 2));
	std::vector<Notice> all = watcher.Looper().Notices();
	EXPECT_EQ(implicit, WhichAndType(std::vector<Notice>(all.end() - 2, all.end())));
}


// A new watcher hears of changes made after StartWatching, and of nothing
// older; a failed change announces nothing.
TEST_F(MimeWatchTest, NoticesStartAtTheJournalsEnd)
{
	for (const char* type : {"text/a", "text/b", "text/c"})
		ASSERT_EQ(B_OK, BMimeType(type).Install());
	Watcher watcher;
	ASSERT_EQ(B_OK, BMimeType("text/d").Install());
	EXPECT_EQ(B_FILE_EXISTS, BMimeType("text/a").Install());
	EXPECT_EQ(B_BAD_VALUE, BMimeType("text/a").SetLongDescription(std::string(300, 'x').c_str()));
	std::vector<Notice> notices = NoticesUpToSentinel(watcher.Looper(), 1);
	EXPECT_EQ((std::vector<std::pair<int32, std::string>>{{B_MIME_TYPE_CREATED, "text/d"}}),
		WhichAndType(notices));
}


// The same while the thread already runs for another target and may not
// have read the change yet: only the journal's end at StartWatching
// decides. Each round races the thread once (the looper runs before the
// change, so StartWatching follows it at once); with this many rounds some
// StartWatching comes before the thread has read its change.
TEST_F(MimeWatchTest, AWatcherAddedRightAfterAChangeNeverReceivesIt)
{
	Watcher running;
	for (int round = 0; round < 400; round++) {
		SCOPED_TRACE(round);
		const std::string suffix = std::to_string(round);
		Watcher late(false);
		ASSERT_EQ(B_OK, BMimeType(("text/x-before" + suffix).c_str()).Install());
		late.Start();
		ASSERT_EQ(B_OK, BMimeType(("text/x-after" + suffix).c_str()).Install());
		// Notices come in journal order: the first is the change after.
		ASSERT_TRUE(late.Looper().WaitFor(1)) << "no notice at the deadline";
		ASSERT_EQ("text/x-after" + suffix, late.Looper().Notices()[0].type);
	}
}


TEST_F(MimeWatchTest, ANoticeFromAnotherProcess)
{
	ASSERT_EQ(B_OK, BMimeType("application/x-vnd.Be.URL.mailto").Install());
	Watcher watcher;
	ASSERT_EQ(0, RunHelper({"set-preferred", "APPLICATION/X-VND.BE.URL.MAILTO",
		"application/x-vnd.Test-Mail"}));
	ASSERT_TRUE(watcher.Looper().WaitFor(1)) << "no notice from the child at the deadline";
	std::vector<Notice> notices = watcher.Looper().Notices();
	EXPECT_EQ(B_PREFERRED_APP_CHANGED, notices[0].which);
	EXPECT_EQ("application/x-vnd.Be.URL.mailto", notices[0].type);
}


// Two writers, this process and a child, and enough rows that the journal
// is pruned while the watcher reads: every notice once, each writer's in
// the order it wrote them.
TEST_F(MimeWatchTest, ManyChangesInOrderWithoutLossOrDuplicates)
{
	const int kCount = 1500;
	Watcher watcher;
	lwtest::ChildProcess child({mimetest::HelperPath(), "write-many", "child/t",
		std::to_string(kCount)});
	ASSERT_TRUE(child.Started());
	for (int i = 0; i < kCount; i++)
		ASSERT_EQ(B_OK, BMimeType(("parent/t" + std::to_string(i)).c_str())
			.SetLongDescription("p"));
	ASSERT_TRUE(child.WaitForExit());
	ASSERT_EQ(0, child.ExitStatus());

	std::vector<Notice> notices = NoticesUpToSentinel(watcher.Looper(), 4 * kCount);
	ASSERT_EQ(4u * kCount, notices.size());
	for (const char* prefix : {"child/t", "parent/t"}) {
		SCOPED_TRACE(prefix);
		std::vector<std::pair<int32, std::string>> expected;
		for (int i = 0; i < kCount; i++) {
			std::string type = prefix + std::to_string(i);
			expected.emplace_back(B_MIME_TYPE_CREATED, type);
			expected.emplace_back(B_LONG_DESCRIPTION_CHANGED, type);
		}
		std::vector<Notice> ofWriter;
		for (const Notice& notice : notices) {
			if (notice.type.rfind(prefix, 0) == 0)
				ofWriter.push_back(notice);
		}
		EXPECT_EQ(expected, WhichAndType(ofWriter));
	}
}


// The journal is pruned to its last few thousand rows, but never past the
// read position of a watcher whose process lives; readers of processes
// that are gone hold nothing back.
TEST_F(MimeWatchTest, PruningKeepsWhatLiveReadersStillNeed)
{
	const int kTypes = 3000;
	auto write = [](const char* prefix) {
		for (int i = 0; i < kTypes; i++) {
			ASSERT_EQ(B_OK, BMimeType((prefix + std::to_string(i)).c_str())
				.SetLongDescription("d"));
		}
	};
	write("first/t");
	RawDatabase raw;
	int64 rows = raw.Integer("SELECT COUNT(*) FROM changes");
	EXPECT_LT(rows, 2 * kTypes);
	EXPECT_LE(rows, 4096 + 256);
	EXPECT_EQ(2 * kTypes, raw.Integer("SELECT MAX(id) FROM changes"));

	// A child that has exited stands for a reader whose process is gone.
	lwtest::ChildProcess ended({mimetest::HelperPath(), "no-such-command"});
	ASSERT_TRUE(ended.WaitForExit());
	pid_t gone = ended.Id();
	int64 position = 2 * kTypes - 10;
	ASSERT_TRUE(raw.Execute("INSERT INTO journal_readers VALUES (" + std::to_string(getpid())
		+ ", 999, " + std::to_string(position) + "), (" + std::to_string(gone) + ", 1, 5)"));
	write("second/t");
	EXPECT_EQ(4 * kTypes - position,
		raw.Integer("SELECT COUNT(*) FROM changes WHERE id > " + std::to_string(position)));
	EXPECT_EQ(4 * kTypes - position, raw.Integer("SELECT COUNT(*) FROM changes"));
	EXPECT_EQ(0, raw.Integer("SELECT COUNT(*) FROM journal_readers WHERE pid = "
		+ std::to_string(gone)));

	ASSERT_TRUE(raw.Execute("DELETE FROM journal_readers"));
	write("third/t");
	EXPECT_LE(raw.Integer("SELECT COUNT(*) FROM changes"), 4096 + 256);
}


TEST_F(MimeWatchTest, StopWatchingEndsNoticesToThatTargetOnly)
{
	// Registered first, the leaving target would be posted to before the
	// staying one: once the staying one has a notice, the leaving one's
	// queue holds it too, if it was posted at all.
	auto leaving = std::make_unique<Watcher>();
	Watcher staying;
	EXPECT_EQ(B_OK, BMimeType::StartWatching(leaving->Messenger()));
	EXPECT_EQ(2, MimeWatcher::Default().CountTargets());

	ASSERT_EQ(B_OK, BMimeType("text/before").Install());
	ASSERT_TRUE(leaving->Looper().WaitFor(1));
	ASSERT_EQ(B_OK, BMimeType::StopWatching(leaving->Messenger()));
	EXPECT_EQ(B_BAD_VALUE, BMimeType::StopWatching(leaving->Messenger()));
	ASSERT_EQ(B_OK, BMimeType("text/after").Install());

	std::vector<Notice> notices = NoticesUpToSentinel(staying.Looper(), 2);
	EXPECT_EQ(2u, notices.size());
	ASSERT_TRUE(leaving->Looper().Drain());
	std::vector<Notice> stopped = leaving->Looper().Notices();
	ASSERT_EQ(1u, stopped.size()) << "a notice reached a target after StopWatching";
	EXPECT_EQ("text/before", stopped[0].type);
}


// A remote target whose application stopped reading (here: frozen by
// SIGSTOP, its queue of connections filled) costs each notice sent to it the
// send timeout, in the watcher's thread. Meanwhile other targets start and
// stop watching without waiting for it; once it is removed, the notices
// flow again.
TEST_F(MimeWatchTest, AStalledRemoteTargetHoldsUpNoOneElsesStartOrStop)
{
	const char* const kSignature = "application/x-vnd.lw-test-stalled-watcher";
	const int kChanges = 20;
	const auto kPatience = std::chrono::seconds(3);
	lwtest::ChildProcess app({mimetest::HelperPath(), "run-app", kSignature});
	ASSERT_TRUE(app.Started());
	ASSERT_TRUE(lwtest::WaitFor([&] { return BMessenger(kSignature).IsValid(); }))
		<< "the application did not start";
	ASSERT_EQ(0, kill(app.Id(), SIGSTOP));

	BMessenger stalled(kSignature);
	ASSERT_EQ(B_OK, BMimeType::StartWatching(stalled));
	// Registered after the stalled target, so each notice reaches it only
	// once the stalled one has had its turn.
	Watcher probe;
	// Its queue of connections full, every later send to it waits out its
	// timeout.
	BMessage ping('ping');
	int sent = 0;
	while (sent < 100 && stalled.SendMessage(&ping, nullptr, 100000) == B_OK)
		sent++;
	ASSERT_LT(sent, 100) << "the frozen application kept taking connections";

	for (int i = 0; i < kChanges; i++)
		ASSERT_EQ(B_OK, BMimeType(("text/x-stalled" + std::to_string(i)).c_str()).Install());
	// The first notice has been sent to the stalled target, and the watcher
	// is now in the sends of the others, half a second each.
	ASSERT_TRUE(probe.Looper().WaitFor(1));

	auto passing = std::async(std::launch::async, [] {
		Watcher comesAndGoes;
		return MimeWatcher::Default().CountTargets();
	});
	ASSERT_EQ(std::future_status::ready, passing.wait_for(kPatience))
		<< "StartWatching or StopWatching waited for the stalled target";
	EXPECT_EQ(3, passing.get());

	auto removal = std::async(std::launch::async,
		[&stalled] { return BMimeType::StopWatching(stalled); });
	ASSERT_EQ(std::future_status::ready, removal.wait_for(kPatience))
		<< "StopWatching of the stalled target waited for more than its notice on the way";
	EXPECT_EQ(B_OK, removal.get());
	EXPECT_TRUE(probe.Looper().WaitFor(kChanges, 5))
		<< "the notices did not flow again once the stalled target was gone";
	EXPECT_EQ(1, MimeWatcher::Default().CountTargets());
}


// A target that is gone is dropped; once none is left the watcher stops
// and withdraws its read position from the database.
TEST_F(MimeWatchTest, GoneTargetsAreDroppedAndTheWatcherStops)
{
	{
		Watcher watcher;
		EXPECT_EQ(1, RawDatabase().Integer("SELECT COUNT(*) FROM journal_readers"));
	}
	EXPECT_EQ(0, RawDatabase().Integer("SELECT COUNT(*) FROM journal_readers"));

	Watcher gone;
	gone.Quit();
	ASSERT_EQ(B_OK, BMimeType("text/x-nobody-hears").Install());
	bigtime_t deadline = system_time() + 20000000;
	while (MimeWatcher::Default().CountTargets() > 0 && system_time() < deadline)
		usleep(10000);
	EXPECT_EQ(0, MimeWatcher::Default().CountTargets());
	while (RawDatabase().Integer("SELECT COUNT(*) FROM journal_readers") > 0
		&& system_time() < deadline)
		usleep(10000);
	EXPECT_EQ(0, RawDatabase().Integer("SELECT COUNT(*) FROM journal_readers"));

	// And a new target starts it again.
	Watcher again;
	ASSERT_EQ(B_OK, BMimeType("text/x-heard").Install());
	ASSERT_TRUE(again.Looper().WaitFor(1));
	EXPECT_EQ("text/x-heard", again.Looper().Notices()[0].type);
}



// The children of this process that hold an inotify instance (a helper
// that the watcher thread left its instances to as it ended).
std::vector<pid_t> ChildrenHoldingInotify()
{
	std::vector<pid_t> children = lwtest::ChildProcesses();
	std::erase_if(children, [](pid_t child) { return lwtest::CountInotifyInstances(child) == 0; });
	return children;
}

// Stopped, the watcher closes both its inotify instances (the database's
// folder, the desktop's folders) and the helper that closes them last ends.
TEST_F(MimeWatchTest, AStoppedWatcherLeavesNoInotifyInstanceBehind)
{
	int before = lwtest::CountInotifyInstances(getpid());
	{
		Watcher watcher;
		EXPECT_EQ(before + 2, lwtest::CountInotifyInstances(getpid()));
	}
	EXPECT_EQ(before, lwtest::CountInotifyInstances(getpid()));
	EXPECT_TRUE(lwtest::WaitFor([] { return ChildrenHoldingInotify().empty(); }))
		<< "a helper still holds the instances";
}

// A watcher thread that ends by itself (no target left) hands its two
// instances to a helper that holds nothing else of the process: no
// database file, no socket, no standard descriptor; the next start lets
// the helper go.
TEST_F(MimeWatchTest, AWatcherThatEndsByItselfLeavesItsHelperNothingButItsInstances)
{
	Watcher gone;
	gone.Quit();
	ASSERT_EQ(B_OK, BMimeType("text/x-nobody-hears").Install());
	std::vector<pid_t> helpers;
	EXPECT_TRUE(lwtest::WaitFor([&] {
		helpers = ChildrenHoldingInotify();
		return !helpers.empty();
	})) << "no helper holds the instances of the thread that ended";
	ASSERT_EQ(1u, helpers.size());
	std::vector<std::string> links = lwtest::DescriptorLinks(helpers[0]);
	EXPECT_EQ(2, std::count(links.begin(), links.end(), lwtest::kInotifyLink));
	// And the pipe whose end it waits for.
	ASSERT_EQ(3u, links.size());
	EXPECT_EQ(1, std::count_if(links.begin(), links.end(),
		[](const std::string& link) { return link.starts_with("pipe:["); }));

	Watcher again;
	EXPECT_TRUE(lwtest::WaitFor([&] { return lwtest::ProcessEnded(helpers[0]); }))
		<< "the helper was not let go when the watcher started again";
}


// An application that stops reading while a notice larger than its
// connection's buffer is on the way: the send times out, yet the
// application is still there and receives the later changes once it reads
// again. No public call writes a type that long, so that change is planted.
TEST_F(MimeWatchTest, AnApplicationWhoseConnectionWasFullReceivesLaterChanges)
{
	SilentApplication application("application/x-vnd.lw-test-watching");
	ASSERT_EQ(B_OK, BMimeType::StartWatching(application.Messenger()));

	const int kLongType = 8 << 20;
	ASSERT_TRUE(RawDatabase().Execute("INSERT INTO changes (which, type) VALUES ("
		+ std::to_string(B_MIME_TYPE_CREATED) + ", 'text/' || hex(zeroblob("
		+ std::to_string(kLongType / 2) + ")))"));
	int full = application.AcceptCarrying();
	ASSERT_GE(full, 0) << "no connection at the deadline";
	// Unread, the connection fills; the watcher gives up and hangs up.
	pollfd hangUp{full, POLLRDHUP, 0};
	ASSERT_EQ(1, poll(&hangUp, 1, 20000)) << "the watcher still sends at the deadline";
	EXPECT_LT(mimetest::ReadUntilClosed(full).size(), (size_t)kLongType);

	ASSERT_EQ(B_OK, BMimeType("text/x-later").Install());
	int next = application.AcceptCarrying();
	ASSERT_GE(next, 0) << "no notice after the application read again";
	std::string flat = mimetest::ReadUntilClosed(next);
	BMessage notice;
	ASSERT_EQ(B_OK, notice.Unflatten(flat.data(), flat.size()));
	EXPECT_EQ(B_META_MIME_CHANGED, notice.what);
	const char* type = nullptr;
	ASSERT_EQ(B_OK, notice.FindString("be:type", &type));
	EXPECT_STREQ("text/x-later", type);
}
