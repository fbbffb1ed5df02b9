// The WebServer control in the running program as a new user meets it: placed from the
// Networking drop-down on the second board, switched to the first board, an address octet,
// the page count and the first web page edited on its pages, its Reset pin wired in the pin
// dialog, a flowchart that counts the page's variable and calls the server's macros in a run
// that shows no message box, the HEX built, the project saved and opened with its board and
// pages.
#include <gtest/gtest.h>
#include <wx/radiobut.h>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/webserver/WebServerTexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

class WebServerControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kNetworking = 662;

    // A widget of the frame's page (0: "Internet Properties", 1 to 4: the web pages).
    template <class T>
    static T* On(PropertyFrame& frame, size_t page, const char* name) {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, frame.PageHolder(page)));
    }
    static void Choose(wxRadioButton* option) {
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        click.SetInt(1);
        option->GetEventHandler()->ProcessEvent(click);
    }
    static std::wstring FileName(BVComponent* c) {
        const std::wstring path = c->GetInterface().CodeFilename();
        return path.substr(path.rfind(L'/') + 1);
    }
};

const wchar_t kPage[] = L"<html>\n<p>Visits: %N%</p>\n</html>";

TEST_F(WebServerControlProgramTest, TheServerIsPlacedEditedRunBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* server = Place(*doc, kNetworking, webserver::kClsidWebServer);
    ASSERT_NE(server, nullptr);
    // A new server: the second board on its hardware SPI channel.
    EXPECT_EQ(server->GetInterface().PinCount(), 2);
    EXPECT_EQ(server->GetInterface().PinName(1), L"Reset");
    EXPECT_EQ(FileName(server), L"QV5_AVR_WebServer_2.c");

    ASSERT_TRUE(OpenPages(*doc, server, [](PropertyFrame& frame) {
        auto* first = On<wxRadioButton>(frame, 0, "optHwVer(0)");
        auto* octet = On<pagewidgets::TextBox>(frame, 0, "txtSIPR_3");
        auto* pages = On<pagewidgets::ComboBox>(frame, 0, "cmboMAX_PAGES");
        auto* name = On<pagewidgets::TextBox>(frame, 1, "txtPageName1");
        auto* text = On<pagewidgets::TextBox>(frame, 1, "txtHTML_TEXT");
        if (!first || !octet || !pages || !name || !text) return false;
        Choose(first);
        octet->SetText(L"20");
        pages->SetListIndex(1);
        name->SetText(L"status");
        text->SetText(kPage);
        return true;
    }));
    plat::ComPtr<IDispatch> d = Control(server);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"prop_iHWVersion"), 0);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"SIPR_3"), 20);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"MAX_PAGES"), 2);
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"HTML1NAME"), L"status");
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"HTML_TEXT"), kPage);
    // The first board on its hardware I2C channel: its own code file and its one pin.
    EXPECT_EQ(FileName(server), L"QV5_AVR_WebServer_1.c");
    ASSERT_EQ(server->GetInterface().PinCount(), 1);
    EXPECT_EQ(server->GetInterface().PinName(0), L"Reset");
    Connect(*doc, server, {{0, qvexamples::kPortB, 0}});
    EXPECT_EQ(server->GetInterface().GetPort(0), qvexamples::kPortB);

    // The server started, then every turn the page's variable counted and the page sent.
    qvexamples::Global(*doc, L"N", VAR_BYTE);
    qvexamples::Global(*doc, L"C", VAR_BYTE);
    BVFlowline* main = doc->GetFirstMacro();
    CallMacro(main, server, L"StartServer");
    BVFlowline* body = qvexamples::WhileLoop(main, L"1")->GetBody();
    qvexamples::Calc(body, {L"N = N + 1"});
    CallMacro(body, server, L"Connected", {}, L"C");
    CallMacro(body, server, L"SendPage", {L"1"});
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"N") >= 10; })) << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "webserver.qvf", why)) << why;
    const std::wstring name = server->FormatName(1);
    doc = SaveAndReopen(*doc, "webserver.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(FileName(again), L"QV5_AVR_WebServer_1.c");
    EXPECT_EQ(again->GetInterface().PinCount(), 1);
    EXPECT_EQ(again->GetInterface().GetPort(0), qvexamples::kPortB);
    EXPECT_EQ(again->GetInterface().GetBit(0), 0);
    ASSERT_TRUE(OpenPages(*doc, again, [](PropertyFrame& frame) {
        auto* first = On<wxRadioButton>(frame, 0, "optHwVer(0)");
        auto* octet = On<pagewidgets::TextBox>(frame, 0, "txtSIPR_3");
        auto* pages = On<pagewidgets::ComboBox>(frame, 0, "cmboMAX_PAGES");
        auto* name = On<pagewidgets::TextBox>(frame, 1, "txtPageName1");
        auto* text = On<pagewidgets::TextBox>(frame, 1, "txtHTML_TEXT");
        return first && octet && pages && name && text && first->GetValue() && octet->Text() == L"20" &&
               pages->ListIndex() == 1 && name->Text() == L"status" && text->Text() == kPage;
    }));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
