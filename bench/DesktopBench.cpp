// The desktop's own applications: a synchronisation of 500 desktop entries
// into a new database (cold: every file written, every icon read and
// scaled), the same desktop read again when nothing changed (everything
// read and compared, nothing written), the first-use check of an unchanged
// desktop (the stamp's stat calls), the time from an entry installed to
// the notice of its new scheme in a watching process's looper, and the
// time from a choice made by xdg-mime default to the notice of the changed
// preferred application.
//
// The desktop is made in a temporary folder that HOME and the XDG
// variables point at: 500 entries in a system applications folder, each
// declaring two or three of twenty schemes, with fifty 48-pixel PNG icons
// in hicolor (scaled down to 16 and 32).
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <TestEnvironment.h>

#include <AppDefs.h>
#include <DesktopApplications.h>
#include <DesktopSync.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <MimeDatabase.h>
#include <MimeType.h>
#include <PngWriter.h>

namespace {

const int kEntries = 500;
const int kIcons = 50;
const char* const kSchemes[] = {"http", "https", "mailto", "irc", "ircs", "magnet", "tg", "sip",
	"xmpp", "news", "nntp", "feed", "gemini", "gopher", "ssh", "sftp", "smb", "webcal", "tel",
	"zoommtg"};

std::string sRoot;
int sDatabases = 0;

void MakeDesktop()
{
	std::string applications = sRoot + "/system-data/applications";
	std::string icons = sRoot + "/system-data/icons/hicolor/48x48/apps";
	std::filesystem::create_directories(applications);
	std::filesystem::create_directories(icons);
	for (int i = 0; i < kIcons; i++) {
		Framebuffer picture(48, 48);
		for (int32 y = 0; y < 48; y++) {
			for (int32 x = 0; x < 48; x++)
				picture.Row(y)[x] = 0xff000000 | (uint32)(i * 5000 + x * 300 + y * 7);
		}
		PngWriter::WriteWithAlpha((icons + "/icon" + std::to_string(i) + ".png").c_str(), picture);
	}
	for (int i = 0; i < kEntries; i++) {
		std::ofstream entry(applications + "/org.example.app" + std::to_string(i) + ".desktop");
		entry << "[Desktop Entry]\nType=Application\nName=Application " << i
			<< "\nName[de]=Anwendung " << i << "\nExec=/bin/true %u\nIcon=icon" << i % kIcons
			<< "\nMimeType=text/html;x-scheme-handler/" << kSchemes[i % 20] << ";x-scheme-handler/"
			<< kSchemes[(i * 7 + 3) % 20] << ";" << (i % 3 == 0 ? "x-scheme-handler/http;" : "")
			<< "\n";
	}
	// An hour old, as a desktop that nobody just changed.
	auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
	for (const auto& item : std::filesystem::recursive_directory_iterator(sRoot + "/system-data"))
		std::filesystem::last_write_time(item.path(), past);
	std::filesystem::last_write_time(sRoot + "/system-data/applications", past);
}

// A new, empty database (and no files of the desktop's applications yet).
void UseNewDatabase()
{
	std::string folder = sRoot + "/data" + std::to_string(++sDatabases);
	std::filesystem::create_directories(folder);
	setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

void BM_SynchronizeCold(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		UseNewDatabase();
		state.ResumeTiming();
		DesktopApplications::SyncResult result;
		if (DesktopApplications::Synchronize(&result) != B_OK || result.added.size() != kEntries)
			state.SkipWithError("the synchronisation failed");
	}
	state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_SynchronizeCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SynchronizeUnchanged(benchmark::State& state)
{
	UseNewDatabase();
	DesktopApplications::SyncResult result;
	DesktopApplications::Synchronize(&result);
	for (auto _ : state) {
		DesktopApplications::Synchronize(&result);
		if (!result.added.empty() || !result.changed.empty())
			state.SkipWithError("an unchanged desktop changed something");
	}
	state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_SynchronizeUnchanged)->Unit(benchmark::kMillisecond);

void BM_FirstUseCheckUnchanged(benchmark::State& state)
{
	UseNewDatabase();
	DesktopApplications::SyncResult result;
	DesktopApplications::Synchronize(&result);
	for (auto _ : state) {
		status_t status = MimeDatabase::WithShared([](MimeDatabase& database) {
			return DesktopSync::SynchronizeIfChanged(database);
		});
		benchmark::DoNotOptimize(status);
	}
}
BENCHMARK(BM_FirstUseCheckUnchanged)->Unit(benchmark::kMicrosecond);

// Hears of the first notice of one kind (a be:which bit) after it was armed.
class NoticeLooper : public BLooper {
public:
	explicit NoticeLooper(int32 kind) : fKind(kind) {}

	void MessageReceived(BMessage* message) override
	{
		int32 which = 0;
		if (message->what != B_META_MIME_CHANGED
			|| message->FindInt32("be:which", &which) != B_OK || (which & fKind) == 0)
			return;
		std::lock_guard<std::mutex> lock(fLock);
		fArrived = std::chrono::steady_clock::now();
		fHeard = true;
		fChanged.notify_all();
	}

	void Arm()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fHeard = false;
	}

	bool Wait(std::chrono::steady_clock::time_point* arrived)
	{
		std::unique_lock<std::mutex> lock(fLock);
		if (!fChanged.wait_for(lock, std::chrono::seconds(20), [this] { return fHeard; }))
			return false;
		*arrived = fArrived;
		return true;
	}

private:
	const int32 fKind;
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fHeard = false;
	std::chrono::steady_clock::time_point fArrived;
};

// Includes the watch's wait for the burst of events to end
// (DesktopWatch::kSettleTime, 200 ms) and a full read of the 500 entries.
void BM_NoticeOfAnInstalledEntry(benchmark::State& state)
{
	UseNewDatabase();
	DesktopApplications::SyncResult result;
	DesktopApplications::Synchronize(&result);
	NoticeLooper* looper = new NoticeLooper(B_MIME_TYPE_CREATED);
	looper->Run();
	BMessenger messenger(nullptr, looper);
	BMimeType::StartWatching(messenger);
	std::string applications = sRoot + "/system-data/applications";
	int round = 0;
	for (auto _ : state) {
		looper->Arm();
		std::string id = "installed" + std::to_string(round) + ".desktop";
		auto installed = std::chrono::steady_clock::now();
		std::ofstream(applications + "/" + id + ".tmp") << "[Desktop Entry]\nType=Application\n"
			"Name=Installed\nExec=/bin/true %u\nMimeType=x-scheme-handler/new" << round++ << ";\n";
		std::filesystem::rename(applications + "/" + id + ".tmp", applications + "/" + id);
		std::chrono::steady_clock::time_point arrived;
		if (!looper->Wait(&arrived)) {
			state.SkipWithError("no notice within 20 s");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(arrived - installed).count());
	}
	BMimeType::StopWatching(messenger);
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_NoticeOfAnInstalledEntry)->UseManualTime()->Unit(benchmark::kMillisecond)
	->Iterations(10);

// From the moment xdg-mime default has written the user's mimeapps.list to
// the notice of http's preferred application, in turn between two of the
// desktop's http handlers (every third entry declares http). Includes the
// watch's settle time and a synchronisation of the 500 entries.
void BM_NoticeOfAChoiceByXdgMime(benchmark::State& state)
{
	if (system("command -v xdg-mime >/dev/null 2>&1") != 0) {
		state.SkipWithError("xdg-mime is not installed");
		return;
	}
	UseNewDatabase();
	DesktopApplications::SyncResult result;
	DesktopApplications::Synchronize(&result);
	NoticeLooper* looper = new NoticeLooper(B_PREFERRED_APP_CHANGED);
	looper->Run();
	BMessenger messenger(nullptr, looper);
	BMimeType::StartWatching(messenger);
	int round = 0;
	for (auto _ : state) {
		looper->Arm();
		std::string command = "xdg-mime default org.example.app" + std::to_string(3 * (round++ % 2))
			+ ".desktop x-scheme-handler/http";
		if (system(command.c_str()) != 0) {
			state.SkipWithError("xdg-mime default failed");
			break;
		}
		auto written = std::chrono::steady_clock::now();
		std::chrono::steady_clock::time_point arrived;
		if (!looper->Wait(&arrived)) {
			state.SkipWithError("no notice within 20 s");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(arrived - written).count());
	}
	BMimeType::StopWatching(messenger);
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_NoticeOfAChoiceByXdgMime)->UseManualTime()->Unit(benchmark::kMillisecond)
	->Iterations(10);

}	// namespace

int main(int argc, char** argv)
{
	sRoot = lwtest::TemporaryHome();
	MakeDesktop();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	lwtest::RemoveTemporaryHome();
	return 0;
}
