// Drop-down buttons under a real mouse: a press released off the button, a disabled button,
// the notice to the owner, and the dialog pop-up with its placement and text links.
#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "support/ui/CChildDialog.h"
#include "support/ui/CMenuDDown.h"
#include "support/ui/CWndMenu.h"
#include "ui/UiTestSupport.h"

namespace {

// Each test starts with a new frame whose panel owns the buttons. The panel's handlers store
// button events in m_notices and menu events in m_commands, so a test acts through m_sim or a
// direct call, pumps events, and then reads what the owner received.
class DropDownTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = std::make_unique<uitest::TestFrame>(wxSize(600, 400), wxPoint(80, 80));
        m_panel = new wxPanel(m_frame->get(), wxID_ANY, wxPoint(0, 0), m_frame->get()->GetClientSize());
        // Both the id and the sending object are kept, so a test can check that the notice names
        // the right button in both ways.
        m_panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
            m_notices.push_back({e.GetId(), e.GetEventObject()});
        });
        m_panel->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { m_commands.push_back(e.GetId()); });
        uitest::Pump(30);
    }
    void TearDown() override { m_frame.reset(); }
    // Takes screen coordinates, as wxUIActionSimulator moves the real pointer. The pump lets enter
    // and leave events be handled before the caller checks the button's state.
    void MoveTo(const wxPoint& screen) {
        m_sim.MouseMove(screen);
        uitest::Pump(30);
    }
    static wxPoint Centre(wxWindow* w) {
        const wxRect r = w->GetScreenRect();
        return r.GetPosition() + r.GetSize() / 2;
    }
    // A dialog pop-up beside an edit (or alone), hosting a 240x80 embedded dialog with field 1188.
    CDlgDDown* MakeDialogButton(bool nextToEdit) {
        auto* child = new CChildDialog(0);
        child->CreateFromTemplate(m_panel);
        child->SetSize(240, 80);
        // Id 1188 is what PopupField searches for and what the text link test passes to
        // AddTextLink, so the three must agree.
        new wxTextCtrl(child, 1188, "", wxPoint(10, 10), wxSize(200, 26));
        auto* button = new CDlgDDown;
        if (nextToEdit) {
            m_edit = new wxTextCtrl(m_panel, 1100, "", wxPoint(20, 30), wxSize(150, 24));
            // EXPECT is used because gtest's ASSERT macros return without a value, which cannot
            // compile in a helper that returns the button.
            EXPECT_TRUE(button->CreateNextTo(m_panel, 1105, 0, m_edit, 0, child, false));
        } else {
            EXPECT_TRUE(button->Create(m_panel, 1105, 0, wxRect(300, 30, 24, 24), 0, child, false));
        }
        uitest::Pump(30);
        return button;
    }
    // Finds the field inside the dialog hosted by the pop-up. The cast relies on 1188 being the
    // text control made in MakeDialogButton, so pass only buttons made there.
    wxTextCtrl* PopupField(CDlgDDown* button) {
        return static_cast<wxTextCtrl*>(button->GetPopup().GetChild()->FindWindow(1188));
    }

    std::unique_ptr<uitest::TestFrame> m_frame;
    wxPanel* m_panel = nullptr;
    wxTextCtrl* m_edit = nullptr;
    wxUIActionSimulator m_sim;
    std::vector<std::pair<int, wxObject*>> m_notices;
    std::vector<int> m_commands;
};

}  // namespace

TEST_F(DropDownTest, OwnerNoticeOnlyForAPressReleasedOnAnEnabledButton) {
    auto* button = new CMenuDDown;
    ASSERT_TRUE(button->Create(m_panel, 1300, 0, wxRect(100, 100, 22, 22)));
    button->SetNotifyParent(true);
    uitest::Pump(30);
    // Press, leave, release: no drop-down.
    MoveTo(Centre(button));
    m_sim.MouseDown();
    uitest::Pump(30);
    EXPECT_TRUE(button->IsPressed());
    // The button is 22 pixels square, so its edge is about 11 pixels from the centre, and an
    // offset of 80 and 60 puts the release well outside it.
    MoveTo(Centre(button) + wxPoint(80, 60));
    EXPECT_FALSE(button->IsPressed()) << "leaving cancels the press";
    m_sim.MouseUp();
    uitest::Pump(50);
    EXPECT_TRUE(m_notices.empty());
    // A full click: the owner gets the button's id and the button itself.
    MoveTo(Centre(button));
    EXPECT_TRUE(button->IsHot());
    m_sim.MouseClick();
    EXPECT_TRUE(uitest::PumpUntil([&] { return !m_notices.empty(); }, 2000));
    // The wait ends at the first notice; this check then shows that one click gave exactly one.
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].first, 1300);
    EXPECT_EQ(m_notices[0].second, button);
    // Disabled: presses are ignored.
    button->Enable(false);
    EXPECT_FALSE(button->IsButtonEnabled());
    // The pointer still rests on the button from the earlier move, so this click does reach the
    // disabled button.
    m_sim.MouseClick();
    uitest::Pump(80);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(m_notices.size(), 1u);
}

