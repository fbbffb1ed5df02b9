/*
 * Derives a macro, a chip and a document whose answers come from plain members that a test fills
 * directly. TestDoc keeps raw pointers to its macros, components, chip and execution context and
 * has no code that frees them, so whatever a test puts there must live as long as the document
 * uses it. Add both lists a macro and sets its document; a macro pushed into the list by hand
 * needs a SetDocument call of its own.
 */
#pragma once
// Small real stand-ins for the document and its macros, for tests of the layers that
// only reach them through their interfaces.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/CBrevantoDoc.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/CommandRefList.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"

namespace qvfix {

// A real macro flowline ([start, end]) with helpers that fill its parameter and local
// slots and its return type.
class TestMacro : public BVFlowline {
public:
    explicit TestMacro(std::wstring name) { InitEmpty(name); }

    // Fills the slot just past the current count and then raises the count to include it. The
    // returned reference is to the macro's own slot.
    Variable& AddParam(const std::wstring& name, int type, int size = 0) {
        Variable& v = Fill(*GetParam(GetParamCount()), name, type, size);
        SetParamCount(GetParamCount() + 1);
        return v;
    }
    Variable& AddLocal(const std::wstring& name, int type, int size = 0) {
        Variable& v = Fill(*GetLocal(GetLocalCount()), name, type, size);
        SetLocalCount(GetLocalCount() + 1);
        return v;
    }
    void SetReturnType(int type) { GetReturnValue()->SetType(type); }

private:
    // A size above 0 becomes part of the name: "buf" with size 4 is qualified as "buf[4]". The
    // macro's own name goes into the qualified name, so it must be set before variables are added.
    Variable& Fill(Variable& v, const std::wstring& name, int type, int size) {
        v.SetName(QualifyVarName(size > 0 ? name + L"[" + std::to_wstring(size) + L"]" : name, GetName()));
        v.SetType(type);
        return v;
    }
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
    // Compares case only when exact is set; the first match in list order wins.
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
    // Goes by the top flowline, so an icon deep inside a branch still yields its macro. Null comes
    // back for no command or a macro that is not listed.
    BVFlowline* FindMacroOfCommand(const BVCommand* command) override {
        BVFlowline* top = command ? command->GetTopFlowline() : nullptr;
        for (auto* m : macros) {
            if (m == top) return m;
        }
        return nullptr;
    }
    int GetComponentCount() const override { return static_cast<int>(components.size()); }
    BVComponent* GetComponent(int i) override { return i >= 0 && i < GetComponentCount() ? components[i] : nullptr; }
    BVExecContext* GetExecContext() override { return execContext; }
    CommandRefList* GetCommandRefList(int i) override { return i >= 0 && i < 16 ? &lists[i] : nullptr; }
    bool IsSimulationRunning() const override { return running; }

    // Adds a macro to the list and makes this its document.
    void Add(BVFlowline* macro) {
        macros.push_back(macro);
        macro->SetDocument(this);
    }

    std::vector<BVFlowline*> macros;
    BVPICDevice* chip = nullptr;
    std::vector<std::wstring> watchNames;
    VarManager globals;
    CommandRefList lists[16];
    // Starts true so that a run can proceed; a test sets it to false to make the run end.
    bool running = true;
    std::vector<BVComponent*> components;
    BVExecContext* execContext = nullptr;
};

}  // namespace qvfix
