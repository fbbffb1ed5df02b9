#pragma once
// A macro as the variable set uses it: its name, its parameter and local records and its
// return value, and the registration of those in a variable set.
#include <cstdint>
#include <string>

class BVPICDevice;
class BVProject;
class CodeBuffer;
class Variable;
class VarManager;

class BVFlowline {
public:
    virtual ~BVFlowline() = default;

    virtual const std::wstring& GetName() const = 0;
    // Slots in use: parameters 0..GetParamCount()-1 (at most 12), locals (at most 32).
    virtual int GetParamCount() const = 0;
    virtual Variable* GetParam(int index) = 0;
    virtual int GetLocalCount() const = 0;
    virtual Variable* GetLocal(int index) = 0;
    virtual Variable* GetReturnValue() = 0;

    // Enters the locals, parameters and return value in the set under the macro's name
    // ("<new>" while it has none); with reuseExisting, members already there get one more
    // reference instead.
    virtual void RegisterVariables(VarManager& set, bool reuseExisting) = 0;
    // Releases (not forced) every macro member of the set whose macro part is this name.
    virtual void UnregisterVariables(VarManager& set) = 0;

    // The flowline's id from the program-wide counter; 0 for one that has none.
    virtual std::uint32_t GetId() const { return 0; }
    // The project the macro belongs to (a branch body answers its macro's); null for none.
    virtual BVProject* GetDocument() const { return nullptr; }
    // Writes the macro's whole C function into out. Writes nothing here.
    virtual void WriteFunction(BVProject* document, BVPICDevice* chip, CodeBuffer& out) {}
};
