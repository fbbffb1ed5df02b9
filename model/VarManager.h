#pragma once
// The set of Variable records keyed by upper-case qualified name: the document's globals
// and constants, the target chip's registers and, while a macro scope is open, that macro's
// parameters, locals and return value.
//
// The set is walked in insertion order (a member re-entered under a new key moves to the
// end); the file, the generated declarations and every listing follow that order.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Variable.h"
#include "platform/archive/Object.h"
#include "platform/types.h"

class BVFlowline;
class BVPICDevice;
class BVProject;
class KTE_Var;
class KTE_VarRef;

class VarManager : public plat::Object {
    QV_DECLARE_SERIAL(VarManager)
public:
    VarManager();
    ~VarManager() override;
    VarManager(const VarManager&) = delete;
    VarManager& operator=(const VarManager&) = delete;

    // The document whose macros, chip and watched names the set uses; null for none.
    void SetDocument(BVProject* document) { m_document = document; }
    BVProject* GetDocument() const { return m_document; }

    // --- Look-up
    Variable* FindVariable(const std::wstring& name) const;
    bool HasVariable(const std::wstring& name) const { return FindVariable(name) != nullptr; }
    static bool IsQualifiedName(const std::wstring& name) { return HasScopeDot(name); }
    // Resolves "macro.name" and ".name" in the macro's own records.
    Variable* LookupVariable(BVFlowline* defaultMacro, const std::wstring& name) const;

    // --- Adding
    Variable* AddVariable(const std::wstring& name, int type, const std::wstring& macro);
    Variable* AddLocalCopy(const Variable& variable, const std::wstring& macroName);
    bool AddReturnVariable(int type, const std::wstring& macro);
    void AddBoolConstants();
    void AddChipVariables(BVProject* document);

    // --- Reference counting and removal
    void AddRef(const std::wstring& name, const std::wstring& macro);
    void AddRefReturn(const std::wstring& macro);
    bool ReleaseVariable(const std::wstring& name, const std::wstring& macro, bool force);
    bool Release(Variable* variable, bool force);
    void RemoveLocals();
    void RemoveChipVariables();
    void RemoveAll();
    bool RenameVariable(const std::wstring& oldName, const std::wstring& newName, int type);

    // --- Per-name access
    int GetVarType(const std::wstring& name) const;
    bool IsStringVar(const std::wstring& name) const { return GetVarType(name) == VAR_STRING; }
    bool IsFloatVar(const std::wstring& name) const { return GetVarType(name) == VAR_FLOAT; }
    std::wstring GetVarTypeText(const std::wstring& name) const;
    WORD GetArraySize(const std::wstring& name) const;
    void SetArraySize(const std::wstring& name, WORD size);
    std::wstring GetDescription(const std::wstring& name) const;
    std::wstring GetDescriptionOf(const std::wstring& name) const { return GetDescription(name); }
    void SetDescription(const std::wstring& name, const std::wstring& text);
    bool IsInitialised(const std::wstring& name) const;
    VarValue GetInitialValue(const std::wstring& name) const;
    std::wstring GetValueTextOf(const std::wstring& name, bool formatted) const;
    void SetInitialValue(const std::wstring& name, const VarValue& value, const std::wstring& text);
    void SetConstantValue(const std::wstring& name, const VarValue& value, const std::wstring& text);
    void ClearValue(const std::wstring& name);
    // A string member's size constant, a byte member's array size; otherwise empty.
    std::wstring GetSizeText(const std::wstring& name) const;
    // A string member's size define line; otherwise empty.
    std::wstring GetSizeDefine(const std::wstring& name) const;

    // --- Chip registers and lists
    bool FindNextMissingChipVariable(const BVPICDevice* chip, const std::wstring& afterName,
                                     std::wstring& missingName) const;
    // Empties items and adds the names that pass the filters, in the set's order (the
    // lines of a combo box); returns the number of members in the set.
    int FillCombo(std::vector<std::wstring>& items, bool chip, bool constants, bool variables, bool globals,
                  bool locals) const;

    // --- Members in the set's order
    size_t GetCount() const { return m_order.size(); }
    Variable* GetAt(size_t index) const { return m_order[index].get(); }

    // Watched target addresses (not stored).
    std::vector<DWORD>& GetWatchAddresses() { return m_addresses; }

    void Serialize(plat::Archive& ar) override;

    // --- Values of the running simulation and watch marks (VarManagerSim.cpp). Outside a
    // run reads give their defaults and writes do nothing.
    KTE_Var* FindEngineVariable(const std::wstring& name) const;
    bool GetValueRef(const std::wstring& name, KTE_VarRef& ref) const;
    LONG GetIntValue(const std::wstring& name) const;
    LONG GetIntElement(const std::wstring& name, int index) const;
    std::wstring GetValueText(const std::wstring& name) const;
    double GetFloatValue(const std::wstring& name) const;
    double GetFloatElement(const std::wstring& name, int index) const;
    void SetIntValue(const std::wstring& name, LONG value);
    void SetFloatValue(const std::wstring& name, double value);
    void SetIntElement(const std::wstring& name, int index, LONG value);
    void SetFloatElement(const std::wstring& name, int index, double value);
    // Marks a member, or the elements "name[i]" or "name[a-b]" of an array member.
    void SetWatch(const std::wstring& name, bool watched);

private:
    Variable* FindKey(const std::wstring& key) const;
    bool ReleaseKey(const std::wstring& key, bool force);
    void Insert(const std::wstring& key, std::unique_ptr<Variable> variable);
    void RemoveKey(const std::wstring& key);
    template <class Pred>
    void RemoveIf(Pred pred);
    void RecordWatchedLocals();
    void ApplyWatchedLocals();

    std::vector<std::unique_ptr<Variable>> m_order;
    std::vector<std::wstring> m_keys;  // the map key of each member, in the same order
    std::unordered_map<std::wstring, Variable*> m_map;
    std::vector<DWORD> m_addresses;
    BVProject* m_document = nullptr;
};

// While it lives, the macro's parameters, locals and return value are members of the set.
class BVMacroScope {
public:
    BVMacroScope(VarManager* set, BVFlowline* macro);
    ~BVMacroScope();
    BVMacroScope(const BVMacroScope&) = delete;
    BVMacroScope& operator=(const BVMacroScope&) = delete;

private:
    VarManager* m_set;
    BVFlowline* m_macro;
};
