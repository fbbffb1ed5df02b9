#include "model/VarManager.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"

QV_IMPLEMENT_SERIAL(VarManager, plat::Object, 1)

namespace {

std::wstring NameKey(const std::wstring& name) {
    return plat::MakeUpper(StripArrayIndex(name));
}

std::wstring ElementKey(const std::wstring& key, int index) {
    return plat::MakeUpper(plat::Format(L"%s[%d]", key, index));
}

bool Contains(const std::vector<std::wstring>& list, const std::wstring& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Names of the chip's ports, taken as whole 8-bit ports.
std::vector<std::wstring> PortNames(const BVPICDevice* chip) {
    std::vector<std::wstring> names;
    if (!chip) return names;
    for (int p = 0; p < chip->GetPortCount(); ++p) {
        PortRef port;
        port.SetPort(p, false);
        names.push_back(chip->GetPortName(port));
    }
    return names;
}

}  // namespace

VarManager::VarManager() = default;

VarManager::~VarManager() = default;

// --- Storage ---------------------------------------------------------------------------

Variable* VarManager::FindKey(const std::wstring& key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second;
}

void VarManager::Insert(const std::wstring& key, std::unique_ptr<Variable> variable) {
    RemoveKey(key);
    m_map[key] = variable.get();
    m_keys.push_back(key);
    m_order.push_back(std::move(variable));
}

void VarManager::RemoveKey(const std::wstring& key) {
    // The map holds the same keys as the list: an absent key needs no scan.
    if (m_map.find(key) == m_map.end()) return;
    auto it = std::find(m_keys.begin(), m_keys.end(), key);
    if (it == m_keys.end()) return;
    size_t i = static_cast<size_t>(it - m_keys.begin());
    m_map.erase(key);
    m_keys.erase(it);
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
}

template <class Pred>
void VarManager::RemoveIf(Pred pred) {
    for (size_t i = m_order.size(); i-- > 0;) {
        if (pred(*m_order[i])) {
            m_map.erase(m_keys[i]);
            m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(i));
            m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// --- Look-up -----------------------------------------------------------------------------

Variable* VarManager::FindVariable(const std::wstring& name) const {
    return FindKey(NameKey(name));
}

Variable* VarManager::LookupVariable(BVFlowline* defaultMacro, const std::wstring& name) const {
    if (!HasScopeDot(name)) return FindVariable(name);
    std::wstring macroName, bare, sizeText;
    SplitVarName(name, macroName, bare, sizeText);
    BVFlowline* macro = defaultMacro;
    if (!macroName.empty()) macro = m_document ? m_document->FindMacro(macroName, true) : nullptr;
    if (!macro) return nullptr;
    if (plat::EqualsNoCase(bare, L"Return")) return macro->GetReturnValue();
    for (int i = 0; i < macro->GetParamCount(); ++i) {
        Variable* v = macro->GetParam(i);
        if (v && plat::EqualsNoCase(v->GetName(), bare)) return v;
    }
    for (int i = 0; i < macro->GetLocalCount(); ++i) {
        Variable* v = macro->GetLocal(i);
        if (v && plat::EqualsNoCase(v->GetName(), bare)) return v;
    }
    return nullptr;
}

// --- Adding ------------------------------------------------------------------------------

Variable* VarManager::AddVariable(const std::wstring& name, int type, const std::wstring& macro) {
    const std::wstring bare = StripArrayIndex(name);
    const std::wstring key = MakeVarKey(bare, macro);
    if (FindKey(key)) return nullptr;
    auto variable = std::make_unique<Variable>(bare, macro, ParseArraySize(name), type);
    Variable* result = variable.get();
    Insert(key, std::move(variable));
    return result;
}

Variable* VarManager::AddLocalCopy(const Variable& variable, const std::wstring& macroName) {
    const std::wstring key = MakeVarKey(variable.GetName(), macroName);
    if (FindKey(key)) return nullptr;
    auto copy = std::make_unique<Variable>(variable, macroName);
    Variable* result = copy.get();
    Insert(key, std::move(copy));
    return result;
}

bool VarManager::AddReturnVariable(int type, const std::wstring& macro) {
    if (type == VAR_STRING) return AddVariable(plat::Format(L"Return[%d]", kDefaultStringSize), type, macro) != nullptr;
    return AddVariable(L"Return", type, macro) != nullptr;
}

void VarManager::AddBoolConstants() {
    const std::pair<const wchar_t*, int> constants[] = {{L"true", 1}, {L"false", 0}};
    for (const auto& [name, value] : constants) {
        Variable* v = AddVariable(name, VAR_BOOL, L"");
        if (!v) continue;
        VarValue initial;
        initial.integer = value;
        v->SetConstantValue(initial, value ? L"1" : L"0");
    }
}

void VarManager::AddChipVariables(BVProject* document) {
    BVPICDevice* chip = document ? document->GetDevice() : nullptr;
    for (const std::wstring& port : PortNames(chip)) {
        if (!port.empty()) AddVariable(L"$" + port, VAR_BYTE, L"");
    }
}

// --- Reference counting and removal --------------------------------------------------------

void VarManager::AddRef(const std::wstring& name, const std::wstring& macro) {
    if (Variable* v = FindKey(MakeVarKey(StripArrayIndex(name), macro))) v->AddRef(1);
}

void VarManager::AddRefReturn(const std::wstring& macro) {
    AddRef(L"Return", macro);
}

bool VarManager::ReleaseVariable(const std::wstring& name, const std::wstring& macro, bool force) {
    return ReleaseKey(MakeVarKey(StripArrayIndex(name), macro), force);
}

bool VarManager::Release(Variable* variable, bool force) {
    return variable && ReleaseKey(variable->GetKey(), force);
}

// One reference fewer, or the member goes when it was the last one (or force).
bool VarManager::ReleaseKey(const std::wstring& key, bool force) {
    Variable* v = FindKey(key);
    if (!v) return false;
    if (!force && v->GetRefCount() > 1)
        v->AddRef(-1);
    else
        RemoveKey(key);
    return true;
}

void VarManager::RemoveLocals() {
    RemoveIf([](const Variable& v) { return v.IsLocal(); });
}

void VarManager::RemoveChipVariables() {
    RemoveIf([](const Variable& v) { return IsChipVariableName(v.GetQualifiedName()); });
}

void VarManager::RemoveAll() {
    m_order.clear();
    m_keys.clear();
    m_map.clear();
}

bool VarManager::RenameVariable(const std::wstring& oldName, const std::wstring& newName, int type) {
    const std::wstring oldKey = NameKey(oldName);
    Variable* v = FindKey(oldKey);
    if (!v) return false;
    const std::wstring newText = StripArrayIndex(newName);

    // The key the member would get (Variable::SetName rules); another member there refuses.
    std::wstring macro, name, sizeText;
    SplitVarName(newText, macro, name, sizeText);
    if (macro.empty())
        macro = v->GetMacro();
    else if (name.empty())
        macro.clear();
    const std::wstring newKey = MakeVarKey(name, macro);
    if (newKey != oldKey && FindKey(newKey)) return false;

    v->SetName(newText);
    v->SetType(type);
    if (newKey != oldKey) {
        auto it = std::find(m_keys.begin(), m_keys.end(), oldKey);
        size_t i = static_cast<size_t>(it - m_keys.begin());
        std::unique_ptr<Variable> owned = std::move(m_order[i]);
        m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
        m_keys.erase(it);
        m_map.erase(oldKey);
        Insert(v->GetKey(), std::move(owned));
    }
    return true;
}

// --- Per-name access -------------------------------------------------------------------------

int VarManager::GetVarType(const std::wstring& name) const {
    Variable* v = FindVariable(name);
    return v ? v->GetType() : VAR_NONE;
}

std::wstring VarManager::GetVarTypeText(const std::wstring& name) const {
    Variable* v = FindVariable(name);
    return v ? ::GetVarTypeText(v->GetType(), 0) : std::wstring();
}

WORD VarManager::GetArraySize(const std::wstring& name) const {
    Variable* v = FindVariable(name);
    return v ? v->GetArraySize() : 0;
}

void VarManager::SetArraySize(const std::wstring& name, WORD size) {
    if (Variable* v = FindVariable(name)) v->SetArraySize(size);
}

std::wstring VarManager::GetDescription(const std::wstring& name) const {
    Variable* v = FindVariable(name);
    return v ? v->GetDescription() : std::wstring();
}

void VarManager::SetDescription(const std::wstring& name, const std::wstring& text) {
    if (Variable* v = FindVariable(name)) v->SetDescription(text);
}

bool VarManager::IsInitialised(const std::wstring& name) const {
    Variable* v = FindVariable(name);
    return v && v->IsInitialised();
}

VarValue VarManager::GetInitialValue(const std::wstring& name) const {
    Variable* v = FindVariable(name);
    return v ? v->GetInitialValue() : VarValue();
}

std::wstring VarManager::GetValueTextOf(const std::wstring& name, bool formatted) const {
    Variable* v = FindVariable(name);
    return v ? v->GetValueText(formatted) : std::wstring();
}

void VarManager::SetInitialValue(const std::wstring& name, const VarValue& value, const std::wstring& text) {
    if (Variable* v = FindVariable(name)) v->SetInitialValue(value, text);
}

void VarManager::SetConstantValue(const std::wstring& name, const VarValue& value, const std::wstring& text) {
    if (Variable* v = FindVariable(name)) v->SetConstantValue(value, text);
}

void VarManager::ClearValue(const std::wstring& name) {
    if (Variable* v = FindVariable(name)) v->ClearValue();
}

// --- Chip registers and lists ------------------------------------------------------------------

bool VarManager::FindNextMissingChipVariable(const BVPICDevice* chip, const std::wstring& afterName,
                                             std::wstring& missingName) const {
    size_t i = 0;
    if (!afterName.empty()) {
        while (i < m_order.size() && m_order[i]->GetQualifiedName(true) != afterName) ++i;
        if (i == m_order.size()) return true;
        ++i;
    }
    const std::vector<std::wstring> ports = PortNames(chip);
    for (; i < m_order.size(); ++i) {
        const Variable& v = *m_order[i];
        if (!IsChipVariableName(v.GetQualifiedName())) continue;
        std::wstring reg;
        int shift = 0;
        DWORD mask = 0;
        ParseChipVariableName(v.GetQualifiedName(), reg, shift, mask);
        if (!Contains(ports, reg)) {
            missingName = v.GetQualifiedName(true);
            return false;
        }
    }
    return true;
}

int VarManager::FillCombo(std::vector<std::wstring>& items, bool chip, bool constants, bool variables, bool globals,
                          bool locals) const {
    items.clear();
    for (const auto& member : m_order) {
        const Variable& v = *member;
        if (v.IsChipVariable() && !chip) continue;
        if (v.IsConstant() ? !constants : !variables) continue;
        if (v.IsLocal() ? !locals : !globals) continue;
        items.push_back(v.GetQualifiedName(v.GetType() != VAR_STRING));
    }
    return static_cast<int>(m_order.size());
}

// --- Persistence -----------------------------------------------------------------------------------

void VarManager::RecordWatchedLocals() {
    if (!m_document) return;
    std::vector<std::wstring>& names = m_document->GetWatchNames();
    auto add = [&](const std::wstring& name) {
        // Each store adds the names again: keep one entry per name.
        if (!Contains(names, name)) names.push_back(name);
    };
    for (size_t i = 0; i < m_order.size(); ++i) {
        const Variable& v = *m_order[i];
        if (!v.IsLocal()) continue;
        if (!v.IsArray() || v.GetType() == VAR_STRING) {
            if (v.IsWatched()) add(m_keys[i]);
        } else {
            for (int j = 0; j < v.GetArraySize(); ++j) {
                if (v.IsElementWatched(j)) add(ElementKey(m_keys[i], j));
            }
        }
    }
}

void VarManager::ApplyWatchedLocals() {
    if (!m_document) return;
    const std::vector<std::wstring>& names = m_document->GetWatchNames();
    for (size_t i = 0; i < m_order.size(); ++i) {
        Variable& v = *m_order[i];
        if (!v.IsLocal()) continue;
        if (!v.IsArray() || v.GetType() == VAR_STRING) {
            if (Contains(names, m_keys[i])) v.SetElementWatched(true, 0);
        } else {
            for (int j = 0; j < v.GetArraySize(); ++j) {
                if (Contains(names, ElementKey(m_keys[i], j))) v.SetElementWatched(true, j);
            }
        }
    }
}

void VarManager::Serialize(plat::Archive& ar) {
    RemoveChipVariables();
    // Macro members are removed and the chip registers restored on every exit.
    struct Restore {
        VarManager* set;
        ~Restore() {
            set->RemoveLocals();
            set->AddChipVariables(set->m_document);
        }
    } restore{this};

    if (ar.IsStoring()) {
        ar.WriteCount(m_order.size());
        for (size_t i = 0; i < m_order.size(); ++i) {
            ar << m_keys[i];
            ar.WriteObject(m_order[i].get());
        }
        RecordWatchedLocals();
        return;
    }

    // Members replaced by a later one of the same key live until the end of the load, so
    // that a back reference to any object read here is recognised rather than left dangling.
    std::vector<std::unique_ptr<Variable>> replaced;
    std::unordered_set<const Variable*> read;
    const DWORD count = ar.ReadCount();
    // Room made ahead for what a file of that size can hold, within a bound a damaged count
    // cannot raise.
    const size_t expected = std::min<size_t>(count, size_t{1} << 17);
    read.reserve(expected);
    m_map.reserve(m_map.size() + expected);
    for (DWORD n = 0; n < count; ++n) {
        std::wstring key;
        ar >> key;
        Variable* v = ar.ReadObject<Variable>();
        if (!v) continue;
        // A back reference would give one member two owners.
        if (!read.insert(v).second) throw plat::ArchiveException(plat::ArchiveException::badIndex);
        std::unique_ptr<Variable> owned(v);
        auto it = m_map.find(key) == m_map.end() ? m_keys.end() : std::find(m_keys.begin(), m_keys.end(), key);
        if (it != m_keys.end()) {
            size_t i = static_cast<size_t>(it - m_keys.begin());
            replaced.push_back(std::move(m_order[i]));
            m_order[i] = std::move(owned);
            m_map[key] = v;
        } else {
            Insert(key, std::move(owned));
        }
    }
    ApplyWatchedLocals();
}

// --- BVMacroScope ------------------------------------------------------------------------------

BVMacroScope::BVMacroScope(VarManager* set, BVFlowline* macro) : m_set(set), m_macro(macro) {
    if (m_set && m_macro) m_macro->RegisterVariables(*m_set, true);
}

BVMacroScope::~BVMacroScope() {
    if (m_set && m_macro) m_macro->UnregisterVariables(*m_set);
}

// --- Size constants ------------------------------------------------------------------------

std::wstring VarManager::GetSizeText(const std::wstring& name) const {
    Variable* v = FindVariable(name);
    if (!v) return {};
    if (v->GetType() == VAR_STRING) return v->GetSizeName();
    if (v->GetType() == VAR_BYTE) return std::to_wstring(v->GetArraySize());
    return {};
}

std::wstring VarManager::GetSizeDefine(const std::wstring& name) const {
    Variable* v = FindVariable(name);
    return v && v->GetType() == VAR_STRING ? v->GetSizeDefine() : std::wstring();
}
