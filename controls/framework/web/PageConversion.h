#pragma once
// A web page's HTML text as C statements that send it line by line: each flowchart variable
// named between two percent signs (at most four a line) is first copied into an element of
// the instance's substitution array, and the sent text carries %1 to %4 in its place. The
// WLAN form splits at every CR and LF and drops blank lines; the WebServer form splits at LF
// (a CR before it dropped) and keeps blank lines. Double quotes become apostrophes; the rest
// of the text reaches the C string constant escaped, so no page text changes the C beyond the
// string it forms; a name that is no C name stays in the sent text as written.
#include <string>
#include <vector>

namespace web {

enum class PageForm { Wlan, WebServer };

// The lines of a page in the form's split.
std::vector<std::wstring> SplitPage(const std::wstring& text, PageForm form);
// One line (without its break) as its substitution lines and its send line. prefix: the
// instance prefix ("WLAN_2", "WEBSERVER_2").
std::wstring ConvertHTMLLine(const std::wstring& line, PageForm form, const std::wstring& prefix);
// The whole page: never empty (an empty page is one send line of an empty string).
std::wstring ConvertHTMLPage(const std::wstring& text, PageForm form, const std::wstring& prefix);

// The most variables one line carries.
inline constexpr int kVariablesPerLine = 4;

}  // namespace web
