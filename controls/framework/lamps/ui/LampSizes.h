#pragma once
// What the lamp controls' pages share about a lamp's size: the width and height bars, which
// move together for the shapes of equal sides (circle and square).
#include <wx/string.h>

#include "controls/framework/VbRuntime.h"
#include "controls/framework/ui/PageWidgets.h"

namespace lamps {

inline bool EqualSides(int shape) {
    return shape == 0 || shape == 2;
}

// The leading number of a caption, 0 when there is none.
inline int LeadingNumber(const wxString& text) {
    return static_cast<int>(vb::Fix(vb::Val(text.ToStdWstring())));
}

// A size bar moved: show(width?, value) shows its value, and with equal sides the other bar
// takes the value and shows it too.
template <class Show>
void MoveSizeBars(bool width, pagewidgets::ScrollBar* x, pagewidgets::ScrollBar* y, int shape, Show show) {
    pagewidgets::ScrollBar *from = width ? x : y, *other = width ? y : x;
    show(width, from->Value());
    if (!EqualSides(shape)) return;
    other->SetValue(from->Value());
    show(!width, other->Value());
}

}  // namespace lamps
