#pragma once
// The ten digit-key bindings of a simulation run: slot i is digit key i, bound to one
// element of a component (its instance name and the element number plus 1).
#include <array>
#include <string>

#include "platform/archive/Object.h"
#include "platform/types.h"

class BVKeyMap : public plat::Object {
    QV_DECLARE_SERIAL(BVKeyMap)
public:
    static constexpr int kSlots = 10;

    std::wstring GetName(int i) const { return InRange(i) ? m_names[static_cast<size_t>(i)] : std::wstring(); }
    void SetName(int i, const std::wstring& name) {
        if (InRange(i)) m_names[static_cast<size_t>(i)] = name;
    }
    LONG GetValue(int i) const { return InRange(i) ? m_values[static_cast<size_t>(i)] : 0; }
    void SetValue(int i, LONG value) {
        if (InRange(i)) m_values[static_cast<size_t>(i)] = value;
    }
    // Unbinds every slot bound to the component (name compared without case).
    void ClearComponent(const std::wstring& name);
    void Clear();

    // Ten pairs in slot order: the name, then the value.
    void Serialize(plat::Archive& ar) override;

private:
    static bool InRange(int i) { return i >= 0 && i < kSlots; }
    std::array<std::wstring, kSlots> m_names;
    std::array<LONG, kSlots> m_values{};
};
