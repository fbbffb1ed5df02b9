#pragma once
// A control's own properties as one table, one row a property: its name and dispatch id, its
// bag key, its type, the new instance's value, the valid range and what a bag value outside
// it loads as, and what a change by name does (marks the control changed, resizes, repaints).
// From the rows ComponentControl makes the new instance's values, the bag's save and load
// (keys in the table's order) and the properties by name. A rule the table cannot say is a
// row's put hook, or the control's LoadProperties after the rows are read.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "controls/framework/FrameworkApi.h"
#include "platform/com/Com.h"
#include "platform/com/Persist.h"

class ComponentControl;

namespace framework {

enum class PropertyType { Integer, Long, Boolean, String };

// What a put by name does beside storing the value, in this order.
enum PropertyEffect : unsigned {
    kNoEffect = 0,
    kModified = 1,         // the control is marked changed
    kResize = 2,           // a changed value: the control tells its new size
    kRepaint = 4,          // the control repaints
    kRepaintOnChange = 8,  // a changed value: the control repaints
    kOnlyWhenChanged = 16  // the same value again does nothing at all
};

// A bag value outside the range loads as the new instance's value, or clamped into it.
enum class Outside { Initial, Clamp };

struct QV_FRAMEWORK_API PropertyRow {
    std::wstring name;  // empty: a value of the bag only, not a property by name
    DISPID id = 0;
    PropertyType type = PropertyType::Long;
    std::wstring key;  // empty: not kept in the bag
    LONG initial = 0;  // numbers and flags (0 false, else true)
    std::wstring initialText;
    std::optional<LONG> missing;  // a missing key loads as this (else as initial)
    std::optional<std::wstring> missingText;
    std::optional<std::pair<LONG, LONG>> range;
    Outside outside = Outside::Initial;
    bool rangeOnLoadOnly = false;  // a put by name takes any value
    unsigned effect = kModified;
    bool readOnly = false;

    std::function<LONG(const ComponentControl&)> number;
    std::function<void(ComponentControl&, LONG)> setNumber;
    std::function<std::wstring(const ComponentControl&)> text;
    std::function<void(ComponentControl&, const std::wstring&)> setText;
    // Hooks: a put whose rule the table cannot say (the coerced value, in place of the rule).
    std::function<void(ComponentControl&, LONG)> putNumber;
    std::function<void(ComponentControl&, const std::wstring&)> putText;

    PropertyRow& Key(std::wstring bagKey) {
        key = std::move(bagKey);
        return *this;
    }
    PropertyRow& Initial(LONG value) {
        initial = value;
        return *this;
    }
    PropertyRow& Initial(std::wstring value) {
        initialText = std::move(value);
        return *this;
    }
    PropertyRow& Missing(LONG value) {
        missing = value;
        return *this;
    }
    PropertyRow& Missing(std::wstring value) {
        missingText = std::move(value);
        return *this;
    }
    PropertyRow& Range(LONG low, LONG high, Outside loads = Outside::Initial) {
        range = {low, high};
        outside = loads;
        return *this;
    }
    // The range of the bag's values only.
    PropertyRow& LoadRange(LONG low, LONG high, Outside loads = Outside::Initial) {
        Range(low, high, loads);
        rangeOnLoadOnly = true;
        return *this;
    }
    PropertyRow& Effect(unsigned effects) {
        effect = effects;
        return *this;
    }
    PropertyRow& ReadOnly() {
        readOnly = true;
        return *this;
    }
    PropertyRow& OnPut(std::function<void(ComponentControl&, LONG)> hook) {
        putNumber = std::move(hook);
        return *this;
    }
    PropertyRow& OnPutText(std::function<void(ComponentControl&, const std::wstring&)> hook) {
        putText = std::move(hook);
        return *this;
    }

    bool InRange(LONG value) const { return !range || (value >= range->first && value <= range->second); }
    bool PutInRange(LONG value) const { return rangeOnLoadOnly || InRange(value); }
    // A value read from the bag brought into the range.
    LONG Loaded(LONG value) const;
};

using PropertyTable = std::vector<PropertyRow>;

// The row of the property name in the table of the control behind the dispatch (a control of
// the kit); null when it is none or has no such row.
QV_FRAMEWORK_API const PropertyRow* RowOf(IDispatch* control, const std::wstring& name);

// Rows on a field of the control C.
template <class C, class T>
PropertyRow FieldRow(std::wstring name, DISPID id, PropertyType type, T C::*field) {
    PropertyRow row;
    row.name = std::move(name);
    row.id = id;
    row.type = type;
    if constexpr (std::is_same_v<T, std::wstring>) {
        row.text = [field](const ComponentControl& c) { return static_cast<const C&>(c).*field; };
        row.setText = [field](ComponentControl& c, const std::wstring& v) { static_cast<C&>(c).*field = v; };
    } else {
        row.number = [field](const ComponentControl& c) { return static_cast<LONG>(static_cast<const C&>(c).*field); };
        row.setNumber = [field](ComponentControl& c, LONG v) {
            if constexpr (std::is_same_v<T, bool>)
                static_cast<C&>(c).*field = v != 0;
            else
                static_cast<C&>(c).*field = static_cast<T>(v);
        };
    }
    return row;
}
template <class C>
PropertyRow Long(std::wstring name, DISPID id, LONG C::*field) {
    return FieldRow(std::move(name), id, PropertyType::Long, field);
}
template <class C>
PropertyRow Integer(std::wstring name, DISPID id, std::int16_t C::*field) {
    return FieldRow(std::move(name), id, PropertyType::Integer, field);
}
template <class C>
PropertyRow Boolean(std::wstring name, DISPID id, bool C::*field) {
    return FieldRow(std::move(name), id, PropertyType::Boolean, field);
}
template <class C>
PropertyRow String(std::wstring name, DISPID id, std::wstring C::*field) {
    return FieldRow(std::move(name), id, PropertyType::String, field);
}
// A row on a value the control keeps elsewhere.
QV_FRAMEWORK_API PropertyRow Computed(std::wstring name, DISPID id, PropertyType type,
                                      std::function<LONG(const ComponentControl&)> get,
                                      std::function<void(ComponentControl&, LONG)> set = {});
QV_FRAMEWORK_API PropertyRow ComputedText(std::wstring name, DISPID id,
                                          std::function<std::wstring(const ComponentControl&)> get,
                                          std::function<void(ComponentControl&, const std::wstring&)> set = {});

// The bag's values: the fallback when the key is missing or holds no such value (an Integer
// beyond 16 bits counts as missing).
QV_FRAMEWORK_API LONG ReadBagLong(IPropertyBag* bag, const std::wstring& key, LONG fallback);
QV_FRAMEWORK_API std::optional<LONG> ReadBagInteger(IPropertyBag* bag, const std::wstring& key);
QV_FRAMEWORK_API bool ReadBagFlag(IPropertyBag* bag, const std::wstring& key, bool fallback);
QV_FRAMEWORK_API std::wstring ReadBagText(IPropertyBag* bag, const std::wstring& key,
                                          const std::wstring& fallback = {});
// Failures raise their ComError.
QV_FRAMEWORK_API void WriteBag(IPropertyBag* bag, const std::wstring& key, const VARIANT& value);

}  // namespace framework
