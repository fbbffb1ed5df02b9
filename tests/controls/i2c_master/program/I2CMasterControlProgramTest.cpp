// The I2C master in the running program as a new user meets it: placed from the
// Communication drop-down, the 400 kHz preset chosen on its page, a flowchart that writes to
// the memory at address 80 and reads it back during a run, the bus log on the panel, a reply
// byte typed with real keys into the input box of the face's add button reaching the
// flowchart, the HEX built, the project saved and reopened.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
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
#include "controls/i2c_master/I2C_MasterTexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVDecisionCmd.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "platform/gfx/RecordingDC.h"
#include "tools/ProjectBuilder.h"

namespace {

class I2CMasterControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kCommunication = 661;

    static plat::ComPtr<IDispatch> Control(BVComponent* c) {
        plat::ComPtr<IDispatch> d;
        if (c) d.QueryFrom(c->GetControlUnknown());
        return d;
    }
    static std::int64_t Global(CBrevantoDoc& doc, const wchar_t* name) {
        BVExecContext* context = doc.GetExecContext();
        KTE_Var* v = context ? context->GetCore().GetGlobals().Find(name) : nullptr;
        return v ? v->GetInt64(0) : -1;
    }
    // The texts the control's face draws on the panel now.
    static std::vector<std::wstring> FaceTexts(BVComponent* c) {
        plat::ComPtr<IQuorvaneViewV5> view;
        if (c) view.QueryFrom(c->GetControlUnknown());
        std::vector<std::wstring> texts;
        if (!view) return texts;
        plat::RecordingDC dc(400, 400);
        view->Draw(&dc, 0, 0);
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText") texts.push_back(call.text);
        return texts;
    }
    // A drawn text holds the part.
    static bool FaceShows(BVComponent* c, const std::wstring& part) {
        const std::vector<std::wstring> texts = FaceTexts(c);
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::wstring& t) { return t.find(part) != std::wstring::npos; });
    }
    // A drawn line of the log holds the byte as one of its records.
    static bool FaceLogsByte(BVComponent* c, int value) {
        for (const std::wstring& text : FaceTexts(c)) {
            std::wstring item;
            for (wchar_t ch : text + L",") {
                if (ch != L',') {
                    if (ch != L' ') item += ch;
                    continue;
                }
                if (item == std::to_wstring(value)) return true;
                item.clear();
            }
        }
        return false;
    }
};

TEST_F(I2CMasterControlProgramTest, TheBusLogShowsTheTransfersAndATypedReplyReachesTheFlowchart) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* master = Place(*doc, kCommunication, i2c_master::kClsidI2C_Master);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetInterface().PinCount(), 0);
    EXPECT_TRUE(master->GetInterface().ConnectedOK());
    ASSERT_TRUE(OpenPages(*doc, master, [](PropertyFrame& frame) {
        auto* presets = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("cboBaud", &frame));
        if (!presets || !presets->IsEnabled()) return false;
        presets->SetListIndex(1);
        return true;
    }));
    EXPECT_EQ(vb::GetLongProperty(Control(master).Get(), L"lBaud"), 400000);

    // 42 written at 0x0005 of the memory at 80; then each turn, until a byte came (not 255),
    // the byte read back into r and kept in t; the turns counted in n.
    qvexamples::Global(*doc, L"r", VAR_BYTE);
    qvexamples::Global(*doc, L"t", VAR_BYTE);
    qvexamples::Global(*doc, L"n", VAR_INT);
    CallMacro(doc->GetFirstMacro(), master, L"I2C_Init", {});
    CallMacro(doc->GetFirstMacro(), master, L"I2C_Write_Transaction", {L"80", L"0", L"5", L"42"});
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    BVDecisionCmd* waiting = qvexamples::Decision(body, L"t = 0");
    CallMacro(waiting->GetTrueBranch(), master, L"I2C_Read_Transaction", {L"80", L"0", L"5"}, L"r");
    BVDecisionCmd* got = qvexamples::Decision(waiting->GetTrueBranch(), L"r < 255");
    qvexamples::Calc(got->GetTrueBranch(), {L"t = r"});
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    ASSERT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 1; })) << Messages();
    EXPECT_EQ(Global(*doc, L"t"), 0);
    // The log on the panel: the write, then the reads from the empty queue (255).
    EXPECT_TRUE(FaceShows(master, L"S,160,0,5,42,P,S,160,0,"));
    EXPECT_TRUE(FaceShows(master, L"Bytes in queue:"));

    // The face's add button under the mouse; the input box answered with real keys.
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(master->FormatName(1)));
    ASSERT_NE(item, nullptr);
    const RECT r = item->GetRect();
    // The whole face in view: the panel's pane taken out of the frame at a larger size, as the
    // user drags it out.
    wxAuiManager* manager = wxAuiManager::GetManager(window);
    ASSERT_NE(manager, nullptr);
    manager->GetPane(window).Float().FloatingSize(wxSize(640, 560)).FloatingPosition(wxPoint(200, 100));
    manager->Update();
    ASSERT_TRUE(PumpUntil([&] {
        const wxSize client = window->GetClientSize();
        return window->IsShownOnScreen() && client.x >= r.left + 260 && client.y >= r.top + 290;
    })) << "the panel does not show the face: "
        << window->GetClientSize().x << "x" << window->GetClientSize().y << " for the face at " << r.left << ","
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
        sim.Text("7");
        sim.Char(WXK_RETURN);
    });
    timer.Start(30);
    sim.MouseMove(window->ClientToScreen(wxPoint(r.left + 230, r.top + 229)));
    PumpUntil([] { return false; }, 50);
    sim.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return Global(*doc, L"t") == 7; })) << "t is " << Global(*doc, L"t");
    timer.Stop();
    EXPECT_TRUE(typed);
    // The read that took it, in both lines of the log.
    EXPECT_TRUE(FaceLogsByte(master, 7));
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "i2c.qvf", why)) << why;
    const std::wstring name = master->FormatName(1);
    doc = SaveAndReopen(*doc, "i2c.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().PinCount(), 0);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"lBaud"), 400000);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"ShowSim"), -1);
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
