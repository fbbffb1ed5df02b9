#pragma once
// Small real stand-ins for the document and its macros, for tests of the layers that
// only reach them through their interfaces.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/CBrevantoDoc.h"
#include "model/BVFlowline.h"
#include "model/BVTreeLink.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"

namespace qvfix {

// A macro with embedded parameter, local and return records, registering them the way
// the flowline does; icons linked under it find it as their macro.
class TestMacro : public BVFlowline, public BVTreeNode {
public:
    explicit TestMacro(std::wstring name) : m_name(std::move(name)) { m_return.SetType(VAR_NONE); }

    Variable& AddParam(const std::wstring& name, int type, int size = 0) {
        m_params.push_back(std::make_unique<Variable>(name, m_name, size, type));
        return *m_params.back();
    }
    Variable& AddLocal(const std::wstring& name, int type, int size = 0) {
        m_locals.push_back(std::make_unique<Variable>(name, m_name, size, type));
        return *m_locals.back();
    }
    void SetReturnType(int type) { m_return.SetType(type); }

    const std::wstring& GetName() const override { return m_name; }
    BVProject* GetDocument() const override { return document; }
    int GetParamCount() const override { return static_cast<int>(m_params.size()); }
    Variable* GetParam(int i) override { return m_params[i].get(); }
    int GetLocalCount() const override { return static_cast<int>(m_locals.size()); }
    Variable* GetLocal(int i) override { return m_locals[i].get(); }
    Variable* GetReturnValue() override { return &m_return; }

    void RegisterVariables(VarManager& set, bool reuse) override {
        const std::wstring macro = m_name.empty() ? L"<new>" : m_name;
        auto enter = [&](Variable& v) {
            if (reuse && set.FindVariable(QualifyVarName(v.GetName(true), macro)))
                set.AddRef(v.GetName(true), macro);
            else
                set.AddLocalCopy(v, macro);
        };
        for (auto& v : m_locals) enter(*v);
        for (auto& v : m_params) enter(*v);
        if (m_return.GetType() != VAR_NONE) {
            if (reuse && set.FindVariable(QualifyReturnName(macro)))
                set.AddRefReturn(macro);
            else
                set.AddReturnVariable(m_return.GetType(), macro);
        }
    }
    void UnregisterVariables(VarManager& set) override {
        const std::wstring macro = m_name.empty() ? L"<new>" : m_name;
        std::vector<Variable*> members;
        for (size_t i = 0; i < set.GetCount(); ++i) {
            if (plat::EqualsNoCase(set.GetAt(i)->GetMacro(), macro)) members.push_back(set.GetAt(i));
        }
        for (Variable* v : members) set.Release(v, false);
    }

    BVProject* document = nullptr;  // the project compiling the macro's expressions

private:
    std::wstring m_name;
    std::vector<std::unique_ptr<Variable>> m_params, m_locals;
    Variable m_return{L"Return", L"", VAR_NONE};
};

class TestChip : public BVPICDevice {
public:
    explicit TestChip(std::vector<std::wstring> ports) : m_ports(std::move(ports)) {}
    int GetPortCount() const override { return static_cast<int>(m_ports.size()); }
    std::wstring GetPortName(const PortRef& port) const override {
        return port.IsValid() && port.GetIndex() < GetPortCount() ? m_ports[port.GetIndex()] : std::wstring();
    }
    std::vector<std::wstring> m_ports;
};

class TestDoc : public CBrevantoDoc {
public:
    BVFlowline* FindMacro(const std::wstring& name, bool exact) override {
        for (auto* m : macros) {
            if (exact ? m->GetName() == name : plat::EqualsNoCase(m->GetName(), name)) return m;
        }
        return nullptr;
    }
    BVPICDevice* GetDevice() override { return chip; }
    std::vector<std::wstring>& GetWatchNames() override { return watchNames; }
    VarManager& GetVarManager() override { return globals; }
    int GetMacroCount() const override { return static_cast<int>(macros.size()); }
    BVFlowline* GetMacro(int i) override { return i >= 0 && i < GetMacroCount() ? macros[i] : nullptr; }
    BVFlowline* FindMacroOfCommand(const BVCommand* command) override {
        auto it = commandMacros.find(command);
        return it == commandMacros.end() ? nullptr : it->second;
    }
    int GetComponentCount() const override { return static_cast<int>(components.size()); }
    BVComponent* GetComponent(int i) override { return i >= 0 && i < GetComponentCount() ? components[i] : nullptr; }
    BVExecContext* GetExecContext() override { return execContext; }

    std::vector<TestMacro*> macros;
    BVPICDevice* chip = nullptr;
    std::vector<std::wstring> watchNames;
    VarManager globals;
    std::map<const BVCommand*, BVFlowline*> commandMacros;
    std::vector<BVComponent*> components;
    BVExecContext* execContext = nullptr;
};

}  // namespace qvfix
