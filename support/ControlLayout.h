#pragma once
// How a dialog's child control follows a change of the dialog's size, without a window.
#include "support/SupportApi.h"

struct ChildRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ChildRect&) const = default;
};

// In each direction a control that follows and keeps its near edge stretches, one that follows
// without keeping it moves, and one that does not follow stays.
QV_SUPPORT_API ChildRect ResizedChildRect(ChildRect rect, bool keepTop, bool followVertically, bool keepLeft,
                                          bool followHorizontally, int dx, int dy);
