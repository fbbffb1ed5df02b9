#pragma once
// The engine's reading of a placed control's macros (KTE_ComponentMacros), over the control's
// component interface: the host's conversions turn BSTRs and arrays into texts and failed
// calls into the COM error.
#include <memory>

#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "engine/KTE_ComponentMacros.h"
#include "platform/com/ComHolders.h"

class ComponentMacroSource final : public KTE_ComponentMacros {
public:
    // One use of the control's interface; null when the control offers none.
    static std::unique_ptr<KTE_ComponentMacros> Query(IUnknown* control, const CLSID& classId) {
        IQuorvaneComponentV5Ptr ptr(control);
        if (!ptr) return nullptr;
        return std::unique_ptr<KTE_ComponentMacros>(new ComponentMacroSource(std::move(ptr), classId));
    }

    std::vector<std::wstring> MacroNames() override { return m_ptr.MacroNames(); }
    std::vector<std::wstring> MacroParameters(int macro) override { return m_ptr.MacroParameters(macro); }
    bool MacroIsPrivate(int macro) override { return m_ptr.MacroIsPrivate(macro); }
    std::wstring GetClassId() override { return plat::GuidToText(m_classId); }

private:
    ComponentMacroSource(IQuorvaneComponentV5Ptr ptr, const CLSID& classId) : m_ptr(std::move(ptr)), m_classId(classId) {}

    IQuorvaneComponentV5Ptr m_ptr;
    CLSID m_classId;
};
