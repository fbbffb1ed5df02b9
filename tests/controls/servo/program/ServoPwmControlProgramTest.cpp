// The servo and the PWM output in the running program as a new user meets them: both placed from
// the outputs drop-down, the servo given one channel on its page and connected in the pin
// dialog, a flowchart that turns the servo and sets the duty in a run (the wheel's pointer and
// the trace read from the panel's pixels), the HEX built, and both kept over a save and an open.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <functional>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/pwm/PWMTexts.h"
#include "controls/servo/ServoTexts.h"
#include "document/CBrevantoDoc.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::PumpUntil;

class ServoPwmControlProgramTest : public apptest::ControlProgramFixture {
protected:
};

// The pixels of the item's area on the screen that pass the test, within the box (item pixels).
int Count(wxWindow* window, const RECT& item, const RECT& box, const std::function<bool(int, int, int)>& test) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    wxClientDC screen(window);
    wxBitmap grab(w, h);
    wxMemoryDC memory(grab);
    memory.Blit(0, 0, w, h, &screen, item.left + box.left, item.top + box.top);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = grab.ConvertToImage();
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += test(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    return n;
}
bool Green(int r, int g, int b) {
    return g > 120 && r < 90 && b < 90;
}
bool Yellow(int r, int g, int b) {
    return r > 200 && g > 200 && b < 80;
}

TEST_F(ServoPwmControlProgramTest, AServoAndAPwmFromTheBarTurnAndTraceInARunBuildAndAreKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* wheel = Place(*doc, kOutputs, servo::kClsidServo);
    ASSERT_NE(wheel, nullptr);
    BVComponent* output = Place(*doc, kOutputs, pwm::kClsidPWM);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(wheel->GetInterface().PinCount(), 8);
    EXPECT_EQ(output->GetInterface().PinCount(), 0);
    ASSERT_TRUE(OpenPages(*doc, wheel, [](PropertyFrame& frame) {
        auto* count = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("cboServoCount", &frame));
        if (!count) return false;
        count->SetListIndex(0);
        return true;
    }));
    EXPECT_EQ(vb::GetIntegerProperty(Control(wheel).Get(), L"ServoCount"), 0);
    EXPECT_EQ(wheel->GetInterface().PinCount(), 1);
    Connect(*doc, wheel, {{0, qvexamples::kPortB, 1}});
    EXPECT_TRUE(wheel->GetInterface().ConnectedOK());
    EXPECT_EQ(vb::GetLongProperty(Control(output).Get(), L"MaxPwm"), 258);
    ASSERT_TRUE(OpenPages(*doc, output, [](PropertyFrame& frame) {
        auto* div = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("cboPrescalerDiv", &frame));
        EXPECT_TRUE(div && div->ListCount() == 5);
        if (!div || div->ListCount() < 2) return false;
        div->SetListIndex(1);
        return true;
    }));
    EXPECT_EQ(vb::GetIntegerProperty(Control(output).Get(), L"PrescalerIdx"), 1);

    qvexamples::Global(*doc, L"n", VAR_BYTE);
    BVFlowline* main = doc->GetFirstMacro();
    CallMacro(main, wheel, L"Servo_Enable");
    CallMacro(main, output, L"PWM_Enable");
    CallMacro(main, output, L"PWM_SetDutyCycle", {L"128"});
    BVFlowline* body = qvexamples::WhileLoop(main, L"1")->GetBody();
    CallMacro(body, wheel, L"Servo_SetPosition", {L"0", L"255"});
    qvexamples::Calc(body, {L"n = n + 1"});

    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* wheelItem = dynamic_cast<CPanelComponent*>(window->FindItem(wheel->FormatName(1)));
    auto* outputItem = dynamic_cast<CPanelComponent*>(window->FindItem(output->FormatName(1)));
    ASSERT_TRUE(wheelItem && outputItem);
    // The output dragged clear of the servo, as the user lays out the panel.
    const RECT placed = wheelItem->GetRect();
    outputItem->SetPosition(POINT{placed.right + 20, placed.top});
    window->Refresh();
    const RECT w = wheelItem->GetRect(), o = outputItem->GetRect();
    EXPECT_GE(o.left, w.right);
    EXPECT_EQ(w.right - w.left, 50);
    EXPECT_EQ(o.right - o.left, 167);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    // Before the run the pointer leans left (position 0) and no trace is drawn.
    EXPECT_TRUE(PumpUntil([&] {
        return Count(window, w, RECT{0, 0, 24, 25}, Green) > 20 && Count(window, w, RECT{26, 0, 50, 25}, Green) < 5;
    })) << Count(window, w, RECT{0, 0, 24, 25}, Green)
        << " " << Count(window, w, RECT{26, 0, 50, 25}, Green);
    const RECT highRow{21, 29, 81, 30};
    messages.clear();
    ASSERT_TRUE(
        RunUntil(*doc,
                 [&] {
                     return Count(window, w, RECT{26, 0, 50, 25}, Green) > 20 && Count(window, o, highRow, Yellow) > 50;
                 }))
        << "no turned wheel or no trace on the panel" << Messages();
    EXPECT_LT(Count(window, w, RECT{0, 0, 24, 25}, Green), 5);
    // Half the period high: the row after the high stretch is not yellow up to the next period.
    EXPECT_LT(Count(window, o, RECT{84, 29, 139, 30}, Yellow), 3);
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "servo-pwm.qvf", why)) << why;
    const std::wstring names[] = {wheel->FormatName(1), output->FormatName(1)};
    doc = SaveAndReopen(*doc, "servo-pwm.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* wheelAgain = doc->FindComponent(names[0]);
    BVComponent* outputAgain = doc->FindComponent(names[1]);
    ASSERT_TRUE(wheelAgain && outputAgain);
    EXPECT_EQ(vb::GetIntegerProperty(Control(wheelAgain).Get(), L"ServoCount"), 0);
    EXPECT_EQ(wheelAgain->GetInterface().PinCount(), 1);
    EXPECT_EQ(wheelAgain->GetInterface().GetBit(0), 1);
    EXPECT_EQ(vb::GetIntegerProperty(Control(outputAgain).Get(), L"PrescalerIdx"), 1);
    EXPECT_EQ(vb::GetIntegerProperty(Control(outputAgain).Get(), L"Pr2"), 255);
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