TEST_F(DropDownTest, DialogPopupCentredUnderTheEditAndButton) {
    CDlgDDown* button = MakeDialogButton(true);
    // The edit spans x 20 to 170 and is 24 high, so the 24-pixel square starts at 170 - 24 = 146
    // and leaves the edit 150 - 24 = 126 wide.
    EXPECT_EQ(button->GetRect(), wxRect(146, 30, 24, 24)) << "a square at the edit's right end";
    EXPECT_EQ(m_edit->GetSize().x, 126) << "the edit gives up the square's width";
    EXPECT_EQ(button->GetLinkedEdit(), m_edit);
    MoveTo(Centre(button));
    m_sim.MouseClick();
    CWndMenu& popup = button->GetPopup();
    ASSERT_TRUE(uitest::PumpUntil([&] { return popup.IsOpen() && popup.IsShownOnScreen(); }, 2000));
    const wxRect b = button->GetScreenRect();
    const int left = m_edit->GetScreenRect().x;
    const int width = popup.GetSize().x;
    // Wider than the span: it sticks out on both sides, on the left by half the difference.
    EXPECT_EQ(popup.GetRequestedRect().x, left + (b.x + b.width - left - width) / 2);
    EXPECT_EQ(popup.GetRequestedRect().y, b.y + b.height);
    popup.Close(CWndMenu::kResultCancel);
    uitest::Pump(30);
    // A single entry covers the whole opening and closing, even though the pop-up was closed with
    // the cancel result.
    EXPECT_EQ(m_commands, std::vector<int>{1105}) << "the owner is told with the button's id";
}

TEST_F(DropDownTest, WithoutAnEditThePopupIsCentredUnderTheButton) {
    CDlgDDown* button = MakeDialogButton(false);
    // Opens the pop-up by a direct call, with no mouse. The next check runs without pumping, so
    // DropDown must have opened it by the time it returns.
    button->DropDown();
    CWndMenu& popup = button->GetPopup();
    ASSERT_TRUE(popup.IsOpen());
    const wxRect b = button->GetScreenRect();
    // With no edit the span is the 24-pixel button alone: a pop-up 240 wide would start (24 - 240)
    // / 2 = -108 from the button's left.
    EXPECT_EQ(popup.GetRequestedRect().x, b.x + (b.width - popup.GetSize().x) / 2);
    popup.Close(CWndMenu::kResultCancel);
}

TEST_F(DropDownTest, TextLinksComeBackUnlessCancelled) {
    CDlgDDown* button = MakeDialogButton(true);
    std::wstring comment = L"first";
    button->AddTextLink(&comment, 1188);
    std::wstring unlinked = L"kept";
    // A link with control id -1 has no field to exchange text with, so this string must keep its
    // value in each round.
    button->AddTextLink(&unlinked, -1);
    CWndMenu& popup = button->GetPopup();
    struct Case {
        const char* name;
        int result;
        std::wstring expected;
    };
    // The order of the cases matters, because comment carries over between rounds. OK stores
    // "changed 1"; the cancelled round types "changed 2", which is dropped, so "changed 1"
    // remains; losing activation stores "changed 3".
    for (const Case& c :
         {Case{"OK", CWndMenu::kResultOk, L"changed 1"}, Case{"Escape", CWndMenu::kResultCancel, L"changed 1"},
          Case{"lost activation", CWndMenu::kResultLostActivation, L"changed 3"}}) {
        SCOPED_TRACE(c.name);
        static int round = 0;
        ++round;
        button->DropDown();
        ASSERT_TRUE(popup.IsOpen());
        EXPECT_EQ(PopupField(button)->GetValue().ToStdWstring(), comment) << "the owner's text is copied in";
        // ChangeValue sets the text without sending a text event, so the new value can only reach
        // the owner through the link when the pop-up closes.
        PopupField(button)->ChangeValue(L"changed " + std::to_wstring(round));
        popup.Close(c.result);
        EXPECT_EQ(comment, c.expected);
        EXPECT_EQ(unlinked, L"kept");
    }
    // A real click outside keeps the edit.
    button->DropDown();
    ASSERT_TRUE(uitest::PumpUntil([&] { return popup.IsShownOnScreen(); }, 2000));
    PopupField(button)->ChangeValue(L"by click");
    // This point lies inside the 600 by 400 frame but right of and below the pop-up, so the click
    // goes to the test's own window and takes activation from the pop-up.
    MoveTo(m_frame->get()->GetScreenPosition() + wxPoint(500, 300));
    m_sim.MouseClick();
    EXPECT_TRUE(uitest::PumpUntil([&] { return !popup.IsOpen(); }, 2000));
    EXPECT_EQ(comment, L"by click");
}
