#include "engine/KTE_ComponentMacros.h"

namespace {

// The last '|' of text[0, end) that is not the text's first character; npos when none.
size_t LastBar(const std::wstring& text, size_t end) {
    if (end == 0) return std::wstring::npos;
    const size_t at = text.rfind(L'|', end - 1);
    return at == 0 ? std::wstring::npos : at;
}

}  // namespace

bool KTE_SplitSignature(const std::wstring& text, const wchar_t* defaultType, KTE_Signature& out) {
    const size_t typeBar = LastBar(text, text.size());
    if (typeBar == std::wstring::npos) {
        out.display = out.name = text;
        out.type = defaultType;
        return true;
    }
    out.type = text.substr(typeBar + 1);
    const size_t nameBar = LastBar(text, typeBar);
    if (nameBar == std::wstring::npos) return false;
    out.name = text.substr(nameBar + 1, typeBar - nameBar - 1);
    out.display = text.substr(0, nameBar);
    return true;
}

KTE_Signature KTE_SplitSignature(const std::wstring& text) {
    KTE_Signature s;
    KTE_SplitSignature(text, L"void", s);
    return s;
}
