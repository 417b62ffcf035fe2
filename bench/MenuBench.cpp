// Menus on the headless screen: from a click on a menu field to the open
// menu drawn on screen, and filling and measuring a menu of many items.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include <TestEnvironment.h>

#include <HeadlessScreen.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

namespace {

const bigtime_t kTimeout = 10000000;

// Tells the benchmark each time it has drawn itself (in the pop-up's thread).
class SignallingMenu : public BMenu {
public:
	SignallingMenu() : BMenu("None") {}

	void Draw(BRect updateRect) override
	{
		BMenu::Draw(updateRect);
		std::lock_guard<std::mutex> lock(fLock);
		fDraws++;
		fDrawn.notify_all();
	}

	int64 Draws()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fDraws;
	}

	bool WaitForDrawsAbove(int64 count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fDrawn.wait_for(lock, std::chrono::microseconds(kTimeout),
			[&] { return fDraws > count; });
	}

private:
	std::mutex fLock;
	std::condition_variable fDrawn;
	int64 fDraws = 0;
};

template<typename MenuClass>
MenuClass* MakeMenu(int64 count)
{
	MenuClass* menu = new MenuClass();
	menu->SetRadioMode(true);
	menu->SetLabelFromMarked(true);
	BMenuItem* none = new BMenuItem("None", new BMessage('papp'));
	none->SetMarked(true);
	menu->AddItem(none);
	menu->AddSeparatorItem();
	for (int64 i = 0; i < count; i++) {
		std::string label = "/boot/apps/Application " + std::to_string(i);
		menu->AddItem(new BMenuItem(label.c_str(), new BMessage('papp')));
	}
	return menu;
}

// From the injected click to the end of the menu's first Draw in the pop-up
// window; closing the menu again is not timed.
void BM_OpenMenuToDrawn(benchmark::State& state)
{
	BWindow* window = new BWindow(BRect(100, 100, 450, 364), "bench", B_TITLED_WINDOW, 0);
	SignallingMenu* menu = MakeMenu<SignallingMenu>(state.range(0));
	BMenuField* field = new BMenuField(BRect(10, 120, 200, 150), "app dropdown", nullptr, menu);
	window->AddChild(field);
	BRect button = field->ConvertToScreen(field->ButtonFrame());
	BPoint where((button.left + button.right) / 2, (button.top + button.bottom) / 2);
	window->Show();
	if (!HeadlessScreen::WaitForIdle(kTimeout))
		state.SkipWithError("the window did not settle");

	for (auto _ : state) {
		int64 draws = menu->Draws();
		HeadlessScreen::Click(where);
		if (!menu->WaitForDrawsAbove(draws)) {
			state.SkipWithError("the menu was not drawn");
			break;
		}
		state.PauseTiming();
		if (!HeadlessScreen::WaitForIdle(kTimeout))
			state.SkipWithError("the menu did not settle");
		HeadlessScreen::TypeKey("\x1b");
		if (!HeadlessScreen::WaitForIdle(kTimeout))
			state.SkipWithError("the menu did not close");
		state.ResumeTiming();
	}
	window->Lock();
	window->Quit();
	HeadlessScreen::WaitForIdle(kTimeout);
}
BENCHMARK(BM_OpenMenuToDrawn)->Arg(3)->Arg(30)->Unit(benchmark::kMicrosecond)->UseRealTime();

class PlainMenu : public BMenu {
public:
	PlainMenu() : BMenu("None") {}
};

// What a rebuild of the program's menu costs the menu: adding the items and
// measuring them once.
void BM_FillAndMeasure(benchmark::State& state)
{
	for (auto _ : state) {
		BMenu* menu = MakeMenu<PlainMenu>(state.range(0));
		float width = 0;
		float height = 0;
		menu->GetPreferredSize(&width, &height);
		benchmark::DoNotOptimize(width + height);
		delete menu;
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillAndMeasure)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}	// namespace

int main(int argc, char** argv)
{
	// Measured on the headless screen, whatever display the shell has, in a
	// home of the benchmark's own (the faces' cache goes there).
	lwtest::TemporaryHome();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	lwtest::RemoveTemporaryHome();
	return 0;
}
