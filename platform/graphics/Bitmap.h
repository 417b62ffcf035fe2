// BBitmap: an off-screen image in B_CMAP8 (one palette index a pixel) or
// B_RGB32/B_RGBA32 (B, G, R, A bytes a pixel). Rows are padded to 4 bytes.
// A bitmap that cannot be made has InitCheck() != B_OK and no bits.
#pragma once

#include "GraphicsDefs.h"
#include "Rect.h"

class BBitmap {
public:
	BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
		bool needsContiguousMemory = false);
	~BBitmap();
	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	status_t InitCheck() const;
	bool IsValid() const;
	BRect Bounds() const;
	void* Bits() const;
	int32 BitsLength() const;
	int32 BytesPerRow() const;
	color_space ColorSpace() const;
	uint32 Flags() const;	// the construction flags, for tests

	// Copies length bytes of data in the given colour space into the bits
	// from offset on; only the bitmap's own colour space is accepted.
	void SetBits(const void* data, int32 length, int32 offset, color_space space);

	// The colour of one pixel, palette entries resolved; alpha 0 when
	// transparent. Out of bounds gives a transparent colour.
	rgb_color ColorAt(int32 x, int32 y) const;

	enum {
		B_BITMAP_ACCEPTS_VIEWS = 0x1,
		B_BITMAP_IS_CONTIGUOUS = 0x2,
	};

private:
	BRect fBounds;
	color_space fSpace;
	int32 fBytesPerRow;
	uint8* fBits;
	uint32 fFlags;
	status_t fStatus;
};
