#include "engine/KTE_VarTable.h"

#include "model/PortVariable.h"
#include "platform/text/Text.h"

KTE_VarTable::KTE_VarTable() {
    m_vars.reserve(64);
}

KTE_VarTable::KTE_VarTable(const KTE_VarTable& other) : KTE_VarTable() {
    *this = other;
}

KTE_VarTable& KTE_VarTable::operator=(const KTE_VarTable& other) {
    if (this == &other) return *this;
    std::vector<std::unique_ptr<KTE_Var>> copies;
    copies.reserve(other.m_vars.size() > 64 ? other.m_vars.size() : 64);
    for (const auto& v : other.m_vars) {
        copies.push_back(v ? v->Clone() : nullptr);
        if (copies.back()) copies.back()->m_inTable = true;
    }
    m_vars = std::move(copies);
    m_indexed = false;
    return *this;
}

namespace {

// Tables smaller than this are searched in order.
constexpr std::size_t kIndexFrom = 16;

std::wstring Folded(const std::wstring& name) {
    std::wstring key(name);
    for (wchar_t& c : key) c = plat::ToLowerChar(c);
    return key;
}

}  // namespace

void KTE_VarTable::BuildIndex() const {
    m_index.clear();
    m_index.reserve(m_vars.size());
    for (std::size_t i = 0; i < m_vars.size(); ++i)
        if (m_vars[i]) m_index.emplace(Folded(m_vars[i]->GetName()), static_cast<std::int32_t>(i));
    m_indexNames = KTE_Var::GetNameChanges();
    m_indexed = true;
}

std::int32_t KTE_VarTable::IndexOf(const std::wstring& name) const {
    if (m_vars.size() >= kIndexFrom) {
        if (!m_indexed || m_indexNames != KTE_Var::GetNameChanges()) BuildIndex();
        auto it = m_index.find(Folded(name));
        return it == m_index.end() ? -1 : it->second;
    }
    for (std::size_t i = 0; i < m_vars.size(); ++i)
        if (m_vars[i] && plat::EqualsNoCase(m_vars[i]->GetName(), name)) return static_cast<std::int32_t>(i);
    return -1;
}

KTE_Var* KTE_VarTable::Find(const std::wstring& name) const {
    std::int32_t i = IndexOf(name);
    return i < 0 ? nullptr : m_vars[static_cast<std::size_t>(i)].get();
}

KTE_Var* KTE_VarTable::At(std::uint32_t position) const {
    return position < m_vars.size() ? m_vars[position].get() : nullptr;
}

std::uint32_t KTE_VarTable::Append(std::unique_ptr<KTE_Var> var) {
    if (var) var->m_inTable = true;
    if (m_indexed && var) m_index.emplace(Folded(var->GetName()), static_cast<std::int32_t>(m_vars.size()));
    m_vars.push_back(std::move(var));
    return static_cast<std::uint32_t>(m_vars.size() - 1);
}

KTE_Var* KTE_VarTable::AddPortVariable(std::uint32_t tableBits, const std::wstring& name, int type) {
    std::unique_ptr<KTE_Var> var = CreatePortVariable(tableBits, name, type);
    if (!var) return nullptr;
    var->SetId(static_cast<std::int32_t>(tableBits | GetSize()));
    KTE_Var* added = var.get();
    Append(std::move(var));
    return added;
}

KTE_MacroTable::KTE_MacroTable() {
    m_entries.reserve(64);
}

std::int32_t KTE_MacroTable::IndexOf(const std::wstring& name) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (plat::EqualsNoCase(m_entries[i]->name, name)) return static_cast<std::int32_t>(i);
    return -1;
}

KTE_MacroEntry* KTE_MacroTable::Find(const std::wstring& name) const {
    std::int32_t i = IndexOf(name);
    return i < 0 ? nullptr : m_entries[static_cast<std::size_t>(i)].get();
}

KTE_MacroEntry* KTE_MacroTable::At(std::int32_t position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= m_entries.size()) return nullptr;
    return m_entries[static_cast<std::size_t>(position)].get();
}

std::uint32_t KTE_MacroTable::Append(const KTE_MacroEntry& entry) {
    m_entries.push_back(std::make_unique<KTE_MacroEntry>(entry));
    return static_cast<std::uint32_t>(m_entries.size() - 1);
}
