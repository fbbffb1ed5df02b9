// The IrDA control in the running program as a new user meets it: placed from the
// Communication drop-down (no pins to connect without flow control), the chip and the rate
// chosen on its page, a flowchart that sends during a run with the bytes shown in the console,
// text typed with real keys into the input box of the console's add button reaching the
// flowchart, the HEX built, the project saved and reopened.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/radiobut.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/irda/IrDATexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVDecisionCmd.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "platform/gfx/RecordingDC.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::PumpUntil;

class IrDAControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kCommunication = 661;

    // The texts the placed control's console draws.
    static std::vector<std::wstring> ConsoleTexts(BVComponent* c) {
        plat::ComPtr<IQuorvaneViewV5> view;
        view.QueryFrom(c->GetControlUnknown());
        std::vector<std::wstring> texts;
        if (!view) return texts;
        plat::RecordingDC dc(400, 400);
        if (view->Draw(&dc, 0, 0) != S_OK) return texts;
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText" && !call.text.empty()) texts.push_back(call.text);
        return texts;
    }
    static bool Shows(BVComponent* c, const std::wstring& text) {
        const std::vector<std::wstring> texts = ConsoleTexts(c);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(IrDAControlProgramTest, TextTypedIntoTheConsoleReachesTheRunningFlowchart) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* irda = Place(*doc, kCommunication, irda::kClsidIrDA);
    ASSERT_NE(irda, nullptr);
    EXPECT_EQ(irda->GetInterface().PinCount(), 0);
    EXPECT_TRUE(irda->GetInterface().ConnectedOK());
    // The MCP2150 at its third rate.
    ASSERT_TRUE(OpenPages(*doc, irda, [](PropertyFrame& frame) {
        auto* rate = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("setRate", &frame));
        auto* chip = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("rdoMCP2150", &frame));
        if (!rate || !chip) return false;
        chip->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, chip->GetId());
        click.SetEventObject(chip);
        click.SetInt(1);
        chip->GetEventHandler()->ProcessEvent(click);
        rate->SetListIndex(2);
        return rate->GetValue() == "57600";
    }));
    EXPECT_EQ(vb::GetLongProperty(Control(irda).Get(), L"ChipSelect"), 1);
    EXPECT_EQ(vb::GetLongProperty(Control(irda).Get(), L"BAUD_RATE"), 2);

    // "OK" sent at the start; then each turn a byte received into r, one that came (not 255)
    // kept in t and sent back; the turns counted in n.
    qvexamples::Global(*doc, L"r", VAR_BYTE);
    qvexamples::Global(*doc, L"t", VAR_BYTE);
    qvexamples::Global(*doc, L"n", VAR_INT);
    CallMacro(doc->GetFirstMacro(), irda, L"SendIrDAChar", {L"79"});
    CallMacro(doc->GetFirstMacro(), irda, L"SendIrDAChar", {L"75"});
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, irda, L"ReceiveIrDAChar", {L"0"}, L"r");
    BVDecisionCmd* got = qvexamples::Decision(body, L"r < 255");
    qvexamples::Calc(got->GetTrueBranch(), {L"t = r"});
    CallMacro(got->GetTrueBranch(), irda, L"SendIrDAChar", {L"r"});
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    ASSERT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 5; })) << Messages();
    EXPECT_EQ(Global(*doc, L"t"), 0);
    // The console shows what was sent, and the empty queue's 255 in the received list.
    EXPECT_TRUE(Shows(irda, L"OK"));
    EXPECT_TRUE(Shows(irda, L"Characters received"));

    // The console's add button under the mouse; the input box answered with real keys.
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(irda->FormatName(1)));
    ASSERT_NE(item, nullptr);
    const RECT r = item->GetRect();
    // The whole console in view: the panel's pane taken out of the frame at a larger size, as
    // the user drags it out.
    wxAuiManager* manager = wxAuiManager::GetManager(window);
    ASSERT_NE(manager, nullptr);
    manager->GetPane(window).Float().FloatingSize(wxSize(640, 560)).FloatingPosition(wxPoint(200, 100));
    manager->Update();
    ASSERT_TRUE(PumpUntil([&] {
        const wxSize client = window->GetClientSize();
        return window->IsShownOnScreen() && client.x >= r.left + 240 && client.y >= r.top + 240;
    })) << "the panel does not show the console: "
        << window->GetClientSize().x << "x" << window->GetClientSize().y << " for the console at " << r.left << ","
        << r.top;
    bool typed = false;
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* box = dynamic_cast<wxTextEntryDialog*>(wxWindow::FindWindowByName("ControlInputBox"));
        if (++ticks > 500 && box && box->IsModal()) box->EndModal(wxID_CANCEL);
        if (!box || !box->IsModal() || typed || !box->IsShownOnScreen()) return;
        typed = true;
        box->Raise();
        sim.Text("Hi");
        sim.Char(WXK_RETURN);
    });
    timer.Start(30);
    sim.MouseMove(window->ClientToScreen(wxPoint(r.left + 230, r.top + 228)));
    PumpUntil([] { return false; }, 50);
    sim.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return Global(*doc, L"t") == 'i'; })) << "t is " << Global(*doc, L"t");
    timer.Stop();
    EXPECT_TRUE(typed);
    // Sent back: the reply follows "OK" in the sent list.
    EXPECT_TRUE(PumpUntil([&] { return Shows(irda, L"OKHi"); }));
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "irda.qvf", why)) << why;
    const std::wstring name = irda->FormatName(1);
    doc = SaveAndReopen(*doc, "irda.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().PinCount(), 0);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"ChipSelect"), 1);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"BAUD_RATE"), 2);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"FCHardware"), 0);
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
