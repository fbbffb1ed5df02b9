#pragma once
// One placed component, as the expression engine reaches it: its instance name, its
// control's component interface and the functions of its customised code.
#include <memory>
#include <string>
#include <vector>

#include "engine/KTE_ComponentMacros.h"
#include "platform/types.h"

namespace plat {
class Archive;
class IStorage;
}  // namespace plat

// A customised function of a component.
class Function {
public:
    Function() = default;
    Function(std::wstring name, std::wstring returnType)
        : m_name(std::move(name)), m_returnType(std::move(returnType)) {}

    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetReturnType() const { return m_returnType; }
    int GetParameterCount() const { return static_cast<int>(m_parameters.size()); }
    std::wstring GetParameterName(int i) const { return InRange(i) ? m_parameters[i].name : std::wstring(); }
    std::wstring GetParameterType(int i) const { return InRange(i) ? m_parameters[i].type : std::wstring(); }
    void AddParameter(std::wstring name, std::wstring type) {
        m_parameters.push_back({std::move(name), std::move(type)});
    }
    // Three flags; a set third flag keeps the function from being declared as callable.
    bool GetFlag(int i) const { return i >= 0 && i < 3 && m_flags[i]; }
    void SetFlag(int i, bool on) {
        if (i >= 0 && i < 3) m_flags[i] = on;
    }

private:
    struct Parameter {
        std::wstring name, type;
    };
    bool InRange(int i) const { return i >= 0 && i < GetParameterCount(); }

    std::wstring m_name, m_returnType;
    std::vector<Parameter> m_parameters;
    bool m_flags[3] = {false, false, false};
};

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
};
