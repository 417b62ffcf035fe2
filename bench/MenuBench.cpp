// Menus on the headless screen: from a click on a menu field to the open
// menu drawn on screen, and filling and measuring a menu of many items.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include <HeadlessScreen.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

namespace {

const bigtime_t kTimeout = 10000000;

BMenu* MakeMenu(int64 count)
{
	BMenu* menu = new BMenu("None");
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

// The click is injected, then the wait ends once the pop-up has drawn and
// shown the menu; closing it again is not timed.
void BM_OpenMenuToDrawn(benchmark::State& state)
{
	BWindow* window = new BWindow(BRect(100, 100, 450, 364), "bench", B_TITLED_WINDOW, 0);
	BMenu* menu = MakeMenu(state.range(0));
	BMenuField* field = new BMenuField(BRect(10, 120, 200, 150), "app dropdown", nullptr, menu);
	window->AddChild(field);
	BRect button = field->ConvertToScreen(field->ButtonFrame());
	BPoint where((button.left + button.right) / 2, (button.top + button.bottom) / 2);
	window->Show();
	if (!HeadlessScreen::WaitForIdle(kTimeout))
		state.SkipWithError("the window did not settle");

	for (auto _ : state) {
		HeadlessScreen::Click(where);
		if (!HeadlessScreen::WaitForIdle(kTimeout) || menu->Window() == nullptr) {
			state.SkipWithError("the menu did not open");
			break;
		}
		state.PauseTiming();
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

// What a rebuild of the program's menu costs the menu: adding the items and
// measuring them once.
void BM_FillAndMeasure(benchmark::State& state)
{
	for (auto _ : state) {
		BMenu* menu = MakeMenu(state.range(0));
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
	// The headless screen, whatever the caller's environment says.
	setenv("LW_DISPLAY", "headless", 1);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
