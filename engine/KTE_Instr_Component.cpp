// The simulated call of a component macro: the arguments read as the macro's parameter
// types, the control's call, its result, the pins it drove, its network message, its
// cycles, and the hold on the calling icon for macros that pause.
#include <memory>
#include <utility>
#include <vector>

#include "engine/KTE_Core.h"
#include "engine/KTE_Frame.h"
#include "engine/KTE_Instr.h"
#include "model/BVProject.h"
#include "model/CNames.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "targets/PortRef.h"
#include "targets/PortState.h"

namespace {

// The analogue-input control samples through the host, not through a macro call.
const wchar_t* const kAdcClassId = L"{6AF35A21-ED97-44F7-8910-A1F601059C72}";

KTE_ComponentArgument ReadArgument(const KTE_VarRef& ref, int type) {
    KTE_ComponentArgument a;
    a.type = type;
    if (type == VAR_STRING)
        a.text = ref.GetString();
    else if (type == VAR_FLOAT)
        a.real = ref.GetFloat();
    else
        a.integer = ref.GetInt64();
    return a;
}

}  // namespace

std::int32_t KTE_Instr_Component::Execute(std::uint32_t, KTE_Core& core) {
    if (m_arrayArgument < 0) {
        core.CallComponentMacro(m_component, m_macro, m_argCount, m_resultSlot);
    } else {
        const auto depth = static_cast<std::uint32_t>(m_arrayArgument);
        const KTE_VarRef whole = core.Peek(depth);
        std::uint32_t n = whole.GetRemainingCount();
        if (n > 1) --n;  // a string's last cell is its terminator
        KTE_Frame* frame = core.GetCurrentFrame();
        for (std::uint32_t i = 0; i < n; ++i) {
            KTE_VarRef element = whole;
            element.Subscript(i);
            if (frame) frame->GetStack().Replace(depth, element);
            core.CallComponentMacro(m_component, m_macro, m_argCount, m_resultSlot);
            if (i + 1 < n) core.Pop();
        }
        // Nothing to take apart: no call, an empty result in its place.
        if (n == 0) core.PushVoid(m_resultSlot);
    }
    const KTE_VarRef result = core.Pop();
    core.PopValues(m_argCount);
    core.Push(result);
    return 1;
}

std::unique_ptr<KTE_Instr> KTE_Instr_Component::Clone() const {
    return std::make_unique<KTE_Instr_Component>(m_entryIndex, m_component, m_macro, m_argCount, m_arrayArgument,
                                                 m_resultSlot);
}

// What a run's calls of one component macro need of the control, asked once.
struct KTE_Core::ComponentCall {
    std::unique_ptr<KTE_ComponentMacros> control;
    int index = -1;
    std::vector<int> types;  // of the parameters
    bool pauses = false;
    int returnType = 0;
    bool isFunction = false;
    int pinCount = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> connections;  // port and bit of each pin
};

