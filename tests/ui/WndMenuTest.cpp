// The pop-up window menu: clamping to the work area, the ways it closes and what it reports,
// with an embedded dialog, real keys and a real mouse.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "support/ui/CChildDialog.h"
#include "support/ui/CSyntaxControl.h"
#include "support/ui/CWndMenu.h"
#include "ui/UiTestSupport.h"

namespace {

// A work area of a small screen with a panel along its top.
const wxRect kSmallArea(0, 30, 640, 450);

// The area spans x 0 to 640 and y 30 to 480. A right edge at 560 + 200 = 760 is 120 too far, so x
// becomes 440; a bottom at 550 is 70 too far, so y becomes 330. Where the size exceeds the area,
// no move can help: the rectangle starts at the area's edge and is cut to 640 or 450.
TEST(WndMenuClamp, MovesOnceEachWayThenCuts) {
    struct Case {
        const char* name;
        wxRect requested, placed;
    };
    const Case cases[] = {
        {"inside", {100, 100, 200, 150}, {100, 100, 200, 150}},
        {"beyond the right edge", {560, 100, 200, 150}, {440, 100, 200, 150}},
        {"beyond the bottom edge", {100, 400, 200, 150}, {100, 330, 200, 150}},
        {"above and left of the area", {-50, 0, 200, 150}, {0, 30, 200, 150}},
        {"wider than the area, left of it", {-100, 100, 800, 150}, {0, 100, 640, 150}},
        {"taller than the area, above it", {100, -20, 200, 600}, {100, 30, 200, 450}},
        {"exactly the area", kSmallArea, kSmallArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClampRectToWorkArea(c.requested, kSmallArea), c.placed);
    }
}

// A frame with a button, and a pop-up hosting an embedded dialog with a text field.
class WndMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = std::make_unique<uitest::TestFrame>(wxSize(500, 300), wxPoint(60, 60));
        m_panel = new wxPanel(m_frame->get(), wxID_ANY, wxPoint(0, 0), m_frame->get()->GetClientSize());
        m_button = new wxButton(m_panel, 7001, "Elsewhere", wxPoint(300, 200), wxSize(120, 40));
        // The panel is the pop-up's parent, so the command sent on closing arrives here. The id
        // given to CreateWithChild, 5000, is what the tests look for.
        m_panel->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_commands.push_back(e.GetId()); });
        m_popup = new CWndMenu;
        auto* child = new CChildDialog(0);
        ASSERT_TRUE(m_popup->CreateWithChild(m_panel, 5000, 0, child, false));
        m_field = new wxTextCtrl(child, 1188, "", wxPoint(10, 10), wxSize(160, 26));
        m_editor = new CSyntaxControl;
        m_editor->Create(child, 1189, nullptr, true);
        m_editor->MoveTo(wxRect(10, 50, 160, 24));
        m_editor->SetSingleLine(true);
        // Asks for 200 by 100, which holds both controls: the field reaches x 170 and y 36, the
        // editor y 74.
        m_popup->ClampToMonitor(wxRect(0, 0, 200, 100));
        // One entry per call, so comparing the whole vector also shows how often the callback ran.
        m_popup->SetCloseCallback(
            [this](CWndMenu* p, int result, void* user) {
                EXPECT_EQ(p, m_popup);
                EXPECT_EQ(user, this);
                m_results.push_back(result);
            },
            this);
    }
    // The pop-up goes first and the pump lets its deletion finish while the panel and the members
    // its callback uses still exist.
    void TearDown() override {
        m_popup->Destroy();
        uitest::Pump(20);
        m_frame.reset();
    }
    void Open() {
        // From the frame's corner the pop-up covers 40 to 240 across and 40 to 140 down. The
        // button starts at 300, 200 of the client area, so it stays uncovered and can be clicked.
        m_popup->ShowAt(m_frame->get()->GetScreenPosition() + wxPoint(40, 40));
        ASSERT_TRUE(uitest::PumpUntil([&] { return m_popup->IsShownOnScreen(); }, 2000));
        uitest::Pump(30);
    }
    void TypeInto(wxWindow* target, int key) {
        target->SetFocus();
        // Without the focus the helper returns before it sends a key, which could otherwise land
        // in another window.
        ASSERT_TRUE(uitest::PumpUntil([&] { return target->HasFocus(); }, 2000)) << "no keyboard focus";
        wxUIActionSimulator sim;
        sim.Char(key);
        // The outcome is left to the caller's checks on IsOpen. The pump after it gives a second,
        // unwanted callback time to show up in m_results.
        uitest::PumpUntil([&] { return !m_popup->IsOpen(); }, 2000);
        uitest::Pump(30);
    }

    std::unique_ptr<uitest::TestFrame> m_frame;
    // The frame owns these windows through the parent chain; the raw pointers are for access only.
    wxPanel* m_panel = nullptr;
    wxButton* m_button = nullptr;
    CWndMenu* m_popup = nullptr;
    wxTextCtrl* m_field = nullptr;
    CSyntaxControl* m_editor = nullptr;
    std::vector<int> m_results;
    std::vector<int> m_commands;
};

}  // namespace

