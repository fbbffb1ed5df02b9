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

std::wstring ReplaceOnce(const std::wstring& text, const PlaceholderTable& table) {
    std::wstring out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const std::pair<std::wstring, std::wstring>* found = nullptr;
        for (const auto& entry : table) {
            if (!entry.first.empty() && text.compare(at, entry.first.size(), entry.first) == 0) {
                found = &entry;
                break;
            }
        }
        if (found) {
            out += found->second;
            at += found->first.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

}  // namespace scripts
