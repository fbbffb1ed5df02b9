/*
 * Turns page text into C source in two stages: SplitPage cuts it into lines, and ConvertHTMLLine
 * turns each line into assignments followed by one send call. The lines share the same
 * substitution array in the generated program, so each line's assignments must stand directly
 * before its own send.
 */
#include "controls/framework/web/PageConversion.h"

#include "controls/framework/network/NetworkCore.h"

namespace web {

namespace {

bool IsCName(const std::wstring& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
        const bool digit = c >= L'0' && c <= L'9';
        // A digit is accepted from the second character on: "T1" passes, "1T" does not.
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

}  // namespace

std::vector<std::wstring> SplitPage(const std::wstring& text, PageForm form) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (const wchar_t c : text) {
        if (form == PageForm::Wlan && (c == L'\r' || c == L'\n')) {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else if (form == PageForm::WebServer && c == L'\n') {
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The last line is added even when empty, so the result has at least one entry. "a\r\n\r\nb"
    // gives "a", "b" for Wlan and "a", "", "b" for WebServer.
    lines.push_back(line);
    return lines;
}

std::wstring ConvertHTMLLine(const std::wstring& line, PageForm form, const std::wstring& prefix) {
    std::wstring output;  // the sent text, before its escape
    std::vector<std::wstring> names;
    std::wstring name;
    bool open = false;
    for (wchar_t c : line) {
        if (c == L'"') c = L'\'';
        const int k = static_cast<int>(names.size());
        // After four accepted names a percent sign is an ordinary character. Names that were
        // refused do not count towards the four.
        if (c == L'%' && k < kVariablesPerLine) {
            if (!open) {
                name.clear();
                open = true;
            } else if (name.empty()) {
                // Two percent signs in a row name nothing and stay doubled in the sent text.
                open = false;
                output += L"%%";
            } else {
                open = false;
                if (IsCName(name)) {
                    // With prefix WLAN_2, "<b>%Temp%</b>" yields WLAN_2_SUB_VAL[0] = QVV_Temp and
                    // sends "<b>%1</b>". A name used twice takes two elements.
                    names.push_back(name);
                    output += L"%" + std::to_wstring(k + 1);
                } else {
                    output += L"%" + name + L"%";
                }
            }
        } else if (open) {
            name += c;
        } else {
            output += c;
        }
    }
    // A percent sign without a partner is put back with what followed it, so "50% off" comes out
    // unchanged.
    if (open) output += L"%" + name;

    std::wstring out;
    for (size_t j = 0; j < names.size(); ++j)
        out += prefix + L"_SUB_VAL[" + std::to_wstring(j) + L"] = QVV_" + names[j] + L";\n";
    const std::wstring text = network::CStringText(output);
    if (form == PageForm::Wlan)
        out += L"QVD_WLAN0_Send_String(\"" + text + L"\",0,1);\n";
    else
        out += prefix + L"_WriteString(\"" + text + L"\");\n";
    return out;
}

std::wstring ConvertHTMLPage(const std::wstring& text, PageForm form, const std::wstring& prefix) {
    std::wstring out;
    for (const std::wstring& line : SplitPage(text, form)) out += ConvertHTMLLine(line, form, prefix);
    return out;
}

}  // namespace web
