/*
 * Checks a script's length as typed, line feeds included, then copies it into the form its C
 * literal takes.
 */
#include "controls/framework/scripts/ScriptLiteral.h"

#include "platform/com/ComError.h"

namespace scripts {

std::wstring ScriptLiteralText(const std::wstring& script) {
    if (script.size() > kMaxScriptLength) plat::ComIssueError(CTL_E_OVERFLOW);
    std::wstring out;
    out.reserve(script.size() + 1);
    for (const wchar_t c : script)
        if (c != L'\n') out += c;
    // An empty script becomes a single carriage return.
    if (out.empty() || out.back() != L'\r') out += L'\r';
    return out;
}

}  // namespace scripts
