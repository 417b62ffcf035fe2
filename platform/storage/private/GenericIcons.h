// The platform's own icons for a file that has none of its own and whose
// type has none in the type database: one for folders, one for executables,
// one for every other file, at 16 and 32 pixels, drawn in code into B_CMAP8
// bits (size x size bytes, row after row; transparent around the shape).
#pragma once

#include <vector>

#include "SupportDefs.h"

enum class GenericIconKind { kFile, kExecutable, kFolder };

// Drawn at the first call for each kind and size, the same bits after.
const std::vector<uint8>& generic_icon(GenericIconKind kind, int32 size);
