/*
 * Turns a control's signature texts into C prototypes and rewrites macro calls in C code to their
 * per-instance names. Signature and parameter parsing share one splitter, whose last results stay
 * in the object between calls. The prototype is then built from the stored name, return type and
 * parallel parameter lists, so parsing has to come first; qualifying works on the code field
 * alone.
 */
#include "components/host/BVDeviceMacro.h"

#include <cwctype>

#include "engine/KTE_ComponentMacros.h"
#include "model/CNames.h"
#include "model/Variable.h"

namespace {

bool IsBlank(wchar_t c) {
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

}  // namespace

std::wstring QualifyNames(std::wstring text, const std::vector<std::wstring>& names, const std::wstring& instance) {
    for (const std::wstring& n : names) {
        // An empty name would be found at every position without moving the search forward, so the
        // loop could run forever.
        if (n.empty()) continue;
        const std::wstring qualified = L"QVD_" + instance + L"_" + n;
        size_t from = 0;
        for (size_t at = text.find(n, from); at != std::wstring::npos; at = text.find(n, from)) {
            const size_t after = at + n.size();
            const bool startOk = at == 0 || IsBlank(text[at - 1]);
            const bool endOk = after == text.size() || IsBlank(text[after]) || text[after] == L'(';
            if (startOk && endOk) {
                text.replace(at, n.size(), qualified);
                // The qualified name ends with n: going on after it finds nothing twice.
                from = at + qualified.size();
            } else {
                from = at + n.size();
            }
        }
    }
    return text;
}

// Display name and name start from the previous split, so a field the splitter leaves alone
// carries over; the results are stored even when it fails.
bool BVDeviceMacro::Split(const std::wstring& text, const wchar_t* defaultType) {
    KTE_Signature parts;
    parts.display = lastDisplayName;
    parts.name = lastName;
    const bool ok = KTE_SplitSignature(text, defaultType, parts);
    lastDisplayName = parts.display;
    lastName = parts.name;
    lastType = parts.type;
    return ok;
}

// Set returnsValue first, as it picks the default type. A failed split still replaces returnType
// but keeps the old names.
bool BVDeviceMacro::ParseSignature(const std::wstring& text) {
    const bool ok = Split(text, returnsValue ? L"char" : L"void");
    returnType = lastType;
    if (ok) {
        displayName = lastDisplayName;
        name = lastName;
    }
    return ok;
}

bool BVDeviceMacro::AddParameter(const std::wstring& text) {
    const bool ok = Split(text, L"char");
    // Both lists grow even on failure, which keeps their indexes paired.
    parameterNames.push_back(lastName);
    parameterTypes.push_back(lastType);
    return ok;
}

std::wstring BVDeviceMacro::BuildPrototype(const std::wstring& instanceName) const {
    const bool stringReturn = ParseVarTypeName(returnType) == VAR_STRING;
    const std::wstring returnPart = returnType == L"PAUSE_IF_TRUE" || stringReturn ? L"void" : returnType;
    std::wstring text = L"static " + returnPart + L" QVD_" + instanceName + L"_" + name + L"(";
    const std::wstring byteType = GetCTypeName(VAR_BYTE, false);
    // A string result is returned through a leading buffer and size, hence the void return type.
    if (stringReturn) {
        text += GetCTypeName(VAR_STRING, false) + L"* QVR_RETVAL, " + byteType + L" QVR_RETVAL_SIZE";
        if (!parameterNames.empty()) text += L", ";
    }
    for (size_t i = 0; i < parameterNames.size(); ++i) {
        if (i > 0) text += L", ";
        const std::wstring& type = i < parameterTypes.size() ? parameterTypes[i] : std::wstring();
        std::wstring n = parameterNames[i];
        if (ParseVarTypeName(type) == VAR_STRING) {
            const size_t bracket = n.find(L'[');
            // Text[20] becomes Text, with its size passed as MSZ_Text; a bracket in first place is
            // left, since cutting there would empty the name.
            if (bracket != std::wstring::npos && bracket > 0) n.resize(bracket);
            text += type + L" " + n + L", " + byteType + L" MSZ_" + n;
        } else {
            text += type + L" " + n;
        }
    }
    return text + L")";
}

const std::wstring& BVDeviceMacro::QualifyMacroCalls(const BVExtDevCode& component) {
    std::vector<std::wstring> names;
    for (const auto& m : component.macros) names.push_back(m->name);
    // Repeating this is harmless: in QVD_LCD1_Clear an underscore precedes Clear, so it no longer
    // matches.
    code = QualifyNames(code, names, component.instanceName);
    return code;
}
