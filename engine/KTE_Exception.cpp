#include "engine/KTE_Exception.h"

#include <utility>

#include "platform/text/Text.h"
#include "support/LanguageText.h"

KTE_Exception::KTE_Exception(std::int32_t category, std::int32_t textNumber, std::int32_t number, std::wstring text)
    : m_category(category), m_textNumber(textNumber), m_number(number), m_text(std::move(text)) {}

const char* KTE_Exception::what() const noexcept {
    try {
        m_what = "engine error " + std::to_string(m_category) + "/" + std::to_string(m_textNumber);
        if (m_number != 0) m_what += " at " + std::to_string(m_number);
        if (!m_text.empty()) m_what += " : " + plat::ToUtf8(m_text);
        return m_what.c_str();
    } catch (...) {
        return "engine error";
    }
}

void KTE_RaiseError(std::int32_t category, std::int32_t textNumber) {
    throw KTE_Exception(category, textNumber);
}

void KTE_RaiseErrorAt(std::int32_t category, std::int32_t textNumber, std::int32_t number) {
    throw KTE_Exception(category, textNumber, number);
}

void KTE_RaiseErrorText(std::int32_t category, std::int32_t textNumber, const std::wstring& argument) {
    throw KTE_Exception(category, textNumber, 0, argument);
}

void KTE_RaiseErrorText(std::int32_t category, std::int32_t textNumber, std::uint32_t argumentTextNumber) {
    std::wstring text;
    if (argumentTextNumber < 0x10000)
        text = KTE_LoadText(argumentTextNumber);
    else
        text = std::to_wstring(argumentTextNumber);
    throw KTE_Exception(category, textNumber, 0, std::move(text));
}

void KTE_SetTextLoader(KTE_TextLoader loader) {
    SetNumberedTextLoader(loader);
}

std::wstring KTE_LoadText(std::uint32_t textNumber) {
    return LoadNumberedText(textNumber);
}
