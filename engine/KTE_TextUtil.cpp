#include "engine/KTE_TextUtil.h"

#include "engine/KTE_Exception.h"
#include "platform/text/Text.h"
#include "support/TextUtilities.h"

// White space, letters and digits are the ASCII ones, the same characters the scanner takes,
// so a name measured here is a name the parser accepts.

std::wstring KTE_TrimExpression(std::wstring_view text, bool commentIsEmpty) {
    std::wstring trimmed = plat::Trim(text);
    if (commentIsEmpty && trimmed.rfind(L"//", 0) == 0) trimmed.clear();
    return trimmed;
}

std::int32_t KTE_ScanName(std::wstring_view text, bool plainOnly) {
    enum State { Start, Port, Name, Member, MemberName, PortName, Pin, PinDigits };
    auto at = [&](size_t i) -> wchar_t { return i < text.size() ? text[i] : L'\0'; };
    auto isNameStart = [](wchar_t c) { return plat::IsAlpha(c) || c == L'_'; };
    auto isNameChar = [](wchar_t c) { return plat::IsAlnum(c) || c == L'_'; };

    State state = Start;
    size_t length = 0;  // length of the longest complete form so far
    for (size_t i = 0;; ++i) {
        const wchar_t c = at(i);
        switch (state) {
            case Start:
                if (c == L'$' && !plainOnly)
                    state = Port;
                else if (isNameStart(c))
                    state = Name;
                else
                    return 0;
                break;
            case Port:
                if (!isNameStart(c)) return 0;
                state = PortName;
                break;
            case Name:
                if (isNameChar(c)) break;
                if (c == L'.' && !plainOnly) {
                    length = i;
                    state = Member;
                    break;
                }
                return static_cast<std::int32_t>(i);
            case Member:
                if (!isNameStart(c)) return static_cast<std::int32_t>(length);
                state = MemberName;
                break;
            case MemberName:
            case PinDigits:
                if (state == MemberName ? isNameChar(c) : plat::IsDigit(c)) break;
                return static_cast<std::int32_t>(i);
            case PortName:
                if (isNameChar(c)) break;
                if (c == L'.' && !plainOnly) {
                    length = i;
                    state = Pin;
                    break;
                }
                return static_cast<std::int32_t>(i);
            case Pin:
                if (!plat::IsDigit(c)) return static_cast<std::int32_t>(length);
                state = PinDigits;
                break;
        }
    }
}

bool ListContains(std::wstring_view item, std::uint32_t listTextNumber) {
    return ListContains(item, KTE_LoadText(listTextNumber));
}
