// The chip window under the virtual display: the real pointer over a pin names it in the
// banner with its port bit and the components on it, leaving releases the capture, a click
// inverts the pin's simulated level only while a simulation runs, and the window's size stays
// between the picture's size and 1.5 times it.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <map>

#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/ui/LanguageResources.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"
#include "targets/ui/PICView.h"
#include "ui/UiTestSupport.h"

namespace {

// Drives a real PICView with simulated pointer input and checks its banner, mouse capture, pin
// clicks and client size. FakeProject is the document behind the view: SetUp loads the chip, sizes
// the ports from it and then creates the view. The tests afterwards change the project's fields
// directly, and the view sees the new state through the interface calls. Pointer input arrives
// through the event loop, so events are pumped before its effect is checked.
class FakeProject : public ChipViewDocument {
public:
    BVPICDevice chip;
    PortState ports;
    bool simulating = false;
    std::map<std::pair<DWORD, int>, std::vector<std::wstring>> components;

    BVPICDevice* GetDevice() override { return &chip; }
    bool IsSimulating() override { return simulating; }
    // Null while simulating is false, so the view can reach the ports only during a simulation;
    // the tests read the ports field directly at any time.
    PortState* GetSimulationPortState() override { return simulating ? &ports : nullptr; }
    // Looks up by raw port value and bit alone and ignores the last argument, so a pair without an
    // entry gives an empty list.
    std::vector<std::wstring> ComponentsOnPin(DWORD rawPort, int bit, int) override {
        const auto it = components.find({rawPort, bit});
        return it == components.end() ? std::vector<std::wstring>{} : it->second;
    }
    int CountPinConnections(int pin) override {
        int bit = -1;
        const PortRef ref = chip.GetPinPortRef(pin, &bit);
        return static_cast<int>(ComponentsOnPin(ref.GetRaw(true), bit, -1).size());
    }
};

class ChipViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseLanguageArchive(plat::ProgramPath(L"QuorENGB.zip")));
        ASSERT_EQ(project.chip.Load(L"ATMEGA328P"), 0);
        // Needs the loaded chip, because the port count comes from its definition.
        project.ports = PortState(project.chip.GetPortCount());
        view = new PICView(&project);
        ASSERT_TRUE(view->Create(nullptr));
        view->Move(60, 60);
        view->Show();
        ASSERT_TRUE(uitest::PumpUntil([&] { return view->IsShownOnScreen(); }));
        uitest::Pump(100);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the view may not exist yet.
        // The pump that follows lets a deferred deletion finish while project, which the view
        // points to, is still alive.
        if (view) view->Destroy();
        uitest::Pump();
    }
    // Moves the real pointer onto the pin's box and waits until the window names it.
    bool Hover(int pin) {
        sim.MouseMove(view->GetCanvas()->ClientToScreen(view->PinPoint(pin)));
        return uitest::PumpUntil([&] { return view->GetHoveredPin() == pin; });
    }
    // Finds the lowest pin without an ADC channel whose port reference is valid or not, as asked.
    // Pins count from 1, so 0 means that none was found.
    int FirstPin(bool port) {
        for (int pin = 1; pin <= project.chip.GetPinCount(); ++pin) {
            const bool valid = project.chip.GetPinPortRef(pin).IsValid(project.chip.GetPortCount());
            if (valid == port && project.chip.GetADCChannelOfPin(pin) < 0) return pin;
        }
        return 0;
    }

    FakeProject project;
    PICView* view = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(ChipViewTest, TheBannerNamesThePinUnderThePointerWithItsPortAndComponents) {
    const int portPin = FirstPin(true), supply = FirstPin(false);
    ASSERT_TRUE(portPin && supply);
    int bit = -1;
    const PortRef ref = project.chip.GetPinPortRef(portPin, &bit);
    project.components[{ref.GetRaw(true), bit}] = {L"LED(1).0", L"SWITCH(2).3"};

    ASSERT_TRUE(Hover(portPin));
    EXPECT_TRUE(view->GetCanvas()->HasCapture());
    EXPECT_EQ(view->GetBannerLabels(), LanguageText(201) + L"\n" + LanguageText(203) + L"\n" + LanguageText(194));
    EXPECT_EQ(view->GetBannerValues(), project.chip.GetPinLabel(portPin) + L"\n$" + project.chip.GetPortName(ref) +
                                           L"." + std::to_wstring(bit) + L"\nLED(1).0, SWITCH(2).3");

    ASSERT_TRUE(Hover(supply));
    // A pin without a port has one label but two value lines: its name, and text 204 in place of
    // the port bit.
    EXPECT_EQ(view->GetBannerLabels(), LanguageText(201) + L"\n");
    EXPECT_EQ(view->GetBannerValues(), project.chip.GetPinLabel(supply) + L"\n" + LanguageText(204));

    // Off the window the capture goes; the banner keeps the last pin.
    const wxRect screen = view->GetScreenRect();
    sim.MouseMove(screen.GetRight() + 40, screen.GetBottom() + 40);
    EXPECT_TRUE(uitest::PumpUntil([&] { return !view->GetCanvas()->HasCapture(); }));
    EXPECT_EQ(view->GetHoveredPin(), supply);
}

TEST_F(ChipViewTest, AClickInvertsAPortPinOnlyWhileSimulating) {
    const int portPin = FirstPin(true);
    int bit = -1;
    const PortRef ref = project.chip.GetPinPortRef(portPin, &bit);
    ASSERT_TRUE(Hover(portPin));
    sim.MouseClick();
    // No change is expected here, so there is no condition to wait for and a fixed time is pumped
    // instead.
    uitest::Pump(100);
    EXPECT_FALSE(project.ports.TestBit(ref, bit));

    project.simulating = true;
    // The bit starts clear, so the first click must set it and the second clear it; a click that
    // merely set the bit would fail the second round.
    for (const bool expected : {true, false}) {
        sim.MouseClick();
        EXPECT_TRUE(uitest::PumpUntil([&] { return project.ports.TestBit(ref, bit) == expected; })) << expected;
    }
}

TEST_F(ChipViewTest, TheWindowSizeStaysBetweenThePictureAndOneAndAHalfTimesIt) {
    const wxSize created = view->GetClientSize();
    EXPECT_GE(created.x, view->GetPictureSize().x);
    EXPECT_GT(created.y, view->GetPictureSize().y);
    // The upper limit scales only the picture by 24/16; the rest of the window's height is added
    // unscaled. A picture 400 high in a window created 460 high may grow to 600 + 60 = 660.
    const struct {
        wxSize asked;
        wxSize expected;
    } cases[] = {
        {wxSize(10, 10), created},
        {wxSize(created.x * 3, created.y * 3),
         wxSize(created.x * 24 / 16, view->GetPictureSize().y * 24 / 16 + created.y - view->GetPictureSize().y)},
    };
    for (const auto& c : cases) {
        view->SetClientSize(c.asked);
        uitest::Pump(100);
        EXPECT_NEAR(view->GetClientSize().x, c.expected.x, 1);
        EXPECT_NEAR(view->GetClientSize().y, c.expected.y, 1);
    }
    // A window narrower than tall scales the picture by its width: the pin stays hit.
    const int pin = FirstPin(true);
    // The window still has the largest size from the last case, so PinPoint and the view's hit
    // test have to agree at that size too.
    ASSERT_TRUE(Hover(pin));
}

}  // namespace
