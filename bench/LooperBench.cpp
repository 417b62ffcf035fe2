// Messages through one looper: posted and handled per second, posted
// directly, through a messenger, from several threads at once, and from
// another connection over an application's roster socket.
#include <Application.h>
#include <Looper.h>
#include <Messenger.h>

#include <atomic>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include <TestEnvironment.h>

namespace {

const int kBatch = 1000;

class CountingLooper : public BLooper {
public:
	CountingLooper() : BLooper("bench") {}
	std::atomic<int64> handled{0};
	void MessageReceived(BMessage*) override { handled.fetch_add(1, std::memory_order_relaxed); }

	void WaitFor(int64 count)
	{
		while (handled.load(std::memory_order_relaxed) < count)
			std::this_thread::yield();
	}
};

class CountingApp : public BApplication {
public:
	CountingApp() : BApplication("application/x-vnd.lw-bench-looper") {}
	std::atomic<int64> handled{0};
	void MessageReceived(BMessage*) override { handled.fetch_add(1, std::memory_order_relaxed); }
};

// Posts a batch, then waits until the looper has handled all of it: the
// figure is the whole road, queue and dispatch. makePost gets the looper
// and returns what posts one message.
template<typename MakePost>
void RunBatches(benchmark::State& state, MakePost makePost)
{
	auto* looper = new CountingLooper;
	looper->Run();
	auto post = makePost(looper);
	int64 posted = 0;
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++)
			post();
		posted += kBatch;
		looper->WaitFor(posted);
	}
	state.SetItemsProcessed(posted);
	looper->Lock();
	looper->Quit();
}

void BM_PostCode(benchmark::State& state)
{
	RunBatches(state, [](BLooper* looper) { return [looper] { looper->PostMessage('code'); }; });
}
BENCHMARK(BM_PostCode)->UseRealTime();

void BM_PostMessageWithFields(benchmark::State& state)
{
	BMessage message('flds');
	message.AddString("type", "application/x-vnd.Be.URL.http");
	message.AddInt32("be:which", 0x2);
	RunBatches(state,
		[&](BLooper* looper) { return [looper, &message] { looper->PostMessage(&message); }; });
}
BENCHMARK(BM_PostMessageWithFields)->UseRealTime();

void BM_MessengerSend(benchmark::State& state)
{
	RunBatches(state, [](BLooper* looper) {
		return [messenger = BMessenger(looper)] { messenger.SendMessage('mess'); };
	});
}
BENCHMARK(BM_MessengerSend)->UseRealTime();

// Several posting threads into one queue.
void BM_PostFromThreads(benchmark::State& state)
{
	const int threads = (int)state.range(0);
	auto* looper = new CountingLooper;
	looper->Run();
	int64 posted = 0;
	for (auto _ : state) {
		std::vector<std::thread> posters;
		for (int t = 0; t < threads; t++) {
			posters.emplace_back([looper] {
				for (int i = 0; i < kBatch; i++)
					looper->PostMessage('thrd');
			});
		}
		for (std::thread& poster : posters)
			poster.join();
		posted += (int64)threads * kBatch;
		looper->WaitFor(posted);
	}
	state.SetItemsProcessed(posted);
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_PostFromThreads)->Arg(2)->Arg(4)->UseRealTime();

// One connection per message, as lw send makes: connect, flatten, write,
// unflatten on the listener, post, handle.
void BM_RemoteSend(benchmark::State& state)
{
	CountingApp app;
	std::thread loop([&] { app.Run(); });
	BMessenger remote(app.Signature());
	BMessage message('rmte');
	message.AddString("name", "value");
	int64 sent = 0;
	for (auto _ : state) {
		if (remote.SendMessage(&message) != B_OK) {
			state.SkipWithError("remote send failed");
			break;
		}
		sent++;
		while (app.handled.load(std::memory_order_relaxed) < sent)
			std::this_thread::yield();
	}
	state.SetItemsProcessed(sent);
	app.Quit();
	loop.join();
}
BENCHMARK(BM_RemoteSend)->UseRealTime();

}	// namespace

int main(int argc, char** argv)
{
	// The roster's socket goes to a home of the benchmark's own, never to
	// the user's runtime directory, and so does the settings folder that the
	// application object makes. No window is shown: the home's display is
	// the headless screen, which lets it run without an X display.
	lwtest::TemporaryHome();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	lwtest::RemoveTemporaryHome();
	return 0;
}
