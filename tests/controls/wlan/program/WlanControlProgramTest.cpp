// The WLAN control in the running program as a new user meets it: placed from the Networking
// drop-down, its Reset pin wired in the pin dialog, its SSID and first web page edited on its
// pages, a flowchart that sets the page's variable and calls the module's macros in a run
// that shows no message box, the HEX built, the project saved and opened with its pages.
#include <gtest/gtest.h>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/wlan/WLANTexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

class WlanControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kNetworking = 662;

    static pagewidgets::TextBox* Box(PropertyFrame& frame, const char* name) {
        return dynamic_cast<pagewidgets::TextBox*>(wxWindow::FindWindowByName(name, &frame));
    }
};

TEST_F(WlanControlProgramTest, TheModuleIsPlacedEditedRunBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* wlan = Place(*doc, kNetworking, wlan::kClsidWLAN);
    ASSERT_NE(wlan, nullptr);
    EXPECT_EQ(wlan->GetInterface().PinCount(), 2);
    EXPECT_EQ(wlan->GetInterface().PinName(1), L"Reset");
    Connect(*doc, wlan, {{1, qvexamples::kPortB, 0}});
    EXPECT_EQ(wlan->GetInterface().GetPort(1), qvexamples::kPortB);

    ASSERT_TRUE(OpenPages(*doc, wlan, [](PropertyFrame& frame) {
        auto* ssid = Box(frame, "txtSSID");
        auto* text = Box(frame, "txtHTML_TEXT");
        auto* name = Box(frame, "txtPageName1");
        if (!ssid || !text || !name) return false;
        ssid->SetText(L"Workshop");
        name->SetText(L"home");
        text->SetText(L"<html>\n<p>Count: %N%</p>\n</html>");
        return true;
    }));
    plat::ComPtr<IDispatch> d = Control(wlan);
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"SSID"), L"Workshop");
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"HTML1NAME"), L"home");

    // The module started, then every turn the page's variable counted and a request served.
    qvexamples::Global(*doc, L"N", VAR_BYTE);
    qvexamples::Global(*doc, L"R", VAR_BYTE);
    BVFlowline* main = doc->GetFirstMacro();
    CallMacro(main, wlan, L"StartModule");
    BVFlowline* body = qvexamples::WhileLoop(main, L"1")->GetBody();
    qvexamples::Calc(body, {L"N = N + 1"});
    CallMacro(body, wlan, L"GetRequest", {}, L"R");
    CallMacro(body, wlan, L"SendPage", {L"1"});
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"N") >= 10; })) << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "wlan.qvf", why)) << why;
    const std::wstring name = wlan->FormatName(1);
    doc = SaveAndReopen(*doc, "wlan.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().GetPort(1), qvexamples::kPortB);
    EXPECT_EQ(again->GetInterface().GetBit(1), 0);
    ASSERT_TRUE(OpenPages(*doc, again, [](PropertyFrame& frame) {
        auto* ssid = Box(frame, "txtSSID");
        auto* text = Box(frame, "txtHTML_TEXT");
        auto* name = Box(frame, "txtPageName1");
        return ssid && text && name && ssid->Text() == L"Workshop" && name->Text() == L"home" &&
               text->Text() == L"<html>\n<p>Count: %N%</p>\n</html>";
    }));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
