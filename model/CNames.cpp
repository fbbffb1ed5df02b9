#include "model/CNames.h"

#include <array>

#include "model/Variable.h"
#include "platform/text/Text.h"

namespace {

// Both parts of a reference in upper case, the size suffix dropped.
void SplitUpper(const std::wstring& text, std::wstring& macro, std::wstring& name) {
    std::wstring size;
    SplitVarName(text, macro, name, size);
    macro = plat::MakeUpper(macro);
    name = plat::MakeUpper(name);
}

}  // namespace

std::wstring GetCVariableName(const std::wstring& name, bool read, std::uint32_t bits, std::uint32_t mask) {
    if (IsChipVariableName(name)) {
        std::wstring reg;
        int shift = 0;
        DWORD regMask = 0;
        const wchar_t letter = ParseChipVariableName(plat::MakeUpper(name), reg, shift, regMask);
        // A byte register ($PORTB1) keeps its mask at the byte's position: the width and
        // the pin mask count from the byte's first bit.
        std::uint64_t limit = bits < 32 ? (std::uint64_t{1} << bits) - 1 : 0xFFFFFFFFu;
        std::uint64_t m = regMask & (limit << shift) & (std::uint64_t{mask} << shift);
        std::wstring text = plat::Format(L"%c, 0x%x", letter, static_cast<unsigned>(m & 0xFFFFFFFFu));
        return read ? L"QVP_GET(" + text + L")" : text;
    }
    std::wstring macro, bare;
    SplitUpper(name, macro, bare);
    if (!macro.empty()) return bare == L"RETURN" ? L"QVR_RETVAL" : L"QVL_" + macro + L"_" + bare;
    return L"QVV_" + bare;
}

std::wstring CSymbolToVariableName(const std::wstring& symbol) {
    if (plat::EqualsNoCase(symbol, L"QVR_RETVAL")) return L"Return";
    if (symbol.size() > 4 && symbol.compare(0, 4, L"QVL_") == 0) return L"." + symbol.substr(4);
    if (symbol.size() > 4 && symbol.compare(0, 4, L"QVV_") == 0) return symbol.substr(4);
    return symbol;
}

std::wstring GetCTypeNameFromCode(std::uint32_t code, int size, bool pointer) {
    std::wstring name;
    const std::wstring width = std::to_wstring(code & 0xFF);
    if (code == 0)
        name = L"void";
    else if (code == 0x401)
        name = L"KT_BOOL";
    else {
        switch (code & 0xFF00) {
            case 0x100:
            case 0x800:
                name = L"KT_SINT" + width;
                break;
            case 0x200:
                name = L"KT_CHAR";
                break;
            case 0x400:
                name = L"KT_UINT" + width;
                break;
            case 0x1000:
                name = L"KT_FLOAT";
                break;
            default:
                break;
        }
    }
    if (size == -1 || (size != 0 && pointer)) name += L"*";
    return name;
}

std::wstring GetCTypeName(int type, bool pointer) {
    int size = 0;
    const std::uint32_t code = VarTypeToCType(type, size);
    return GetCTypeNameFromCode(code, size, pointer);
}

int ParseVarTypeName(const std::wstring& text) {
    struct Names {
        const wchar_t* list;
        int type;
    };
    static constexpr std::array<Names, 9> kLists{{
        {L"|CHAR|KT_CHAR|", VAR_BYTE},
        {L"|BYTE|KT_UINT8|", VAR_BYTE},
        {L"|BOOL|KT_BOOL|", VAR_BOOL},
        {L"|SHORT|INT|KT_SINT8|KT_SINT16|KT_SINT|", VAR_INT},
        {L"|LONG|KT_SINT32|", VAR_LONG},
        {L"|USHORT|KT_UINT16|KT_UINT|", VAR_UINT16},
        {L"|ULONG|KT_UINT32|", VAR_UINT32},
        {L"|FLOAT|KT_FLOAT|", VAR_FLOAT},
        {L"|CHAR*|STRING|KT_UINT8*|KT_STRING|", VAR_STRING},
    }};
    std::wstring key = L"|";
    for (wchar_t c : plat::MakeUpper(text)) {
        if (c != L' ' && c != L'\t') key += c;
    }
    key += L"|";
    for (const Names& n : kLists) {
        if (std::wstring_view(n.list).find(key) != std::wstring_view::npos) return n.type;
    }
    return VAR_NONE;
}

std::wstring GetCStringSizeName(const std::wstring& name) {
    if (IsChipVariableName(name)) return L"8";
    std::wstring macro, bare;
    SplitUpper(name, macro, bare);
    if (!macro.empty()) return L"QV_" + macro + L"_SZ_" + bare;
    return L"QVSZ_" + bare;
}

std::wstring MakeSizeDefineName(const std::wstring& qualifiedName) {
    if (qualifiedName.find(L'.', 1) == std::wstring::npos) return plat::MakeUpper(L"QVSZ_" + qualifiedName);
    std::wstring text = qualifiedName;
    plat::Replace(text, L".", L"_SZ_");
    return plat::MakeUpper(L"QV_" + text);
}

bool IsProgramName(std::wstring_view name, size_t maxLength) {
    if (name.empty() || name.size() > maxLength) return false;
    if (!plat::IsAlpha(name[0]) && name[0] != L'_') return false;
    for (const wchar_t c : name)
        if (!plat::IsAlnum(c) && c != L'_') return false;
    return true;
}

std::wstring PrintableName(std::wstring_view name, size_t shown) {
    std::wstring out;
    for (size_t i = 0; i < name.size() && i < shown; ++i) {
        const wchar_t c = name[i];
        if (c >= 0x20 && c < 0x7F)
            out += c;
        else
            out += plat::Format(L"\\u%04X", static_cast<unsigned>(c));
    }
    if (name.size() > shown) out += L"...";
    return out;
}
