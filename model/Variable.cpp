#include "model/Variable.h"

#include <algorithm>

#include "engine/KTE_Var.h"
#include "model/CNames.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"

QV_IMPLEMENT_SERIAL(Variable, plat::Object, 1)

std::uint32_t VarTypeToCType(int type, int& defaultSize) {
    defaultSize = 0;
    switch (type) {
        case VAR_BYTE:
            return KTE_TYPE_U8;
        case VAR_INT:
            return KTE_TYPE_S16;
        case VAR_STRING:
            defaultSize = kDefaultStringSize;
            return KTE_TYPE_CHAR;
        case VAR_FLOAT:
            return KTE_TYPE_FLOAT;
        case VAR_LONG:
            return KTE_TYPE_S32;
        case VAR_BOOL:
            return KTE_TYPE_BOOL;
        case VAR_UINT16:
            return KTE_TYPE_U16;
        case VAR_UINT32:
            return KTE_TYPE_U32;
        default:
            return KTE_TYPE_NONE;
    }
}

// --- Names and their parts ---------------------------------------------------------

void SplitVarName(const std::wstring& text, std::wstring& macro, std::wstring& name, std::wstring& sizeText) {
    std::wstring rest = text;
    macro.clear();
    size_t dot = text.find(L'.');
    if (dot != std::wstring::npos) {
        macro = text.substr(0, dot);
        rest = text.substr(dot + 1);
    }
    sizeText.clear();
    size_t open = rest.find(L'[');
    if (open == std::wstring::npos) {
        name = rest;
        return;
    }
    name = rest.substr(0, open);
    size_t close = rest.find(L']', open + 1);
    sizeText = rest.substr(open + 1, close == std::wstring::npos ? std::wstring::npos : close - open - 1);
}

std::wstring QualifyVarName(const std::wstring& name, const std::wstring& macro, bool omitMacro) {
    if (macro.empty()) return name;
    return (omitMacro ? std::wstring() : macro) + L"." + name;
}

std::wstring QualifyReturnName(const std::wstring& macro, bool omitMacro) {
    return QualifyVarName(L"Return", macro, omitMacro);
}

std::wstring MakeVarKey(const std::wstring& name, const std::wstring& macro) {
    return plat::MakeUpper(QualifyVarName(name, macro, false));
}

bool HasScopeDot(const std::wstring& text) {
    return text.find(L'.') != std::wstring::npos;
}

bool IsChipVariableName(const std::wstring& text) {
    return !text.empty() && text[0] == L'$';
}

bool HasArrayIndex(const std::wstring& text) {
    return text.find(L'[') != std::wstring::npos;
}

std::wstring StripArrayIndex(const std::wstring& text) {
    size_t open = text.find(L'[');
    if (open == std::wstring::npos || open == 0) return text;
    return text.substr(0, open);
}

std::wstring GetArrayIndexText(const std::wstring& text) {
    size_t open = text.find(L'[');
    if (open == std::wstring::npos || text.empty() || text.back() != L']' || text.size() - 1 <= open)
        return std::wstring();
    return text.substr(open + 1, text.size() - open - 2);
}

int ParseArraySize(const std::wstring& text) {
    std::wstring inner = GetArrayIndexText(text);
    if (inner.empty() || !std::all_of(inner.begin(), inner.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return 0;
    return plat::ToInt(inner);
}

wchar_t ParseChipVariableName(const std::wstring& name, std::wstring& reg, int& shift, DWORD& mask) {
    reg.clear();
    shift = 0;
    mask = 0;
    if (!IsChipVariableName(name)) return 0;
    reg = name.substr(1);
    if (!reg.empty() && reg.back() >= L'0' && reg.back() <= L'9') {
        int d = reg.back() - L'0';
        reg.pop_back();
        shift = 8 * d;
        // Bytes beyond the 32-bit register have no bits.
        mask = static_cast<DWORD>(std::uint64_t{255} << shift);
    } else {
        mask = 0xFFFFFFFFu;
    }
    return reg.empty() ? 0 : reg.back();
}

bool ParseArraySizeText(std::wstring_view text, std::uint32_t& size) {
    size = 0;
    std::uint32_t base = 10;
    size_t start = 0;
    if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        start = 2;
    } else if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'b' || text[1] == L'B')) {
        base = 2;
        start = 2;
    } else if (!text.empty() && text[0] == L'0') {
        base = 8;
        start = 1;
    }
    std::uint32_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const int digit = plat::HexDigitValue(text[i]);
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) return false;
        value = value * base + static_cast<std::uint32_t>(digit);
        if (value > kMaxArraySize) return false;
    }
    size = value;
    return true;
}

// --- Variable ----------------------------------------------------------------------

Variable::Variable() = default;

Variable::Variable(const std::wstring& name, const std::wstring& macro, int type)
    : m_name(name), m_macro(macro), m_type(type) {
    DeriveNames();
}

