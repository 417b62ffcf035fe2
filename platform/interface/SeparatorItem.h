// BSeparatorItem: a line between groups of items in a menu. It has no label
// and no message, is always disabled and so can never be highlighted or
// chosen.
#pragma once

#include "MenuItem.h"

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	~BSeparatorItem() override;

	void SetEnabled(bool enabled) override;	// a separator stays disabled

protected:
	void GetContentSize(float* width, float* height) override;
	void Draw() override;
};
