/*
 * Moves values between widgets and a control's properties through a pair of functions kept for
 * each bound widget. Load and Store look up the property's row by name on each call, so the type
 * and range come from the control at hand, not from the time of binding. Numeric kinds share
 * ShownNumber for reading and StoreNumber for writing; text of a String row bypasses both.
 */
#include "controls/framework/ui/PageBinding.h"

#include <algorithm>

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"

namespace pagekit {
namespace {

using framework::PropertyRow;
using framework::PropertyType;

// The control's number brought into the row's range and into [low, high].
LONG ShownNumber(IDispatch* control, const PropertyRow& row, LONG low, LONG high) {
    LONG v = row.type == PropertyType::Boolean ? (vb::GetBooleanProperty(control, row.name) ? 1 : 0)
                                               : vb::GetLongProperty(control, row.name);
    // The row's range applies first and the widget's last, so the widget's limits win: with a row
    // range of 0 to 10 and a list of four entries, 12 becomes 10 and then 3.
    if (row.range) v = std::clamp(v, row.range->first, row.range->second);
    return std::clamp(v, low, high);
}

void StoreNumber(IDispatch* control, const PropertyRow& row, LONG v) {
    // Skipped, not clamped: the control keeps the value it had.
    if (!row.InRange(v)) return;
    if (row.type == PropertyType::Boolean)
        vb::PutBooleanProperty(control, row.name, v != 0);
    else if (row.type == PropertyType::Integer)
        vb::PutIntegerProperty(control, row.name, static_cast<std::int16_t>(std::clamp<LONG>(v, -32768, 32767)));
    else
        vb::PutLongProperty(control, row.name, v);
}

}  // namespace

void Binding::Add(std::wstring name, std::function<void(IDispatch*, const PropertyRow&)> load,
                  std::function<void(IDispatch*, const PropertyRow&)> store) {
    // The functions hold plain widget pointers, so the widgets must live as long as the binding is
    // used.
    m_bound.push_back(Bound{std::move(name), std::move(load), std::move(store)});
}

void Binding::Bind(pagewidgets::ComboBox* box, std::wstring name) {
    Add(
        std::move(name),
        [box](IDispatch* c, const PropertyRow& row) {
            // An empty list gets -1, no choice; clamping to 0 and -1 would give std::clamp a low
            // bound above its high one.
            box->SetListIndex(box->ListCount() ? ShownNumber(c, row, 0, box->ListCount() - 1) : -1);
        },
        [box](IDispatch* c, const PropertyRow& row) { StoreNumber(c, row, box->ListIndex()); });
}

void Binding::Bind(pagewidgets::ScrollBar* bar, std::wstring name) {
    Add(
        std::move(name),
        [bar](IDispatch* c, const PropertyRow& row) { bar->SetValue(ShownNumber(c, row, bar->Min(), bar->Max())); },
        [bar](IDispatch* c, const PropertyRow& row) { StoreNumber(c, row, bar->Value()); });
}

void Binding::Bind(pagewidgets::CheckBox* box, std::wstring name) {
    Add(
        std::move(name), [box](IDispatch* c, const PropertyRow& row) { box->SetValue(ShownNumber(c, row, 0, 1) != 0); },
        [box](IDispatch* c, const PropertyRow& row) { StoreNumber(c, row, box->Value() ? 1 : 0); });
}

void Binding::Bind(pagewidgets::TextBox* box, std::wstring name) {
    Add(
        std::move(name),
        [box](IDispatch* c, const PropertyRow& row) {
            if (row.type == PropertyType::String)
                box->SetText(vb::GetStringProperty(c, row.name));
            else
                box->SetText(std::to_wstring(ShownNumber(c, row, LONG{-2147483647 - 1}, LONG{2147483647})));
        },
        [box](IDispatch* c, const PropertyRow& row) {
            if (row.type == PropertyType::String) {
                vb::PutStringProperty(c, row.name, box->Text());
                return;
            }
            const double v = vb::Val(box->Text());
            // Tested while still a double, because a number such as 3000000000 does not fit the
            // 32-bit conversion below; the property is then left unwritten.
            if (v < -2147483648.0 || v > 2147483647.0) return;
            StoreNumber(c, row, vb::CLng(v));
        });
}

void Binding::Load(IDispatch* control) const {
    for (const Bound& b : m_bound)
        if (const PropertyRow* row = framework::RowOf(control, b.name)) b.load(control, *row);
}

void Binding::Store(IDispatch* control) const {
    // An exception from one store ends the loop, and the values written before it stay in the
    // control.
    for (const Bound& b : m_bound)
        if (const PropertyRow* row = framework::RowOf(control, b.name)) b.store(control, *row);
}

}  // namespace pagekit
