/*
 * Holds one function's name, return type, parameters and code lines, builds its prototype text,
 * and stores it in or loads it from an archive. Name and return type are wide text, while
 * parameters and code lines are Windows-1252 bytes, so the accessors convert on the way in and
 * out. Code is kept as separate lines without line ends; Serialize stores it as one text, joined
 * by GetCode and split again by SetCodeText.
 */
#include "components/host/Function.h"

#include "model/CNames.h"
#include "platform/text/Text.h"

QV_IMPLEMENT_SERIAL(Function, plat::Object, 1)

namespace {

constexpr int kStringType = 2;

std::wstring Wide(const std::string& text) {
    return plat::FromCp1252(text);
}
// A character outside code page 1252 has no byte of its own, so it cannot come back unchanged from
// parameters or code.
std::string Narrow(const std::wstring& text) {
    return plat::ToCp1252(text);
}

}  // namespace

Function::Function(int id) : m_id(id) {}

Function::Function(int id, const std::wstring& name) : m_name(name), m_id(id), m_customised(1) {
    m_code.push_back("return;");
}

Function::Function(int id, const std::string& name) : Function(id, Wide(name)) {}

Function::Function(const std::wstring& name, const std::wstring& returnType) : m_name(name), m_returnType(returnType) {}

Function::Function(const Function& other) : plat::Object(other) {
    CopyFrom(other);
}

// The copy constructor goes through here too, so a new member has to be added to this list or
// copies lose it.
Function& Function::CopyFrom(const Function& other) {
    if (&other == this) return *this;
    m_name = other.m_name;
    m_returnType = other.m_returnType;
    m_paramCount = other.m_paramCount;
    m_paramNames = other.m_paramNames;
    m_paramTypes = other.m_paramTypes;
    m_startLine = other.m_startLine;
    m_endLine = other.m_endLine;
    m_code = other.m_code;
    m_secondText = other.m_secondText;
    m_id = other.m_id;
    m_fromCodeFile = other.m_fromCodeFile;
    m_customised = other.m_customised;
    m_private = other.m_private;
    return *this;
}

void Function::SetName8(const std::string& name) {
    m_name = Wide(name);
}
void Function::SetReturnType8(const std::string& type) {
    m_returnType = Wide(type);
}

// Returns the line's zero-based index. A line should hold no newline, because storing and loading
// the function would split it in two.
int Function::AddCodeLine(const std::string& line) {
    m_code.push_back(line);
    return static_cast<int>(m_code.size()) - 1;
}

std::wstring Function::GetCode() const {
    std::wstring text;
    for (const std::string& line : m_code) {
        text += Wide(line);
        text += L'\n';
    }
    return text;
}

void Function::SetCodeText(const std::wstring& text) {
    const std::string bytes = Narrow(text);
    size_t start = 0;
    // "a\nb" and "a\nb\n" both give the lines a and b, so the newline that GetCode puts after the
    // last line adds no empty one. Lines are appended to those already held.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = bytes.size();
        std::string piece = bytes.substr(start, end - start);
        // With CR LF line ends, the CR is still at the end of the piece after the split at the
        // newline.
        if (const size_t cr = piece.rfind('\r'); cr != std::string::npos) piece.erase(cr);
        m_code.push_back(std::move(piece));
        if (last) break;
        start = end + 1;
    }
}

// An index out of range, a negative one included, gives the last entry, and an empty list gives an
// empty text, so callers may ask for more entries than a list has.
std::string Function::Pick(const std::vector<std::string>& list, int i) {
    if (list.empty()) return std::string();
    if (i < 0 || static_cast<size_t>(i) >= list.size()) return list.back();
    return list[static_cast<size_t>(i)];
}

std::wstring Function::GetParameterName(int i) const {
    return Wide(Pick(m_paramNames, i));
}
std::wstring Function::GetParameterType(int i) const {
    return Wide(Pick(m_paramTypes, i));
}
void Function::AddParameterName(const std::wstring& name) {
    m_paramNames.push_back(Narrow(name));
}
void Function::AddParameterType(const std::wstring& type) {
    m_paramTypes.push_back(Narrow(type));
}

