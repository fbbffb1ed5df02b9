#include "support/ControlLayout.h"

ChildRect ResizedChildRect(ChildRect rect, bool keepTop, bool followVertically, bool keepLeft, bool followHorizontally,
                           int dx, int dy) {
    if (followHorizontally) {
        rect.right += dx;
        if (!keepLeft) rect.left += dx;
    }
    if (followVertically) {
        rect.bottom += dy;
        if (!keepTop) rect.top += dy;
    }
    return rect;
}
