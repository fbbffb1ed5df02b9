/*
 * Finds and builds rows of a property table and moves single values to and from a property bag.
 * The readers share one pattern: a VARIANT is preset to the wanted type, the bag fills it, and a
 * failed read gives the fallback or no value.
 */
#include "controls/framework/PropertyTable.h"

#include <algorithm>

#include "controls/framework/ComponentControl.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"

namespace framework {

LONG PropertyRow::Loaded(LONG value) const {
    if (InRange(value)) return value;
    // A range is surely set here, since InRange accepts everything without one. With the range 1
    // to 8, a 12 loads as 8 when clamped, else as initial.
    return outside == Outside::Clamp ? std::clamp(value, range->first, range->second) : initial;
}

const PropertyRow* RowOf(IDispatch* control, const std::wstring& name) {
    const auto* c = dynamic_cast<const ComponentControl*>(control);
    // An empty name is refused because rows kept only in the bag have one and would match.
    if (!c || name.empty()) return nullptr;
    for (const PropertyRow& row : c->PropertyRows())
        if (row.name == name) return &row;
    return nullptr;
}

// The key stays empty, so the row is not kept in the bag unless Key is called on it.
PropertyRow Computed(std::wstring name, DISPID id, PropertyType type, std::function<LONG(const ComponentControl&)> get,
                     std::function<void(ComponentControl&, LONG)> set) {
    PropertyRow row;
    row.name = std::move(name);
    row.id = id;
    row.type = type;
    row.number = std::move(get);
    row.setNumber = std::move(set);
    return row;
}

PropertyRow ComputedText(std::wstring name, DISPID id, std::function<std::wstring(const ComponentControl&)> get,
                         std::function<void(ComponentControl&, const std::wstring&)> set) {
    PropertyRow row;
    row.name = std::move(name);
    row.id = id;
    row.type = PropertyType::String;
    row.text = std::move(get);
    row.setText = std::move(set);
    return row;
}

LONG ReadBagLong(IPropertyBag* bag, const std::wstring& key, LONG fallback) {
    // The preset type asks the bag to convert to it, which is why lVal is read without testing vt.
    plat::ComVariant v = plat::ComVariant::Long(0);
    plat::ComBstr name(key);
    return SUCCEEDED(bag->Read(name.Get(), &v, nullptr)) ? v.lVal : fallback;
}

std::optional<LONG> ReadBagInteger(IPropertyBag* bag, const std::wstring& key) {
    plat::ComVariant v = plat::ComVariant::Long(0);
    plat::ComBstr name(key);
    // Read as a Long so that 40000 is seen as out of range, not cut to 16 bits.
    if (FAILED(bag->Read(name.Get(), &v, nullptr)) || v.lVal < -32768 || v.lVal > 32767) return std::nullopt;
    return v.lVal;
}

bool ReadBagFlag(IPropertyBag* bag, const std::wstring& key, bool fallback) {
    plat::ComVariant v = plat::ComVariant::Bool(false);
    plat::ComBstr name(key);
    return SUCCEEDED(bag->Read(name.Get(), &v, nullptr)) ? v.boolVal != 0 : fallback;
}

std::wstring ReadBagText(IPropertyBag* bag, const std::wstring& key, const std::wstring& fallback) {
    plat::ComVariant v = plat::ComVariant::String(L"");
    plat::ComBstr name(key);
    return SUCCEEDED(bag->Read(name.Get(), &v, nullptr)) ? plat::FromBstr(v.bstrVal) : fallback;
}

void WriteBag(IPropertyBag* bag, const std::wstring& key, const VARIANT& value) {
    plat::ComBstr name(key);
    // Write wants a pointer it may change; this flat copy shares any string with value, which
    // remains the owner.
    VARIANT copy = value;
    plat::ComCheck(bag->Write(name.Get(), &copy));
}

}  // namespace framework