void Function::ClearParameters() {
    m_paramNames.clear();
    m_paramTypes.clear();
}

// Sets m_paramCount from the name list; AddParameterName and AddParameterType alone leave it as it
// is.
void Function::AddParameter(const std::wstring& name, const std::wstring& type) {
    AddParameterName(name);
    AddParameterType(type);
    m_paramCount = static_cast<int>(m_paramNames.size());
}

bool Function::GetFlag(int i) const {
    switch (i) {
        case 0:
            return IsFromCodeFile();
        case 1:
            return IsCustomised();
        case 2:
            return IsPrivate();
        default:
            return false;
    }
}

void Function::SetFlag(int i, bool on) {
    switch (i) {
        case 0:
            m_fromCodeFile = on;
            break;
        case 1:
            m_customised = on;
            break;
        case 2:
            m_private = on;
            break;
        default:
            break;
    }
}

std::wstring Function::BuildPrototype() const {
    // A string result is passed through leading parameters instead of being returned: a function F
    // without parameters gives "void F (char* QVR_RETVAL, char QVR_RETVAL_SIZE)".
    const bool returnsString = ParseVarTypeName(m_returnType) == kStringType;
    std::wstring text = (returnsString ? std::wstring(L"void") : m_returnType) + L" " + m_name + L" (";
    if (returnsString) {
        text += L"char* QVR_RETVAL, char QVR_RETVAL_SIZE";
        if (!m_paramNames.empty()) text += L", ";
    }
    const int count = static_cast<int>(m_paramNames.size());
    for (int i = 0; i < count; ++i) {
        const std::wstring type = GetParameterType(i);
        std::wstring name = GetParameterName(i);
        if (ParseVarTypeName(type) == kStringType) {
            // The array size is cut off because the name is used twice: "s[20]" gives "s, char
            // MSZ_s" after its type. A name that begins with the bracket is left whole.
            if (const size_t bracket = name.find(L'['); bracket != std::wstring::npos && bracket > 0)
                name.erase(bracket);
            text += type + L" " + name + L", char MSZ_" + name;
        } else {
            text += type + L" " + name;
        }
        if (i + 1 < count) text += L", ";
    }
    return text + L")";
}

void Function::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        // The loading half must read the same fields in the same order; the casts fix the stored
        // integers at LONG, which the locals there match.
        ar << m_name << m_returnType << static_cast<LONG>(m_paramCount);
        for (int i = 0; i < m_paramCount; ++i) ar << GetParameterName(i) << GetParameterType(i);
        ar << GetCode() << static_cast<LONG>(m_id) << m_secondText << m_fromCodeFile << m_customised << m_private
           << static_cast<LONG>(m_startLine) << static_cast<LONG>(m_endLine);
        return;
    }
    LONG count = 0, id = 0, start = 0, end = 0;
    ar >> m_name >> m_returnType >> count;
    // Every pair takes at least two bytes: a count beyond the file is a damaged file. A
    // negative count was written with no pairs.
    if (count > 0 && static_cast<std::uint64_t>(count) * 2 > ar.GetRemaining())
        throw plat::ArchiveException(plat::ArchiveException::endOfFile);
    m_paramCount = count;
    // Parameters and code are appended while loading, so the object should hold none beforehand.
    for (LONG i = 0; i < count; ++i) {
        std::wstring name, type;
        ar >> name >> type;
        AddParameterName(name);
        AddParameterType(type);
    }
    std::wstring code;
    ar >> code;
    SetCodeText(code);
    BYTE fromFile = 0, customised = 0, priv = 0;
    ar >> id >> m_secondText >> fromFile >> customised >> priv >> start >> end;
    m_id = id;
    m_fromCodeFile = fromFile != 0;
    m_customised = customised != 0;
    m_private = priv != 0;
    m_startLine = start;
    m_endLine = end;
}
