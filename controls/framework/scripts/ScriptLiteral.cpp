#include "controls/framework/scripts/ScriptLiteral.h"

#include "platform/com/ComError.h"

namespace scripts {

std::wstring ScriptToCLiteral(const std::wstring& script) {
    if (script.size() > kMaxScriptLength) plat::ComIssueError(CTL_E_OVERFLOW);
    std::wstring out;
    out.reserve(script.size() + 8);
    // Whether the last character written (line feeds aside) was a typed carriage return.
    bool endsInLine = false;
    for (const wchar_t c : script) {
        switch (c) {
            case L'\n':
                continue;
            case L'\r':
                out += L"\\r";
                endsInLine = true;
                continue;
            case L'\\':
                out += L"\\\\";
                break;
            case L'\'':
                out += L"\\'";
                break;
            case L'?':
                out += L"\\?";
                break;
            case L'"':
                out += L"\\\"";
                break;
            default:
                out += c;
                break;
        }
        endsInLine = false;
    }
    if (!endsInLine) out += L"\\r";
    return out;
}

}  // namespace scripts