Variable::Variable(const std::wstring& name, const std::wstring& macro, int size, int type)
    : m_name(name),
      m_macro(macro),
      m_arraySize(size),
      m_type(type),
      m_watch(static_cast<size_t>(std::max(size, 1)), BYTE{0}) {
    DeriveNames();
}

Variable::Variable(const Variable& other, const std::wstring& macro) {
    CopyFrom(other);
    m_macro = macro;
    DeriveNames();
}

void Variable::DeriveNames() {
    m_qualifiedName = QualifyVarName(m_name, m_macro, false);
    m_key = plat::MakeUpper(m_qualifiedName);
}

void Variable::SetName(const std::wstring& text) {
    std::wstring macro, name, sizeText;
    SplitVarName(text, macro, name, sizeText);
    if (!macro.empty()) {
        if (name.empty()) macro.clear();
        m_macro = macro;
    }
    m_name = name;
    DeriveNames();
    // A size the variable cannot have is a bad size text, which gives a scalar.
    std::uint32_t size = 0;
    ParseArraySizeText(sizeText, size);
    const int newSize = static_cast<int>(size);
    if (newSize != m_arraySize) SetArraySize(newSize);
}

std::wstring Variable::GetName(bool withIndex) const {
    if (withIndex && m_arraySize > 0) return plat::Format(L"%s[%d]", m_name, m_arraySize);
    return m_name;
}

std::wstring Variable::GetQualifiedName(bool withIndex) const {
    if (withIndex && m_arraySize > 0) return plat::Format(L"%s[%d]", m_qualifiedName, m_arraySize);
    return m_qualifiedName;
}

void Variable::SetDescription(const std::wstring& text) {
    std::wstring d = text;
    while (!d.empty() && d.back() == L'\\') d.pop_back();
    plat::Replace(d, L"/*", L"/+");
    plat::Replace(d, L"*/", L"+/");
    m_description = std::move(d);
}

wchar_t Variable::ParseChipName(std::wstring& reg, int& shift, DWORD& mask) const {
    return ParseChipVariableName(GetQualifiedName(true), reg, shift, mask);
}

// --- Watch marks -------------------------------------------------------------------

void Variable::SetArraySize(int size) {
    std::vector<BYTE> marks(static_cast<size_t>(std::max(size, 1)), BYTE{0});
    // A scalar has no elements, so its mark never carries over.
    int keep = std::min(std::max(m_arraySize, 0), std::max(size, 0));
    for (int i = 0; i < keep; ++i) marks[i] = m_watch[i];
    m_watch = std::move(marks);
    m_arraySize = size;
}

bool Variable::IsWatched() const {
    if (IsArray() && !IsStringType()) return false;
    return m_watch[0] != 0;
}

bool Variable::IsElementWatched(int i) const {
    if (!IsArray() || IsStringType()) return m_watch[0] != 0;
    return i >= 0 && i < m_arraySize && m_watch[i] != 0;
}

void Variable::SetElementWatched(bool value, int i) {
    if (i == 0 || (IsArray() && i > 0 && i < m_arraySize)) m_watch[i] = value ? 1 : 0;
}

void Variable::SetWatched(bool value) {
    int n = std::max(m_arraySize, 1);
    for (int i = 0; i < n; ++i) SetElementWatched(value, i);
}

// --- Values --------------------------------------------------------------------------

std::wstring Variable::GetValueText(bool formatted) const {
    return formatted ? m_value.Format(m_type, IsArray()) : m_valueText;
}

void Variable::SetInitialValue(const VarValue& value, const std::wstring& text) {
    m_value = value;
    m_valueText = text;
    m_initialised = true;
}

void Variable::SetConstantValue(const VarValue& value, const std::wstring& text) {
    SetInitialValue(value, text);
    m_constant = true;
}

void Variable::ClearValue() {
    m_constant = false;
    m_initialised = false;
    m_value = VarValue();
    m_valueText.clear();
}

void Variable::CopyFrom(const Variable& other) {
    if (this == &other) return;
    m_name = other.m_name;
    m_macro = other.m_macro;
    m_arraySize = other.m_arraySize;
    m_type = other.m_type;
    m_constant = other.m_constant;
    m_initialised = other.m_initialised;
    m_usesValueText = other.m_usesValueText;
    m_value = other.m_value;
    m_valueText = other.m_valueText;
    m_qualifiedName = other.m_qualifiedName;
    m_key = other.m_key;
    m_description = other.m_description;
    m_reserved = other.m_reserved;
    m_watch = other.m_watch;
    m_refCount = 1;
}

// --- Persistence ---------------------------------------------------------------------

