#pragma once
// The reserved words of the expression language: operator and built-in function names.
#include <string>
#include <vector>

class BVReservedWords {
public:
    BVReservedWords();

    // The shared instance, made on first use.
    static const BVReservedWords& Get();

    // Numeric operators and functions; the positions are part of the interface.
    const std::vector<std::wstring>& NumericWords() const { return m_numeric; }
    // String functions, in their fixed order.
    const std::vector<std::wstring>& StringFunctions() const { return m_string; }

private:
    std::vector<std::wstring> m_numeric;
    std::vector<std::wstring> m_string;
};
