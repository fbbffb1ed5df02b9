#pragma once
// The engine's reading of a placed control's macros (KTE_ComponentMacros), over the control's
// component interface: the host's conversions turn BSTRs and arrays into texts and failed
// calls into the COM error. With its component it also forwards the network message of a
// call and lists the user's macros.
#include <memory>

#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "engine/KTE_ComponentMacros.h"
#include "platform/com/ComHolders.h"

class BVComponent;

class ComponentMacroSource final : public KTE_ComponentMacros {
public:
    // One use of the control's interface; null when the control offers none.
    static std::unique_ptr<KTE_ComponentMacros> Query(IUnknown* control, const CLSID& classId,
                                                      BVComponent* component = nullptr) {
        IQuorvaneComponentV5Ptr ptr(control);
        if (!ptr) return nullptr;
        return std::unique_ptr<KTE_ComponentMacros>(new ComponentMacroSource(std::move(ptr), classId, component));
    }

    std::vector<std::wstring> MacroNames() override { return m_ptr.MacroNames(); }
    std::vector<std::wstring> MacroParameters(int macro) override { return m_ptr.MacroParameters(macro); }
    bool MacroIsPrivate(int macro) override { return m_ptr.MacroIsPrivate(macro); }
    std::wstring GetClassId() override { return plat::GuidToText(m_classId); }

    bool MacroIsFunction(int macro) override { return m_ptr.MacroIsFunction(macro); }
    KTE_ComponentCallResult CallMacro(int macro, const std::vector<KTE_ComponentArgument>& arguments,
                                      bool variantResult) override;
    int PinCount() override { return m_ptr.PinCount(); }
    std::int32_t GetPort(int pin) override { return m_ptr.GetPort(pin); }
    std::int32_t GetBit(int pin) override { return m_ptr.GetBit(pin); }
    std::vector<std::int16_t> ReadPins() override;
    void ForwardNetworkMessage() override;
    std::vector<std::pair<std::wstring, std::wstring>> CustomFunctions() override;

private:
    ComponentMacroSource(IQuorvaneComponentV5Ptr ptr, const CLSID& classId, BVComponent* component)
        : m_ptr(std::move(ptr)), m_classId(classId), m_component(component) {}

    IQuorvaneComponentV5Ptr m_ptr;
    CLSID m_classId;
    BVComponent* m_component;
};
