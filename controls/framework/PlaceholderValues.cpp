#include "controls/framework/PlaceholderValues.h"

#include "platform/com/ComError.h"

namespace placeholders {

std::wstring PortLetter(const WidePort& wide, LONG port, std::int16_t portBits) {
    const int code = L'a' + wide.GetWidePortVal(port, portBits);
    if (code < 0 || code > 255) plat::ComIssueError(CTL_E_ILLEGALFUNCTIONCALL);
    return std::wstring(1, static_cast<wchar_t>(code));
}

std::wstring BitNumber(const WidePort& wide, LONG bit, LONG port, std::int16_t portBits) {
    if (bit < INT16_MIN || bit > INT16_MAX) plat::ComIssueError(CTL_E_OVERFLOW);
    return std::to_wstring(wide.GetWidePortPin(static_cast<std::int16_t>(bit), port, portBits));
}

DornPair Dorn(const WidePort& wide, LONG port, std::int16_t portBits, bool dornTarget, const std::wstring& error) {
    if (!dornTarget) return {L"dummy", L"dummy"};
    if (port < 0) return {L"dummy\r\n#error \"" + error + L"\"\r\n", L"dummy"};
    const std::int32_t v = wide.GetWidePortVal(port, portBits);
    return {std::to_wstring(v / 256), std::to_wstring(v - 256 * (v / 256))};
}

std::wstring ReplaceOnce(const std::wstring& text, const std::vector<std::pair<std::wstring, std::wstring>>& table) {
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

}  // namespace placeholders