void KTE_Core::CallComponentMacro(const std::wstring& component, const std::wstring& macro, std::uint32_t argumentCount,
                                  std::uint32_t resultSlot) {
    // A component and macro once found stay what they were for the rest of the run: its
    // components, their macros and their pins are fixed while it runs.
    const std::uint64_t version = m_project ? m_project->GetComponentsVersion() : 0;
    if (version != m_componentsVersion) {
        m_componentCalls.clear();
        m_componentsVersion = version;
    }
    const std::wstring key = component + L'\n' + macro;
    auto found = m_componentCalls.find(key);
    if (found == m_componentCalls.end()) {
        std::unique_ptr<KTE_ComponentMacros> control = m_project ? m_project->QueryComponent(component, 0) : nullptr;
        if (!control) {
            PushVoid(resultSlot);
            return;
        }
        const std::vector<std::wstring> macros = control->MacroNames();
        int index = -1;
        KTE_Signature sig;
        for (size_t i = 0; i < macros.size(); ++i) {
            sig = KTE_SplitSignature(macros[i]);
            if (plat::EqualsNoCase(sig.name, macro) || plat::EqualsNoCase(sig.display, macro)) {
                index = static_cast<int>(i);
                break;
            }
        }
        if (index >= 0 && plat::EqualsNoCase(control->GetClassId(), kAdcClassId) &&
            plat::EqualsNoCase(sig.name, L"SampleADC"))
            index = -1;
        if (index < 0) {
            PushVoid(resultSlot);
            return;
        }
        auto entry = std::make_shared<ComponentCall>();
        entry->index = index;
        for (const std::wstring& p : control->MacroParameters(index))
            entry->types.push_back(ParseVarTypeName(KTE_SplitSignature(p).type));
        entry->pauses = plat::EqualsNoCase(sig.type, L"PAUSE_IF_TRUE");
        entry->returnType = ParseVarTypeName(sig.type);
        entry->isFunction = control->MacroIsFunction(index);
        entry->pinCount = control->PinCount();
        for (int pin = 0; pin < entry->pinCount; ++pin)
            entry->connections.emplace_back(control->GetPort(pin), control->GetBit(pin));
        entry->control = std::move(control);
        found = m_componentCalls.emplace(key, std::move(entry)).first;
    }
    // Held: a call may reset the core (a stop from within the control), which drops the entry.
    const std::shared_ptr<ComponentCall> held = found->second;
    const ComponentCall& resolved = *held;
    KTE_ComponentMacros* control = resolved.control.get();
    const int index = resolved.index;
    const std::vector<int>& types = resolved.types;
    const bool pauses = resolved.pauses;
    const int returnType = resolved.returnType;

    std::vector<KTE_ComponentArgument> arguments;
    for (std::uint32_t i = 0; i < argumentCount && i < types.size(); ++i)
        arguments.push_back(ReadArgument(PeekRvalue(i), types[i]));

    const bool variant = returnType == VAR_STRING || returnType == VAR_FLOAT;
    const KTE_ComponentCallResult call = control->CallMacro(index, arguments, variant);
    control->ForwardNetworkMessage();

    if (call.pinsAffected && resolved.pinCount > 0) {
        const std::vector<std::int16_t> values = control->ReadPins();
        PortState* ports = m_project->GetPortState();
        for (std::int32_t pin : call.affected) {
            if (pin < 0 || pin >= resolved.pinCount) continue;
            const auto [port, bit] = resolved.connections[static_cast<size_t>(pin)];
            if (port == -1 || bit == -1 || !ports) continue;
            // A pin the control lists but gives no value for reads as low.
            const bool high = pin >= 0 && static_cast<size_t>(pin) < values.size() && values[pin] != 0;
            const PortRef ref(static_cast<DWORD>(port));
            if (high)
                ports->SetBit(ref, bit);
            else
                ports->ClearBit(ref, bit);
        }
    }

    if (!resolved.isFunction) {
        PushVoid(resultSlot);
    } else {
        switch (returnType) {
            case VAR_BYTE:
            case VAR_INT:
            case VAR_LONG:
            case VAR_BOOL:
            case VAR_UINT16:
            case VAR_UINT32:
                PushInt(resultSlot, 0, call.result);
                break;
            case VAR_STRING:
                if (call.text)
                    PushString(resultSlot, 0, *call.text);
                else
                    PushVoid(resultSlot);
                break;
            case VAR_FLOAT:
                if (call.real)
                    PushFloat(resultSlot, 0, *call.real);
                else
                    PushVoid(resultSlot);
                break;
            default:
                PushVoid(resultSlot);
                break;
        }
    }
    AddSteps(call.cycles > 0 ? static_cast<std::uint32_t>(call.cycles) : 0);
    if (pauses && call.result != 0) {
        KTE_Frame* frame = GetCurrentFrame();
        SetNextCommand(frame ? frame->GetOwner() : nullptr, 0);
    }
}
