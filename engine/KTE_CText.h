#pragma once
// The C text of a compiler operand or of an operation.
#include <cstdint>
#include <string>

struct KTE_CText {
    KTE_CText() = default;
    // A record made from a plain text: no pass-through text, no head, no rule.
    explicit KTE_CText(std::wstring plain) : text(std::move(plain)) {}

    std::wstring text;
    std::wstring passThrough;  // the text prepared for re-expansion ("%" doubled)
    std::wstring head;         // name of the producing rule
    std::int32_t ruleIndex = -1;
    std::int32_t group = -1;
    // Set by the rule expansion when the text holds no "%": its pass-through text is the text
    // itself and is not kept (passThrough stays empty), and an enclosing operation may take
    // the text over instead of copying it.
    bool plain = false;

    // The text prepared for re-expansion, as kept or as the text itself.
    const std::wstring& PassThrough() const { return plain || passThrough.empty() ? text : passThrough; }
};
