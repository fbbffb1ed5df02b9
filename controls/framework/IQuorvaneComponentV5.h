#pragma once
// The component interface of a control, as far as declaring its macros and resolving
// their names reads it.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class IQuorvaneComponentV5 {
public:
    virtual ~IQuorvaneComponentV5() = default;
    // One text per macro: display name, name and return type separated by "|".
    virtual std::vector<std::wstring> MacroNames() = 0;
    // One text per parameter of a macro: display name, name and type separated by "|".
    virtual std::vector<std::wstring> MacroParameters(int macro) = 0;
    // The macro is hidden from the user (not callable from expressions).
    virtual bool MacroIsPrivate(int macro) = 0;
    // The control's class identifier in its braced text form.
    virtual std::wstring GetClassId() = 0;
};

// A failed call of the component interface, with its result code.
class ComponentInterfaceError : public std::exception {
public:
    static constexpr std::int32_t kPointer = static_cast<std::int32_t>(0x80004003u);  // E_POINTER

    explicit ComponentInterfaceError(std::int32_t result) : m_result(result) {}
    std::int32_t GetResult() const { return m_result; }
    const char* what() const noexcept override { return "component interface call failed"; }

private:
    std::int32_t m_result;
};
