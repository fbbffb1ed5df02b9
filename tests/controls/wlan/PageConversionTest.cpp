// The page conversion in its two forms: the lines a page splits into, the variables of a line
// and the C text of its send line, which no page text can break out of.
#include <gtest/gtest.h>

#include "controls/framework/web/PageConversion.h"

namespace {

using web::ConvertHTMLLine;
using web::ConvertHTMLPage;
using web::PageForm;

const std::wstring kSend = L"QVD_WLAN0_Send_String(\"";
const std::wstring kEnd = L"\",0,1);\n";

std::wstring WlanSend(const std::wstring& text) {
    return kSend + text + kEnd;
}
std::wstring ServerSend(const std::wstring& text) {
    return L"WEBSERVER_2_WriteString(\"" + text + L"\");\n";
}

TEST(PageConversionTest, LinesAndTheirVariables) {
    struct Case {
        std::wstring line, wlan;  // the WLAN form's output for instance 2; the WebServer's differs
                                  // only in the send line's name
    };
    const Case cases[] = {
        {L"<p>%TEMP%</p>", L"WLAN_2_SUB_VAL[0] = QVV_TEMP;\n" + WlanSend(L"<p>%1</p>")},
        {L"%a%%b%%c%",
         L"WLAN_2_SUB_VAL[0] = QVV_a;\nWLAN_2_SUB_VAL[1] = QVV_b;\nWLAN_2_SUB_VAL[2] = QVV_c;\n" + WlanSend(L"%1%2%3")},
        {L"%a% %b% %c% %d% %e%",
         L"WLAN_2_SUB_VAL[0] = QVV_a;\nWLAN_2_SUB_VAL[1] = QVV_b;\nWLAN_2_SUB_VAL[2] = QVV_c;\n"
         L"WLAN_2_SUB_VAL[3] = QVV_d;\n" +
             WlanSend(L"%1 %2 %3 %4 %e%")},
        {L"100%% sure", WlanSend(L"100%% sure")},
        {L"price 5% and more", WlanSend(L"price 5% and more")},
        {L"<a href=\"x.htm\">", WlanSend(L"<a href='x.htm'>")},
        {L"%lower%", L"WLAN_2_SUB_VAL[0] = QVV_lower;\n" + WlanSend(L"%1")},
        // Outside text cannot reach the C: a backslash, a control character, a name that is no C name.
        {L"end\\", WlanSend(L"end\\\\")},
        {L"tab\there", WlanSend(L"tab\\011here")},
        {L"%x; evil()%", WlanSend(L"%x; evil()%")},
        {L"%1abc% %ok%", L"WLAN_2_SUB_VAL[0] = QVV_ok;\n" + WlanSend(L"%1abc% %1")},
        {L"", WlanSend(L"")},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ConvertHTMLLine(k.line, PageForm::Wlan, L"WLAN_2"), k.wlan) << k.line.c_str();
        std::wstring server = k.wlan;
        server.replace(server.find(kSend), kSend.size(), L"WEBSERVER_2_WriteString(\"");
        server.replace(server.rfind(kEnd), kEnd.size(), L"\");\n");
        for (size_t at = server.find(L"WLAN_2_SUB"); at != std::wstring::npos; at = server.find(L"WLAN_2_SUB", at + 1))
            server.replace(at, 6, L"WEBSERVER_2");
        EXPECT_EQ(ConvertHTMLLine(k.line, PageForm::WebServer, L"WEBSERVER_2"), server) << k.line.c_str();
    }
}

TEST(PageConversionTest, PagesSplitByTheirForm) {
    struct Case {
        std::wstring text;
        std::vector<std::wstring> wlan, server;
    };
    const Case cases[] = {
        {L"<html>\n</html>", {L"<html>", L"</html>"}, {L"<html>", L"</html>"}},
        {L"<html></html>", {L"<html></html>"}, {L"<html></html>"}},
        {L"<html>\r\n</html>", {L"<html>", L"</html>"}, {L"<html>", L"</html>"}},
        {L"", {L""}, {L""}},
        {L"a\r\n", {L"a", L""}, {L"a", L""}},
        {L"a\r\n\r\nb", {L"a", L"b"}, {L"a", L"", L"b"}},
        {L"a\rb", {L"a", L"b"}, {L"a\rb"}},
        {L"a\nb", {L"a", L"b"}, {L"a", L"b"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(web::SplitPage(k.text, PageForm::Wlan), k.wlan);
        EXPECT_EQ(web::SplitPage(k.text, PageForm::WebServer), k.server);
    }
    EXPECT_EQ(ConvertHTMLPage(L"", PageForm::Wlan, L"WLAN_1"), WlanSend(L""));
    EXPECT_EQ(ConvertHTMLPage(L"%a%\r\n%b%", PageForm::Wlan, L"WLAN_1"),
              L"WLAN_1_SUB_VAL[0] = QVV_a;\n" + WlanSend(L"%1") + L"WLAN_1_SUB_VAL[0] = QVV_b;\n" + WlanSend(L"%1"));
    // A bare CR stays in a WebServer line, escaped.
    EXPECT_EQ(ConvertHTMLPage(L"a\rb", PageForm::WebServer, L"WEBSERVER_2"), ServerSend(L"a\\015b"));
}

}  // namespace
