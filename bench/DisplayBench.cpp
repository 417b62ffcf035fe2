// Display: a full redraw of a window the size of the program's (350 x 264)
// holding a few dozen views that fill, stroke and write text, and drawing
// and measuring 1,000 strings through the painter and the glyph cache.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <TestEnvironment.h>

#include <Font.h>
#include <HeadlessScreen.h>
#include <InterfaceDefs.h>
#include <Painter.h>
#include <View.h>
#include <Window.h>

namespace {

const bigtime_t kTimeout = 10000000;

// A bevelled panel with a label, like the program's boxes and labels.
class PanelView : public BView {
public:
	PanelView(BRect frame, const char* label)
		:
		BView(frame, label, B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
		fLabel(label)
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	}

	void Draw(BRect) override
	{
		BRect bounds = Bounds();
		SetHighColor(tint_color(ViewColor(), B_DARKEN_2_TINT));
		StrokeRect(bounds);
		SetHighColor(255, 255, 255);
		StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
		StrokeLine(bounds.RightTop());
		SetHighColor(0, 0, 0);
		DrawString(fLabel.c_str(), BPoint(4, 12));
	}

private:
	std::string fLabel;
};

std::vector<std::string> Labels(int32 count)
{
	std::vector<std::string> labels;
	for (int32 i = 0; i < count; i++)
		labels.push_back("application/x-vnd.Be.URL." + std::to_string(i * 7919 % 1000));
	return labels;
}

void BM_FullRedraw(benchmark::State& state)
{
	BWindow* window = new BWindow(BRect(100, 100, 450, 364), "bench", B_TITLED_WINDOW, 0);
	BView* top = new PanelView(window->Bounds(), "view");
	window->AddChild(top);
	std::vector<std::string> labels = Labels(48);
	// Six columns of eight panels: 48 views plus the background.
	for (int32 i = 0; i < 48; i++) {
		float left = 4 + (i % 6) * 57;
		float upper = 4 + (i / 6) * 32;
		top->AddChild(new PanelView(BRect(left, upper, left + 54, upper + 29), labels[i].c_str()));
	}
	window->Show();
	HeadlessScreen::WaitForIdle(kTimeout);
	for (auto _ : state) {
		window->Lock();
		top->Invalidate();
		window->UpdateIfNeeded();
		window->Unlock();
	}
	state.counters["views"] = 49;
	window->Lock();
	window->Quit();
	HeadlessScreen::WaitForIdle(kTimeout);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

void BM_DrawStrings(benchmark::State& state)
{
	std::vector<std::string> labels = Labels(1000);
	Framebuffer pixels(350, 265);
	BPainter painter(pixels);
	PaintStyle style;
	FontSpec font = be_plain_font->EngineFont();
	for (auto _ : state) {
		for (int32 i = 0; i < 1000; i++) {
			const std::string& label = labels[i];
			painter.DrawString(font, label.c_str(), (int32)label.size(),
				BPoint(2, 12 + (i % 20) * 13), style);
		}
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DrawStrings)->Unit(benchmark::kMicrosecond);

void BM_StringWidths(benchmark::State& state)
{
	std::vector<std::string> labels = Labels(1000);
	for (auto _ : state) {
		float total = 0;
		for (const std::string& label : labels)
			total += be_plain_font->StringWidth(label.c_str());
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StringWidths)->Unit(benchmark::kMicrosecond);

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
