/*
 * Holds the rules that need no control object: which code file and pins a board uses, which UART
 * choice is kept, and how text is made fit for a C string. Both error builders pass their text
 * through CStringText, so quotes or backslashes in it cannot end the #error string early.
 */
#include "controls/framework/network/NetworkCore.h"

#include <cstdio>

namespace network {

std::wstring CodeFileVariant(int dornSystem, int hwVersion) {
    // DORN is tested first, so the board number does not matter there.
    if (dornSystem != 0) return L"_MS";
    return hwVersion != 0 ? L"_2" : L"_1";
}

int PinCountFor(bool dorn, int hwVersion, int softwareBus) {
    if (dorn) return 1;
    if (hwVersion != 0) return softwareBus == 1 ? 5 : 2;
    return softwareBus == 1 ? 3 : 1;
}

std::vector<std::wstring> LoadPinNames(const CodeFile& code, bool dorn, int hwVersion, int softwareBus) {
    std::vector<std::wstring> names;
    if (dorn) {
        names.push_back(code.GetIniKeyValue(L"Pins", L"1", L"Ethernet"));
        return names;
    }
    const int count = PinCountFor(false, hwVersion, softwareBus);
    // The keys count from 1 and the vector from 0: key "1" becomes names[0].
    for (int p = 1; p <= count; ++p) names.push_back(code.GetIniKeyValue(L"Pins", std::to_wstring(p), L"??"));
    return names;
}

std::int16_t LimitCommsOpt(std::int16_t commsOpt, int uartCount) {
    if (commsOpt <= uartCount) return commsOpt;
    // With two UARTs a choice of 3 becomes 1 and a choice of 2 stays.
    return uartCount > 0 ? 1 : 0;
}

std::wstring CStringText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (c == L'\\' || c == L'"') {
            out += L'\\';
            out += c;
        } else if (c >= 0x20 && c < 0x7F) {
            out += c;
        } else if (static_cast<unsigned long>(c) <= 0xFF) {
            wchar_t escape[8];
            // Three digits are written each time because C reads up to three octal digits: a line
            // feed before "7" gives \0127, which still reads as a line feed and a 7.
            std::swprintf(escape, 8, L"\\%03o", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += L'?';
        }
    }
    return out;
}

std::wstring MissingBlockAsError(const std::wstring& code) {
    static const std::wstring kMissing = L"//Error Reading Code For ";
    if (code.compare(0, kMissing.size(), kMissing) != 0) return code;
    // Drops the two slashes; the line ends go too, since a directive has to stay on one line.
    std::wstring what = code.substr(2);
    while (!what.empty() && (what.back() == L'\n' || what.back() == L'\r')) what.pop_back();
    return L"#error \"" + CStringText(what) + L"\"\r\n";
}

std::wstring MissingFileAsError(const std::wstring& path) {
    // The path's backslashes come out doubled: C:\a is written as C:\\a.
    return L"#error \"" + CStringText(L"Error - cannot find C code file: " + path) + L"\"\r\n";
}

}  // namespace network
