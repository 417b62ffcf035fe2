// Generic icons, drawn on a 16-unit grid that is scaled to the icon's size,
// so that both sizes show the same shape: a page with a folded corner, a
// program window with a prompt, a folder with a tab.
#include "GenericIcons.h"

#include <map>
#include <mutex>
#include <utility>

#include "GraphicsDefs.h"

namespace {

class Canvas {
public:
	explicit Canvas(int32 size)
		: fSize(size), fScale(size / 16), fBits(size * size, B_TRANSPARENT_MAGIC_CMAP8)
	{
	}

	// Fills the grid cells [left, right] x [top, bottom].
	void Fill(int32 left, int32 top, int32 right, int32 bottom, uint8 color)
	{
		for (int32 y = top * fScale; y < (bottom + 1) * fScale; y++) {
			for (int32 x = left * fScale; x < (right + 1) * fScale; x++)
				Set(x, y, color);
		}
	}

	// A one-pixel frame around the grid cells [left, right] x [top, bottom].
	void Frame(int32 left, int32 top, int32 right, int32 bottom, uint8 color)
	{
		int32 x0 = left * fScale, y0 = top * fScale;
		int32 x1 = (right + 1) * fScale - 1, y1 = (bottom + 1) * fScale - 1;
		for (int32 x = x0; x <= x1; x++) {
			Set(x, y0, color);
			Set(x, y1, color);
		}
		for (int32 y = y0; y <= y1; y++) {
			Set(x0, y, color);
			Set(x1, y, color);
		}
	}

	// A diagonal of grid cells from (x, y), count cells long, going down and
	// to the right (dx 1) or to the left (dx -1).
	void Diagonal(int32 x, int32 y, int32 count, int32 dx, uint8 color)
	{
		for (int32 i = 0; i < count; i++)
			Fill(x + i * dx, y + i, x + i * dx, y + i, color);
	}

	std::vector<uint8> Bits() const { return fBits; }

private:
	void Set(int32 x, int32 y, uint8 color)
	{
		if (x >= 0 && y >= 0 && x < fSize && y < fSize)
			fBits[y * fSize + x] = color;
	}

	int32 fSize;
	int32 fScale;
	std::vector<uint8> fBits;
};

uint8 Color(uint8 red, uint8 green, uint8 blue)
{
	return index_for_color(make_color(red, green, blue));
}

void DrawFile(Canvas& canvas)
{
	const uint8 paper = Color(255, 255, 255), ink = Color(0, 0, 0), text = Color(152, 152, 152);
	canvas.Fill(3, 1, 12, 14, paper);
	canvas.Frame(3, 1, 12, 14, ink);
	// The folded corner: cut away, then its edge.
	canvas.Fill(10, 1, 12, 1, B_TRANSPARENT_MAGIC_CMAP8);
	canvas.Fill(11, 2, 12, 2, B_TRANSPARENT_MAGIC_CMAP8);
	canvas.Fill(12, 3, 12, 3, B_TRANSPARENT_MAGIC_CMAP8);
	canvas.Diagonal(9, 1, 4, 1, ink);
	canvas.Fill(9, 1, 9, 4, ink);
	canvas.Fill(9, 4, 12, 4, ink);
	for (int32 line = 6; line <= 12; line += 2)
		canvas.Fill(5, line, 10, line, text);
}

void DrawExecutable(Canvas& canvas)
{
	const uint8 frame = Color(0, 0, 102), title = Color(115, 145, 200);
	const uint8 screen = Color(0, 0, 51), prompt = Color(255, 255, 255);
	canvas.Fill(1, 2, 14, 13, screen);
	canvas.Fill(1, 2, 14, 4, title);
	canvas.Frame(1, 2, 14, 13, frame);
	// A prompt: a chevron and a cursor.
	canvas.Diagonal(4, 6, 3, 1, prompt);
	canvas.Diagonal(5, 9, 2, -1, prompt);
	canvas.Fill(8, 10, 11, 10, prompt);
}

void DrawFolder(Canvas& canvas)
{
	const uint8 body = Color(255, 204, 102), tab = Color(255, 153, 51), edge = Color(153, 102, 0);
	canvas.Fill(1, 3, 6, 4, tab);
	canvas.Frame(1, 3, 6, 4, edge);
	canvas.Fill(1, 5, 14, 13, body);
	canvas.Frame(1, 5, 14, 13, edge);
}

}	// namespace

const std::vector<uint8>& generic_icon(GenericIconKind kind, int32 size)
{
	// Drawn once for each kind and size: a menu shows the same few many
	// times, and the pictures never change.
	static std::mutex sLock;
	static std::map<std::pair<GenericIconKind, int32>, std::vector<uint8>> sDrawn;
	std::lock_guard<std::mutex> guard(sLock);
	auto [entry, added] = sDrawn.try_emplace({kind, size});
	if (!added)
		return entry->second;
	Canvas canvas(size);
	switch (kind) {
		case GenericIconKind::kFile: DrawFile(canvas); break;
		case GenericIconKind::kExecutable: DrawExecutable(canvas); break;
		case GenericIconKind::kFolder: DrawFolder(canvas); break;
	}
	entry->second = canvas.Bits();
	return entry->second;
}
