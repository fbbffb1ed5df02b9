#pragma once
// What the lamp controls' pages share about a lamp's size: the width and height bars, which
// move together for the shapes of equal sides (circle and square).
#include <wx/string.h>

#include <algorithm>
#include <functional>
#include <string>

#include "controls/framework/PropertyAccess.h"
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

// The size bars of a lamp page and the two fields beside them that show the width and the
// height: text(width?) reads a field, show(width?, text) writes it.
class SizeFields {
public:
    SizeFields(pagewidgets::ScrollBar* x, pagewidgets::ScrollBar* y, std::function<std::wstring(bool)> text,
               std::function<void(bool, const std::wstring&)> show)
        : m_x(x), m_y(y), m_text(std::move(text)), m_show(std::move(show)) {}

    // A bar moved: its field shows it, and with equal sides the other bar follows.
    void BarMoved(bool width, int shape) {
        MoveSizeBars(width, m_x, m_y, shape, [this](bool w, int v) { m_show(w, std::to_wstring(v)); });
    }
    // A shape chosen: with equal sides the height takes the width.
    void ShapeChosen(int shape) {
        const int width = Number(true);
        if (!EqualSides(shape) || width < 10 || width > 40) return;
        m_show(false, m_text(true));
        m_y->SetValue(Number(false));
    }
    // The control's LEDSizeX and LEDSizeY (10 to 40) into the fields, then the bars.
    void Read(IDispatch* control) {
        m_show(true, std::to_wstring(std::clamp<int>(vb::GetLongProperty(control, L"LEDSizeX"), 10, 40)));
        m_show(false, std::to_wstring(std::clamp<int>(vb::GetLongProperty(control, L"LEDSizeY"), 10, 40)));
        m_x->SetValue(Number(true));
        m_y->SetValue(Number(false));
    }
    // The leading number of a field.
    int Number(bool width) const { return LeadingNumber(m_text(width)); }
    std::wstring Text(bool width) const { return m_text(width); }

private:
    pagewidgets::ScrollBar *m_x, *m_y;
    std::function<std::wstring(bool)> m_text;
    std::function<void(bool, const std::wstring&)> m_show;
};

}  // namespace lamps
