#pragma once
// The engine's symbol tables: owned variables by position, and declared macros with
// their parameter and local variables.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/KTE_Var.h"

class BVFlowline;

// Table bits of variable ids; the low 28 bits are the position in the table.
constexpr std::uint32_t KTE_TABLE_GLOBALS = 0x10000000;
constexpr std::uint32_t KTE_TABLE_LOCALS = 0x20000000;
constexpr std::uint32_t KTE_TABLE_PARAMS = 0x40000000;
constexpr std::uint32_t KTE_TABLE_MASK = 0xF0000000;
constexpr std::uint32_t KTE_TABLE_INDEX_MASK = 0x0FFFFFFF;

class KTE_VarTable {
public:
    KTE_VarTable();
    // Copies clone every variable.
    KTE_VarTable(const KTE_VarTable& other);
    KTE_VarTable& operator=(const KTE_VarTable& other);
    KTE_VarTable(KTE_VarTable&&) noexcept = default;
    KTE_VarTable& operator=(KTE_VarTable&&) noexcept = default;

    // First variable whose name equals name without regard to case; -1 when none.
    std::int32_t IndexOf(const std::wstring& name) const;
    KTE_Var* Find(const std::wstring& name) const;
    // The variable at a position; null outside the table.
    KTE_Var* At(std::uint32_t position) const;
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_vars.size()); }
    // Appends an owned variable as it is and returns its position.
    std::uint32_t Append(std::unique_ptr<KTE_Var> var);
    // Creates the engine variable of a program variable ("macro.name[size]", "$PORTB"),
    // gives it the id tableBits | its position and appends it; null when none was made.
    KTE_Var* AddPortVariable(std::uint32_t tableBits, const std::wstring& name, int type);
    void Clear() {
        m_vars.clear();
        m_indexed = false;
    }

private:
    void BuildIndex() const;

    std::vector<std::unique_ptr<KTE_Var>> m_vars;
    // Positions by folded name (first of each), for look-ups in larger tables; rebuilt when
    // any variable's name has changed since it was built.
    mutable std::unordered_map<std::wstring, std::int32_t> m_index;
    mutable std::uint64_t m_indexNames = 0;
    mutable bool m_indexed = false;
};

struct KTE_MacroEntry {
    std::wstring name;  // macro name, or a component macro's qualified name
    std::uint32_t kind = 0;
    BVFlowline* macro = nullptr;  // not owned; null for component macros
    KTE_VarTable parameters;
    KTE_VarTable locals;  // the return value last when there is one
};

class KTE_MacroTable {
public:
    KTE_MacroTable();

    std::int32_t IndexOf(const std::wstring& name) const;
    KTE_MacroEntry* Find(const std::wstring& name) const;
    // The entry at a position; null outside the table.
    KTE_MacroEntry* At(std::int32_t position) const;
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_entries.size()); }
    // Appends a deep copy of the entry and returns its position.
    std::uint32_t Append(const KTE_MacroEntry& entry);
    void Clear() { m_entries.clear(); }

private:
    std::vector<std::unique_ptr<KTE_MacroEntry>> m_entries;
};