void Variable::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        // A global name holding a dot is written behind an empty macro part, so that
        // reading it back does not take the text before the dot for a macro.
        if (m_macro.empty() && HasScopeDot(m_name))
            ar << (L"." + m_qualifiedName);
        else
            ar << m_qualifiedName;
        ar << static_cast<LONG>(m_arraySize);
        ar << static_cast<LONG>(m_type);
        ar << static_cast<LONG>(m_reserved);
        for (BYTE mark : m_watch) ar << static_cast<BYTE>(mark ? 1 : 0);
        ar << m_description;
        ar << m_constant;
        ar << m_initialised;
        ar << m_usesValueText;
        ar << m_value.Format(m_type, IsArray());
        ar << m_valueText;
        return;
    }

    const int version = plat::DocumentVersion();
    m_type = 0;
    std::wstring name;
    ar >> name;
    {
        // Older files give the size in the name: one the variable cannot have is a damaged
        // record, refused before anything is allocated for it.
        std::wstring macro, bare, sizeText;
        SplitVarName(name, macro, bare, sizeText);
        std::uint32_t size = 0;
        if (!ParseArraySizeText(sizeText, size)) throw plat::ArchiveException(plat::ArchiveException::genericException);
    }
    SetName(name);
    if (version >= 11) {
        LONG size = 0;
        ar >> size;
        // A size beyond the 16 bits an array has is a damaged record; the marks that follow in
        // newer files must be there before they are allocated.
        if (size > static_cast<LONG>(kMaxArraySize))
            throw plat::ArchiveException(plat::ArchiveException::genericException);
        if (version >= 28 && size > 0) ar.EnsureAvailable(static_cast<std::uint64_t>(size));
        m_arraySize = size;
        m_watch.assign(static_cast<size_t>(std::max<LONG>(size, 1)), BYTE{0});
    }
    if (version >= 14) {
        LONG type = 0;
        ar >> type;
        m_type = type;
    }
    if (version >= 25) {
        LONG reserved = 0;
        ar >> reserved;
        m_reserved = reserved;
    }
    if (version >= 28) {
        for (BYTE& mark : m_watch) {
            BYTE b = 0;
            ar >> b;
            mark = b ? 1 : 0;
        }
    }
    if (version >= 33) {
        ar >> m_description;
        ar >> m_constant;
        ar >> m_initialised;
        if (version >= 36) ar >> m_usesValueText;
        std::wstring formatted;
        ar >> formatted;
        if (m_type == VAR_BYTE && IsArray()) {
            // A byte array's value is written as a string literal: read it back as one.
            UnquoteCLiteral(formatted, m_value.text);
        } else {
            m_value.Parse(m_type, formatted);
        }
        // A C string holds bytes and a code above 255 is stored as its low 8 bits: read it as
        // them, or the next load would give another text and each save other bytes.
        for (wchar_t& c : m_value.text) c = static_cast<wchar_t>(static_cast<std::uint32_t>(c) & 0xFF);
        ar >> m_valueText;
    }
}

// --- C names and declarations ----------------------------------------------------------

std::wstring Variable::GetCTypeName() const {
    return ::GetCTypeName(m_type, false);
}

std::wstring Variable::GetSizeName() const {
    return IsStringType() ? MakeSizeDefineName(m_qualifiedName) : std::wstring();
}

std::wstring Variable::GetSizeDefine() const {
    if (!IsStringType()) return {};
    // A string declared without a size holds the default size, as in simulation.
    const WORD size = GetArraySize() != 0 ? GetArraySize() : static_cast<WORD>(kDefaultStringSize);
    return L"#define " + GetSizeName() + L" " + std::to_wstring(size) + L"\n";
}

namespace {

// " // description", kept on its one line: a description read from a file has not been
// through SetDescription.
std::wstring LineComment(const std::wstring& description) {
    if (description.empty()) return {};
    return L" // " + CommentLineText(description);
}

}  // namespace

std::wstring Variable::GetCDeclaration() const {
    if (IsChipVariable()) return {};
    const std::wstring prefix = IsLocal() ? L"QVL_" : L"QVV_";
    if (m_constant) {
        std::wstring name = prefix + m_qualifiedName;
        plat::Replace(name, L'.', L'_');
        return L"#define " + plat::MakeUpper(name) + L" (" + GetValueText(true) + L")" + LineComment(m_description) +
               L"\n";
    }
    std::wstring declarator = IsStringType()
                                  ? prefix + m_qualifiedName + L"[" + GetCStringSizeName(m_qualifiedName) + L"]"
                                  : prefix + GetQualifiedName(true);
    plat::Replace(declarator, L'.', L'_');
    declarator = plat::MakeUpper(declarator);
    if (m_initialised) declarator += L" = (" + GetValueText(true) + L")";
    declarator += L";" + LineComment(m_description) + L"\n";
    const std::wstring type = GetCTypeName();
    return IsLocal() ? type + L" " + declarator : L"volatile " + type + L" " + declarator;
}
