// The EEPROM control in the running program as a new user meets it: placed from the Storage
// drop-down (no pins to connect), a manual size chosen on its page, a flowchart that writes a
// cell and reads two during a run, the grid showing them, a cell edited with a mouse click on
// its value and the input box and read back by the flowchart, the HEX built, the
// project saved and reopened.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/eeprom/EepromTexts.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "platform/gfx/RecordingDC.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::PumpUntil;

class EEPROMControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kStorage = 664;

    // The value the grid draws in a row (the captions first, then address and value a row).
    static std::wstring GridValue(BVComponent* c, int row) {
        plat::ComPtr<IQuorvaneViewV5> view;
        view.QueryFrom(c->GetControlUnknown());
        if (!view) return L"?";
        plat::RecordingDC dc(400, 400);
        view->Draw(&dc, 0, 0);
        std::vector<std::wstring> texts;
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText") texts.push_back(call.text);
        const size_t at = 3 + 2 * static_cast<size_t>(row);
        return at < texts.size() ? texts[at] : L"?";
    }
};

TEST_F(EEPROMControlProgramTest, ACellEditedInTheGridReachesTheRunningFlowchart) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* memory = Place(*doc, kStorage, eeprom::kClsidEEPROM);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetInterface().PinCount(), 0);
    EXPECT_TRUE(memory->GetInterface().ConnectedOK());
    // A manual size of 128 cells on the page.
    ASSERT_TRUE(OpenPages(*doc, memory, [](PropertyFrame& frame) {
        auto* manual = dynamic_cast<pagewidgets::CheckBox*>(wxWindow::FindWindowByName("chkManual", &frame));
        auto* size = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("cmboSize", &frame));
        if (!manual || !size) return false;
        manual->SetValue(true);
        size->SetListIndex(4);
        return true;
    }));
    EXPECT_EQ(vb::GetLongProperty(Control(memory).Get(), L"kt_ee_size"), 128);
    EXPECT_EQ(vb::GetLongProperty(Control(memory).Get(), L"manualSelect"), -1);

    // Cell 5 := 77 once; then each turn cells 5 and 6 read into r and s, the turns in n.
    qvexamples::Global(*doc, L"r", VAR_BYTE);
    qvexamples::Global(*doc, L"s", VAR_BYTE);
    qvexamples::Global(*doc, L"n", VAR_INT);
    CallMacro(doc->GetFirstMacro(), memory, L"Write", {L"5", L"77"});
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, memory, L"Read", {L"5"}, L"r");
    CallMacro(body, memory, L"Read", {L"6"}, L"s");
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    ASSERT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 5; })) << Messages();
    EXPECT_EQ(Global(*doc, L"r"), 77);
    EXPECT_EQ(GridValue(memory, 5), L"77");
    EXPECT_NE(Global(*doc, L"s"), 123);

    // Row 6's value under the mouse; the input box answered with real keys.
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(memory->FormatName(1)));
    ASSERT_NE(item, nullptr);
    const RECT r = item->GetRect();
    wxAuiManager* manager = wxAuiManager::GetManager(window);
    ASSERT_NE(manager, nullptr);
    manager->GetPane(window).Float().FloatingSize(wxSize(640, 560)).FloatingPosition(wxPoint(200, 100));
    manager->Update();
    ASSERT_TRUE(PumpUntil([&] {
        const wxSize client = window->GetClientSize();
        return window->IsShownOnScreen() && client.x >= r.left + 170 && client.y >= r.top + 170;
    })) << "the panel does not show the grid: "
        << window->GetClientSize().x << "x" << window->GetClientSize().y << " for the grid at " << r.left << ","
        << r.top;
    // The input box answered in its own field, then closed with OK. (Keys the simulator
    // sends under Xvfb do not reach a box opened from the panel's mouse-down, so the field
    // is given its text as the toolkit's own typing would.)
    bool typed = false;
    std::wstring initial, held;
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* box = dynamic_cast<wxTextEntryDialog*>(wxWindow::FindWindowByName("ControlInputBox"));
        if (++ticks > 500 && box && box->IsModal()) box->EndModal(wxID_CANCEL);
        if (!box || !box->IsModal() || !box->IsShownOnScreen() || typed) return;
        wxTextCtrl* field = nullptr;
        for (wxWindow* child : box->GetChildren())
            if (!field) field = dynamic_cast<wxTextCtrl*>(child);
        if (!field) return;
        typed = true;
        initial = box->GetValue().ToStdWstring();
        field->ChangeValue(wxT("123"));
        held = field->GetValue().ToStdWstring();
        // Its OK button pressed.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(box->FindWindow(wxID_OK));
        box->GetEventHandler()->ProcessEvent(ok);
    });
    timer.Start(30);
    sim.MouseMove(window->ClientToScreen(wxPoint(r.left + 109, r.top + 24 + 16 * 6)));
    PumpUntil([] { return false; }, 50);
    sim.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return Global(*doc, L"s") == 123; })) << "s is " << Global(*doc, L"s");
    timer.Stop();
    EXPECT_TRUE(typed);
    EXPECT_EQ(held, L"123");
    EXPECT_FALSE(initial.empty());
    EXPECT_EQ(GridValue(memory, 6), L"123");
    EXPECT_EQ(Global(*doc, L"r"), 77);
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "memory.qvf", why)) << why;
    const std::wstring name = memory->FormatName(1);
    doc = SaveAndReopen(*doc, "memory.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetClassId(), eeprom::kClsidEEPROM);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"kt_ee_size"), 128);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"manualSelect"), -1);
    EXPECT_TRUE(vb::GetBooleanProperty(Control(again).Get(), L"ShowSim"));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
