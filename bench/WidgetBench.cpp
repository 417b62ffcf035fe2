// Widgets: filling a list in its scroll view with many rows, refilling one
// in a window, laying out a long text with word wrap, and, on the headless
// screen, a click on a row until the window has the list's selection
// message.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <TestEnvironment.h>

#include <HeadlessScreen.h>
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <ScrollView.h>
#include <TextView.h>
#include <Window.h>

namespace {

const bigtime_t kTimeout = 10000000;
const uint32 kSelection = 'slct';

std::vector<std::unique_ptr<BStringItem>> MakeRows(int64 count)
{
	std::vector<std::unique_ptr<BStringItem>> rows;
	for (int64 i = 0; i < count; i++)
		rows.push_back(std::make_unique<BStringItem>(("x-vnd.type-" + std::to_string(i)).c_str()));
	return rows;
}

// Each row measures itself and moves the scroll bar's range.
void BM_ListAddItems(benchmark::State& state)
{
	auto rows = MakeRows(state.range(0));
	BListView* list = new BListView(BRect(11, 11, 150, 252), "List", B_SINGLE_SELECTION_LIST,
		B_FOLLOW_ALL_SIDES);
	BScrollView scroll("Scroll", list, B_FOLLOW_ALL_SIDES, 0, false, true);
	for (auto _ : state) {
		for (auto& row : rows)
			list->AddItem(row.get());
		state.PauseTiming();
		list->MakeEmpty();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListAddItems)->Arg(100)->Arg(10000);

// A refill as the program does it, in a shown window: every row taken out
// at index 0 until none is left, the rows added again at the end, and the
// window drawn.
void BM_ListRefill(benchmark::State& state)
{
	auto rows = MakeRows(state.range(0));
	BWindow* window = new BWindow(BRect(100, 100, 450, 364), "bench", B_TITLED_WINDOW, 0);
	BListView* list = new BListView(BRect(11, 11, 150, 252), "List", B_SINGLE_SELECTION_LIST,
		B_FOLLOW_ALL_SIDES);
	for (auto& row : rows)
		list->AddItem(row.get());
	window->AddChild(new BScrollView("Scroll", list, B_FOLLOW_ALL_SIDES, 0, false, true));
	window->Show();
	HeadlessScreen::WaitForIdle(kTimeout);
	for (auto _ : state) {
		window->Lock();
		while (list->RemoveItem(static_cast<int32>(0)) != nullptr) {
		}
		for (auto& row : rows)
			list->AddItem(row.get());
		window->Unlock();
		HeadlessScreen::WaitForIdle(kTimeout);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	window->Lock();
	list->MakeEmpty();
	window->Quit();
}
BENCHMARK(BM_ListRefill)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond)
	->UseRealTime();

void BM_TextViewWrap(benchmark::State& state)
{
	std::string text;
	while (static_cast<int64>(text.size()) < state.range(0))
		text += "The HyperText Transfer Protocol. HTTP links point to webservers. ";
	BTextView view(BRect(10, 30, 200, 80), "description", BRect(0, 0, 190, 50),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	for (auto _ : state) {
		view.SetText(text.c_str());
		benchmark::DoNotOptimize(view.CountLines());
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64>(text.size()));
}
BENCHMARK(BM_TextViewWrap)->Arg(64)->Arg(4096);

class SelectionWindow : public BWindow {
public:
	SelectionWindow() : BWindow(BRect(100, 100, 400, 400), "bench", B_TITLED_WINDOW, 0) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kSelection) {
			BWindow::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fCount++;
		fChanged.notify_all();
	}

	bool WaitFor(int64 count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::microseconds(kTimeout),
			[&] { return fCount >= count; });
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	int64 fCount = 0;
};

// Alternating between two rows, so that every click is a change.
void BM_ListClickToSelectionMessage(benchmark::State& state)
{
	auto rows = MakeRows(50);
	SelectionWindow* window = new SelectionWindow;
	BListView* list = new BListView(BRect(10, 10, 150, 250), "List");
	list->SetSelectionMessage(new BMessage(kSelection));
	for (auto& row : rows)
		list->AddItem(row.get());
	window->AddChild(list);
	window->Show();
	HeadlessScreen::WaitForIdle(kTimeout);
	BPoint targets[2];
	window->Lock();
	for (int i = 0; i < 2; i++) {
		BRect frame = list->ItemFrame(i + 1);
		targets[i] = list->ConvertToScreen(BPoint(20, (frame.top + frame.bottom) / 2));
	}
	window->Unlock();

	int64 clicks = 0;
	for (auto _ : state) {
		HeadlessScreen::Click(targets[clicks % 2]);
		clicks++;
		if (!window->WaitFor(clicks)) {
			state.SkipWithError("no selection message");
			break;
		}
	}
	HeadlessScreen::WaitForIdle(kTimeout);
	window->Lock();
	window->Quit();
}
BENCHMARK(BM_ListClickToSelectionMessage)->UseRealTime();

}	// namespace

int main(int argc, char** argv)
{
	// The headless display, and no font cache or setting written to the
	// user's own folders: a home of the benchmark's own.
	lwtest::TemporaryHome();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	lwtest::RemoveTemporaryHome();
	return 0;
}
