#pragma once
// The expression engine's one exception type and the functions that raise it.
#include <cstdint>
#include <exception>
#include <string>

class KTE_Exception : public std::exception {
public:
    KTE_Exception() = default;
    KTE_Exception(std::int32_t category, std::int32_t textNumber, std::int32_t number = 0, std::wstring text = {});

    std::int32_t GetCategory() const { return m_category; }
    std::int32_t GetTextNumber() const { return m_textNumber; }
    // The parser puts the error position here.
    std::int32_t GetNumber() const { return m_number; }
    const std::wstring& GetText() const { return m_text; }

    const char* what() const noexcept override;

    // Fields in their documented order; public so that catchers can adjust them.
    std::int32_t m_category = 0;
    std::int32_t m_textNumber = 0;
    std::int32_t m_number = 0;
    std::wstring m_text;

private:
    mutable std::string m_what;
};

[[noreturn]] void KTE_RaiseError(std::int32_t category, std::int32_t textNumber);
[[noreturn]] void KTE_RaiseErrorAt(std::int32_t category, std::int32_t textNumber, std::int32_t number);
[[noreturn]] void KTE_RaiseErrorText(std::int32_t category, std::int32_t textNumber, const std::wstring& argument);
// The argument is the number (below 0x10000) of a language text, loaded as the text argument.
[[noreturn]] void KTE_RaiseErrorText(std::int32_t category, std::int32_t textNumber, std::uint32_t argumentTextNumber);

// Loads a numbered text of the language library. The support library installs the real
// loader at start-up; until then a number yields an empty text.
using KTE_TextLoader = std::wstring (*)(std::uint32_t textNumber);
void KTE_SetTextLoader(KTE_TextLoader loader);
std::wstring KTE_LoadText(std::uint32_t textNumber);
