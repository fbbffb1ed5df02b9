// The single desktop alert: its settings, its animation's end, closing on an outside click that
// still reaches the clicked window, and staying open for clicks inside it.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/uiaction.h>

#include "support/ui/DesktopAlert.h"
#include "ui/UiTestSupport.h"

namespace {

// Shows alerts over a test frame and checks their settings, their animation, the timed close and
// the effect of mouse clicks. One alert is current at a time: GetDesktopAlert returns it, and
// showing another replaces it. The window itself goes away later, through the event loop, so the
// tests watch it with a wxWeakRef and pump until that turns null.
wxPoint Centre(const wxRect& r) {
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

class DesktopAlertTest : public ::testing::Test {
protected:
    // Closes whatever a test left open and pumps so that the pending close is done before the next
    // test, which may expect no alert.
    void TearDown() override {
        CloseDesktopAlert();
        uitest::Pump(20);
    }
};

}  // namespace

TEST_F(DesktopAlertTest, SettingsAndTheOneOpenAlert) {
    EXPECT_FALSE(CloseDesktopAlert()) << "no alert open";
    uitest::TestFrame frame(wxSize(600, 400), wxPoint(100, 100));
    struct Case {
        UINT speed;
        UINT expected;
    };
    // Speeds 2 and 200 are kept and 1 is raised to 2, but 0 and 250 both give 30: a value above
    // the range falls back to 30 and is not cut to 200.
    for (const Case& c : {Case{1, 2}, Case{0, 30}, Case{250, 30}, Case{2, 2}, Case{200, 200}}) {
        KtDesktopAlertWnd* alert =
            ShowDesktopAlert(frame.get(), "Compiled", NO_ANIMATION, c.speed, 200, false, false, 5, IDI_INFORMATION);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->GetAnimationSpeed(), c.expected) << c.speed;
        EXPECT_EQ(alert->GetAutoCloseTime(), 0u) << "auto-close off: seconds do not matter";
        EXPECT_EQ(alert->GetTransparency(), 200);
        EXPECT_EQ(alert->GetTitle(), "Message");
        EXPECT_EQ(GetDesktopAlert(), alert);
    }
    KtDesktopAlertWnd* first = ShowDesktopAlert(frame.get(), "one", NO_ANIMATION, 30, 255, true, true, 4, IDI_WARNING);
    // The time is given in seconds and held in milliseconds: 4 becomes 4000.
    EXPECT_EQ(first->GetAutoCloseTime(), 4000u);
    EXPECT_TRUE(first->HasSmallCaption());
    EXPECT_TRUE(first->IsFullyShown()) << "no animation: in full at once";
    // Centred over its owner.
    uitest::Pump(30);
    const wxPoint owner = Centre(frame->GetScreenRect());
    const wxPoint alert = Centre(first->GetScreenRect());
    // Centre divides whole numbers, so odd sizes lose half a pixel; two pixels of difference are
    // allowed.
    EXPECT_LE(std::abs(owner.x - alert.x), 2);
    EXPECT_LE(std::abs(owner.y - alert.y), 2);
    // Turns null when the window is destroyed; the plain pointer must not be used after that.
    wxWeakRef<KtDesktopAlertWnd> firstRef(first);
    KtDesktopAlertWnd* second = ShowDesktopAlert(frame.get(), "two", FADE, 10, 255, false, false, 0, IDI_ERROR);
    EXPECT_EQ(GetDesktopAlert(), second);
    // A fading alert stands in full once its steps have run.
    EXPECT_FALSE(second->IsFullyShown());
    EXPECT_TRUE(uitest::PumpUntil([&] { return second->IsFullyShown(); }));
    EXPECT_TRUE(uitest::PumpUntil([&] { return !firstRef; })) << "showing a new alert closes the last one";
    // The current alert is cleared at once, without pumping, so the second call finds nothing to
    // close.
    EXPECT_TRUE(CloseDesktopAlert());
    EXPECT_EQ(GetDesktopAlert(), nullptr);
    EXPECT_FALSE(CloseDesktopAlert());
}

TEST_F(DesktopAlertTest, AutoCloseAndTheOwnersNotice) {
    uitest::TestFrame frame;
    int notices = 0;
    // The owner hears of the close through this event and clears the current alert in its handler;
    // the count shows that the notice comes once.
    frame->Bind(EVT_DESKTOP_ALERT_CLOSED, [&](wxCommandEvent&) {
        ++notices;
        ClearDesktopAlert();
    });
    // Auto-close is on with one second, so the 4000 limit leaves room for the slide as well.
    ShowDesktopAlert(frame.get(), "Done", SLIDE, 5, 255, false, true, 1, IDI_INFORMATION);
    EXPECT_TRUE(uitest::PumpUntil([] { return GetDesktopAlert() == nullptr; }, 4000));
    EXPECT_EQ(notices, 1);
}

TEST_F(DesktopAlertTest, OutsideClickClosesAndReachesTheButtonBelow) {
    uitest::TestFrame frame(wxSize(700, 500), wxPoint(60, 60));
    auto* button = new wxButton(frame.get(), wxID_ANY, "Run", wxPoint(10, 10), wxSize(90, 30));
    int clicks = 0;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
    uitest::Pump(50);
    KtDesktopAlertWnd* alert =
        ShowDesktopAlert(frame.get(), "Simulation stopped", NO_ANIMATION, 30, 255, false, false, 0, IDI_INFORMATION);
    ASSERT_TRUE(alert);
    uitest::Pump(100);
    // The button sits in the frame's corner and the alert over its centre. If they overlapped, the
    // later click would land on the alert and not outside it.
    ASSERT_FALSE(alert->GetScreenRect().Intersects(button->GetScreenRect()));

    wxUIActionSimulator sim;
    // A right click inside the alert leaves it open, and so does a left press on its body.
    sim.MouseMove(Centre(alert->GetScreenRect()) + wxPoint(0, 10));
    uitest::Pump(30);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    uitest::Pump(100);
    EXPECT_EQ(GetDesktopAlert(), alert);
    sim.MouseClick(wxMOUSE_BTN_LEFT);
    uitest::Pump(100);
    EXPECT_EQ(GetDesktopAlert(), alert);

    wxWeakRef<KtDesktopAlertWnd> ref(alert);
    sim.MouseMove(Centre(button->GetScreenRect()));
    uitest::Pump(30);
    sim.MouseClick(wxMOUSE_BTN_LEFT);
    // Both effects are awaited together, since neither the button's click nor the alert's
    // destruction has to come first.
    EXPECT_TRUE(uitest::PumpUntil([&] { return clicks == 1 && !ref; }, 4000))
        << "clicks " << clicks << ", alert " << (ref ? "still open" : "gone");
    EXPECT_EQ(GetDesktopAlert(), nullptr);
}
