#pragma once
// A page's widgets bound to rows of its control's property table by name: when the page is
// given the control each bound widget shows the row's value (numbers brought into the row's
// range), and on Apply each writes its value back, a number outside the row's range left
// unwritten. What the binding cannot say stays the page's own (its read and apply hooks).
#include <functional>
#include <string>
#include <vector>

#include "controls/framework/PropertyTable.h"
#include "controls/framework/ui/FrameworkUiApi.h"
#include "controls/framework/ui/PageWidgets.h"
#include "platform/com/Com.h"

QV_FRAMEWORK_UI_API_BEGIN
namespace pagekit {

class Binding {
public:
    // The chosen entry is the value.
    void Bind(pagewidgets::ComboBox* box, std::wstring name);
    void Bind(pagewidgets::ScrollBar* bar, std::wstring name);
    void Bind(pagewidgets::CheckBox* box, std::wstring name);
    // The text, or a number as text.
    void Bind(pagewidgets::TextBox* box, std::wstring name);

    // Shows the control's values in the bound widgets, in the order bound; a name the
    // control's table has no row for is left alone.
    void Load(IDispatch* control) const;
    // Writes the bound widgets' values to the control by name, in the order bound; a refused
    // value raises its ComError and the rest is not written.
    void Store(IDispatch* control) const;
    bool Empty() const { return m_bound.empty(); }

private:
    struct Bound {
        std::wstring name;
        std::function<void(IDispatch*, const framework::PropertyRow&)> load, store;
    };
    void Add(std::wstring name, std::function<void(IDispatch*, const framework::PropertyRow&)> load,
             std::function<void(IDispatch*, const framework::PropertyRow&)> store);
    std::vector<Bound> m_bound;
};

}  // namespace pagekit
QV_FRAMEWORK_UI_API_END