TEST_F(WndMenuTest, EnterAndEscapeInTheEmbeddedDialogCloseOnceWithTheirResult) {
    struct Case {
        const char* name;
        int key;
        bool inEditor;
        int result;
    };
    // All four cases reopen the same pop-up, so closing must leave it usable. The expected results
    // are 1 for Enter and 2 for Escape, whichever control has the focus.
    for (const Case& c :
         {Case{"Escape in a field", WXK_ESCAPE, false, 2}, Case{"Enter in a field", WXK_RETURN, false, 1},
          Case{"Enter in a single-line editor", WXK_RETURN, true, 1},
          Case{"Escape in an editor", WXK_ESCAPE, true, 2}}) {
        SCOPED_TRACE(c.name);
        // The records are emptied for each case, since the comparisons below expect exactly one
        // entry.
        m_results.clear();
        m_commands.clear();
        Open();
        // The cast gives both branches of the conditional a common pointer type.
        TypeInto(c.inEditor ? static_cast<wxWindow*>(m_editor) : m_field, c.key);
        EXPECT_FALSE(m_popup->IsOpen());
        EXPECT_FALSE(m_popup->IsShown());
        EXPECT_EQ(m_results, std::vector<int>{c.result}) << "the callback runs once";
        EXPECT_EQ(m_popup->GetResult(), c.result);
        EXPECT_EQ(m_commands, std::vector<int>{5000}) << "the parent is told with the command id";
    }
}

TEST_F(WndMenuTest, AClickElsewhereClosesButAModalDialogFromInsideDoesNot) {
    Open();
    // A modal dialog opened from inside the pop-up, clicked into, leaves it open.
    wxDialog* modal = new wxDialog(m_popup, wxID_ANY, "modal", wxPoint(120, 120), wxSize(200, 120));
    auto* inside = new wxButton(modal, 7002, "Inside", wxPoint(20, 20));
    bool clicked = false;
    uitest::WithModal([&] { return modal->ShowModal(); },
                      [&] {
                          // The first call only clicks and returns false, so the modal loop can
                          // handle the click before the next call, about 20 ms later, ends the
                          // dialog.
                          if (!clicked) {
                              wxUIActionSimulator sim;
                              sim.MouseMove(inside->GetScreenRect().GetPosition() + wxPoint(5, 5));
                              sim.MouseClick();
                              clicked = true;
                              return false;
                          }
                          modal->EndModal(wxID_CANCEL);
                          return true;
                      });
    modal->Destroy();
    // Gives a close set off by the dialog's focus changes time to happen; checking at once could
    // miss it.
    uitest::Pump(50);
    EXPECT_TRUE(m_popup->IsOpen());
    EXPECT_TRUE(m_results.empty());

    wxUIActionSimulator sim;
    sim.MouseMove(m_button->GetScreenRect().GetPosition() + wxPoint(10, 10));
    // The pointer's arrival over the button is handled before the click is sent.
    uitest::Pump(20);
    sim.MouseClick();
    EXPECT_TRUE(uitest::PumpUntil([&] { return !m_popup->IsOpen(); }, 2000));
    // Closing by a click elsewhere reports 0, distinct from 1 and 2 of the keys.
    EXPECT_EQ(m_results, std::vector<int>{0});
    // Closing again reports nothing.
    m_popup->Close(2);
    uitest::Pump(20);
    EXPECT_EQ(m_results, std::vector<int>{0});
    // Close on a closed pop-up still stores its result, although the callback stays silent and
    // m_results keeps its single 0.
    EXPECT_EQ(m_popup->GetResult(), 2);
}

TEST_F(WndMenuTest, KeptInsideTheRealWorkArea) {
    // The client area leaves out desktop panels, so the limits come from the display in use and
    // not from fixed numbers.
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize size = m_popup->GetSize();
    // Requested across the bottom-right corner: moved back to meet both edges.
    m_popup->ShowAt(wxPoint(area.GetRight() - size.x / 2, area.GetBottom() - size.y / 3));
    ASSERT_TRUE(uitest::PumpUntil([&] { return m_popup->IsShownOnScreen(); }, 2000));
    // The window system may apply a move later than the call, so the position is waited for.
    EXPECT_TRUE(uitest::PumpUntil([&] { return m_popup->GetScreenRect().GetRight() == area.GetRight(); }, 2000))
        << m_popup->GetScreenRect().GetRight() << " vs " << area.GetRight();
    EXPECT_EQ(m_popup->GetScreenRect().GetBottom(), area.GetBottom());
    // The rectangle asked for is kept apart from the placed one: here it still has the position
    // that crosses the corner.
    EXPECT_EQ(m_popup->GetRequestedRect().GetPosition(),
              wxPoint(area.GetRight() - size.x / 2, area.GetBottom() - size.y / 3));
    // Wider than the screen and left of it: at the left edge, cut at the right one.
    m_popup->ClampToMonitor(wxRect(area.x - 40, area.y + 20, area.width + 300, 100));
    // The request starts 40 left of the area and is 300 wider, so it would reach 260 beyond the
    // right edge. Moving it to the left edge is not enough, and the width is cut to the area's.
    EXPECT_TRUE(uitest::PumpUntil([&] { return m_popup->GetScreenRect().x == area.x; }, 2000));
    EXPECT_EQ(m_popup->GetScreenRect().width, area.width);
}
