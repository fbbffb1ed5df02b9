#pragma once
// The reserved words of the expression language: operator and built-in function names. One
// table serves the explorer's function lists, the expression editors and the name checks.
#include <string>
#include <vector>

class BVReservedWords {
public:
    BVReservedWords();

    // The shared instance, made on first use.
    static const BVReservedWords& Get();
    static const BVReservedWords& GetInstance() { return Get(); }

    // Numeric operators and functions; the positions are part of the interface.
    const std::vector<std::wstring>& NumericWords() const { return m_numeric; }
    // String functions, in their fixed order.
    const std::vector<std::wstring>& StringFunctions() const { return m_string; }
    // Entries by index; callers pass only indexes below the list's size.
    std::wstring GetNumericName(int index) const { return m_numeric.at(static_cast<size_t>(index)); }
    std::wstring GetStringName(int index) const { return m_string.at(static_cast<size_t>(index)); }
    // True when the name in capitals is a numeric word (the string functions end in "$", which
    // no variable name can).
    bool IsReserved(const std::wstring& name) const;
    // The numeric words with the separator between them, for messages.
    std::wstring Join(const std::wstring& separator) const;

private:
    std::vector<std::wstring> m_numeric;
    std::vector<std::wstring> m_string;
};
