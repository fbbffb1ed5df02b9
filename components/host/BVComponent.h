#pragma once
// One placed component, as the expression engine reaches it: its instance name, its
// control's component interface and the functions of its customised code.
#include <memory>
#include <string>
#include <vector>

#include "components/host/Function.h"
#include "engine/KTE_ComponentMacros.h"
#include "platform/types.h"

namespace plat {
class Archive;
class IStorage;
}  // namespace plat

class BVComponent {
public:
    virtual ~BVComponent() = default;
    // Style 0: the plain instance name (class name and instance number, "LCD1");
    // style 1: the bracketed form "LCD(1)".
    virtual std::wstring FormatName(int style) const = 0;
    // The control's component interface for one use (released when the object goes); null
    // when the control offers none.
    virtual std::unique_ptr<KTE_ComponentMacros> QueryComponentInterface() = 0;
    // Appends the customised functions in order and returns their count.
    virtual int GetCustomFunctions(std::vector<Function>& list) = 0;

    // --- What the project file and a simulation run need (the hosting issue fills them in).
    // The control's class identifier, stored as its sub-storage's class.
    virtual GUID GetClassId() const { return GUID{}; }
    // The control saves its own state into its sub-storage.
    virtual bool SaveToStorage(plat::IStorage* storage) { return true; }
    // The customised code and custom images records of the project file.
    virtual void SerializeCustomCode(plat::Archive& ar) {}
    virtual void SerializeCustomImages(plat::Archive& ar) {}
    // The control's StartSimulation and StopSimulation.
    virtual void StartSimulation() {}
    virtual void StopSimulation() {}
    // --- The generated program's initialisation and interrupt code of the component: the
    // enabled customised section ("[Initialization]", "[Interrupt]") or else the control's own
    // code (HasInitialisation/InitialisationCode, HasInterrupts/InterruptCode), its
    // placeholders filled (MacroCodeOverride) and its macro names qualified; empty for none.
    virtual std::wstring GetInitialisationCode() { return {}; }
    virtual std::wstring GetInterruptCode() { return {}; }
};
