// DeviceScale: how the program's logical pixels map to the device pixels of
// a framebuffer and of the screen. The edge between logical pixels i - 1 and
// i lies at device pixel round-half-up(i x factor), so logical pixel i
// covers device pixels Edge(i) to Edge(i + 1) - 1: a window of W + 1 logical
// pixels is Edge(W + 1) device pixels, every logical pixel is at least one
// device pixel (factors are at least 1), and at an integer factor each is an
// exact square block. A factor of 1 maps every pixel to itself.
#pragma once

#include "Framebuffer.h"

class DeviceScale {
public:
	static constexpr float kSmallest = 1.0f;
	static constexpr float kLargest = 8.0f;

	DeviceScale() = default;
	// Clamped to kSmallest..kLargest.
	explicit DeviceScale(float factor);

	float Factor() const { return fFactor; }
	bool IsInteger() const;

	// The device pixel where logical pixel i starts.
	int32 Edge(int32 logical) const;
	// The device pixels of a count of logical pixels from 0.
	int32 Count(int32 logical) const { return Edge(logical); }
	// The device pixels that the logical pixels of area cover; empty stays
	// empty.
	PixelRect Device(PixelRect area) const;
	// The logical pixel that covers a device pixel.
	int32 Logical(int32 device) const;
	// A device size or position (not a pixel) in logical units, to the
	// nearest whole logical pixel; Edge and this undo each other.
	int32 LogicalLength(float device) const;

private:
	float fFactor = 1.0f;
};
