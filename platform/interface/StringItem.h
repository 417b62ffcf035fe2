// BStringItem lives beside BListItem; this header lets a program include it
// by its own name.
#pragma once

#include "ListItem.h"
