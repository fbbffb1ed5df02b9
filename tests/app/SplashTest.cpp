// The splash window and about box: the ripple renderer's arithmetic, the composed text, the
// about command in the running program, the start-up splash closing itself, the link area.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <random>
#include <string>
#include <vector>

#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/RippleEffect.h"
#include "app/ui/CDlgSplash.h"
#include "app/ui/CMainFrame.h"
#include "platform/ui/Commands.h"
#include "support/AppProfile.h"

namespace {

TEST(RippleEffect, WithFlatHeightsTheFrameIsTheBackgroundAndOnlyFreeCellsTakeDisturbances) {
    std::mt19937 random(7);
    const int w = 37, h = 23;
    std::vector<std::uint8_t> source(4 * w * h), frame(4 * w * h, 0xAA);
    for (size_t i = 0; i < source.size(); ++i) source[i] = i % 4 == 3 ? 0 : static_cast<std::uint8_t>(random());
    RippleEffect ripple;
    ASSERT_TRUE(ripple.Create(96, 64));
    RipplePicture dst{w, h, 4 * w, frame.data()}, src{w, h, 4 * w, source.data()};
    ripple.Render(dst, src);
    EXPECT_EQ(frame, source);

    // A dark left half fixes its cells; a disturbance over the whole grid, wrapping from -10,
    // reaches only the free cells, each once.
    std::vector<std::uint8_t> image(4 * 96 * 64, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 48; ++x)
            for (int b = 0; b < 3; ++b) image[static_cast<size_t>(4 * (y * 96 + x) + b)] = 100;
    ripple.SetFixedFromImage({96, 64, 4 * 96, image.data()}, true, true);
    ripple.AddDisturbance(-10, 0, 86, 64, -100);
    EXPECT_EQ(ripple.At(10, 5).disturbance, 0);
    EXPECT_EQ(ripple.At(60, 5).disturbance, -100);
    EXPECT_EQ(ripple.At(95, 63).disturbance, -100);
    // Disturbances do not reach the rendered heights: the frame is still the background.
    ripple.Render(dst, src);
    EXPECT_EQ(frame, source);
    // Heights rising to the right shift the picture; the last column's pixel fills the frame.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) ripple.At(x, y).height = 2000.0 * x;
    ripple.Render(dst, src);
    EXPECT_NE(frame, source);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(frame[static_cast<size_t>(4 * (5 * w + 10) + b)],
                  source[static_cast<size_t>(4 * (5 * w + w - 1) + b)]);

    // A grid whose byte size does not fit 32 bits is refused.
    EXPECT_FALSE(ripple.Create(178956971, 1));
    EXPECT_EQ(ripple.Width(), 0);
}

TEST(Splash, TheTextNamesTheEditionVersionAndDate) {
    EXPECT_EQ(CDlgSplash::ComposeText(L"???").substr(0, 35), L"Quorvane_AVR\r\n??? (29.06.2012)\r\nCop");
}

wxWeakRef<CDlgSplash> OpenAbout() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CDlgSplash*>(w); d && d->IsModal()) return d;
    return nullptr;
}

TEST(Splash, HelpAboutShowsTheVersionUntilClose) {
    CMainFrame* frame = CBrevantoApp::Get()->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    // The Help menu offers the command.
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->FindItem(plat::ui::WxIdOf(0xE140)), nullptr);

    std::wstring text;
    bool closeShown = false, screenPainted = false;
    wxTimer timer;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxWeakRef<CDlgSplash> about = OpenAbout();
        if (!about) {
            if (++ticks > 300) timer.Stop();
            return;
        }
        if (about->GetFrameTime() < 3 * 35) return;  // a few frames first
        text = about->GetText();
        closeShown = about->GetCloseButton() && about->GetCloseButton()->IsShown();
        screenPainted = about->GetScreen() && about->GetScreen()->GetSize().x > 100;
        wxCommandEvent click(wxEVT_BUTTON, 1014);
        click.SetEventObject(about->GetCloseButton());
        about->GetCloseButton()->GetEventHandler()->ProcessEvent(click);
        timer.Stop();
    });
    timer.Start(20);
    apptest::ChooseCommand(*frame, 0xE140);
    timer.Stop();
    const std::wstring version = AppProfile::GetString(L"Info", L"Version", L"???");
    EXPECT_EQ(text.substr(0, 14 + version.size()), L"Quorvane_AVR\r\n" + version);
    EXPECT_TRUE(closeShown);
    EXPECT_TRUE(screenPainted);
}

TEST(Splash, TheStartUpSplashClosesItselfAfterItsFramesAndTheLinkNeedsTheMouseOverIt) {
    wxWeakRef<CDlgSplash> splash = new CDlgSplash(nullptr);
    splash->SetAutoClose(true);
    splash->Show();
    ASSERT_TRUE(apptest::PumpUntil([&] { return splash && splash->GetScreen(); }));
    EXPECT_FALSE(splash->GetCloseButton()->IsShown());

    std::vector<std::string> opened;
    CDlgSplashScreen* screen = splash->GetScreen();
    screen->openAddress = [&](const std::string& address) { opened.push_back(address); };
    ASSERT_TRUE(apptest::PumpUntil([&] { return !screen->GetLinkRect().IsEmpty(); }));
    const wxPoint inLink = screen->GetLinkRect().GetPosition() + wxPoint(4, 4);
    screen->OnLeftDown(inLink);
    EXPECT_TRUE(opened.empty()) << "not hot yet";
    screen->OnMouseMove(inLink, true);
    screen->OnLeftDown(inLink);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind(CDlgSplash::PortalAddress() + "?u=0&v=", 0), 0u);
    EXPECT_NE(opened[0].find("&p=Quorvane_AVR&k=&d=&l=&r=&t="), std::string::npos);
    screen->OnMouseMove(wxPoint(-5, -5), false);
    EXPECT_FALSE(screen->IsHot());

    // Frames are counted by the timer's ticks: 100 frames, then the window goes.
    for (int frameCount = splash->GetFrameTime() / 35; frameCount < 100; ++frameCount) splash->OnFrameTimer();
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->GetFrameTime(), 3500);
    splash->OnFrameTimer();
    EXPECT_TRUE(apptest::PumpUntil([&] { return !splash; }));
}

}  // namespace
