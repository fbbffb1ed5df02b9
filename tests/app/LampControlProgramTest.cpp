// The lamp controls in the running program as a new user meets them: an LED placed from the
// outputs drop-down and connected to PORTB bit 0 in the pin dialog lights on the screen
// while an output icon drives the pin in a run; an LED whose colour is chosen on its page,
// switched by its own macro icons, lit in a run, built into a HEX file and kept over a save
// and an open; a project holding an LED, an RGB LED and an LED array saved and reopened
// keeps each control's properties and pins. Every wait is bounded; message boxes are noted.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/led/LedTexts.h"
#include "controls/ledarray/LedArrayTexts.h"
#include "controls/ledrgb/LedRgbTexts.h"
#include "document/CBrevantoDoc.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVTreeWalk.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::PumpUntil;

class LampControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static CPanelComponent* PanelItem(BVComponent* c) {
        auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
        return window ? dynamic_cast<CPanelComponent*>(window->FindItem(c->FormatName(1))) : nullptr;
    }
};

// The colour of a point of a window as it is on the screen.
wxColour ScreenColour(wxWindow* window, const wxPoint& at) {
    wxClientDC screen(window);
    wxBitmap grab(1, 1);
    wxMemoryDC memory(grab);
    memory.Blit(0, 0, 1, 1, &screen, at.x, at.y);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = grab.ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

TEST_F(LampControlProgramTest, AnLedOnPortBBitZeroLightsWhileAnOutputIconDrivesThePin) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* placed = Place(*doc, kOutputs, led::kClsidLED);
    ASSERT_NE(placed, nullptr);
    Connect(*doc, placed, {{0, qvexamples::kPortB, 0}});
    IQuorvaneComponentV5Ptr led = placed->GetInterface();
    EXPECT_EQ(led.GetPort(0), qvexamples::kPortB);
    EXPECT_EQ(led.GetBit(0), 0);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    qvexamples::Output(body, qvexamples::kPortB, L"1", 1);

    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    CPanelComponent* item = PanelItem(placed);
    ASSERT_NE(item, nullptr);
    const RECT r = item->GetRect();
    EXPECT_EQ(r.right - r.left, 24);
    EXPECT_EQ(r.bottom - r.top, 24);
    Frame().Raise();
    const wxPoint centre(r.left + 12, r.top + 16);
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    PumpUntil([] { return false; }, 100);
    const wxColour dark = ScreenColour(window, centre);
    EXPECT_LT(dark.Red(), 200) << "lit before the run";

    messages.clear();
    ASSERT_TRUE(RunUntil(*doc,
                         [&] {
                             const wxColour c = ScreenColour(window, centre);
                             return c.Red() > 230 && c.Green() < 60 && c.Blue() < 60;
                         }))
        << "the LED does not light on the panel" << Messages();
    EXPECT_EQ(SimPins(placed), std::vector<bool>{true});
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();
}

// The whole way of a control through the program: placed, connected, its page, its macros
// by icons in a run, the HEX built, saved and opened again.
TEST_F(LampControlProgramTest, AnLedSwitchedByItsMacroIconsLightsBuildsAndIsKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* placed = Place(*doc, kOutputs, led::kClsidLED);
    ASSERT_NE(placed, nullptr);
    const std::vector<std::wstring> said = Connect(*doc, placed, {{0, qvexamples::kPortD, 5}});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], FormatMessageText(LanguageText(205), {plat::Trim(placed->GetInterface().PinName(0))}));
    ASSERT_TRUE(OpenPages(*doc, placed, [](PropertyFrame& frame) {
        auto* colour = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("ucComboColour", &frame));
        if (!colour) return false;
        colour->SetListIndex(2);
        return true;
    }));
    EXPECT_EQ(vb::GetLongProperty(Control(placed).Get(), L"LEDColour"), 2);

    // Off, then on, then a loop doing nothing: the pin stays high however the run's slices fall
    // (one that switched it off and on every turn could be sampled after each off).
    BVFlowline* main = doc->GetFirstMacro();
    CallMacro(main, placed, L"LED_OFF");
    CallMacro(main, placed, L"LED_ON");
    qvexamples::WhileLoop(main, L"1");
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return SimPins(placed) == std::vector<bool>{true}; })) << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "led-macros.qvf", why)) << why;
    const std::wstring name = placed->FormatName(1);
    doc = SaveAndReopen(*doc, "led-macros.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"LEDColour"), 2);
    EXPECT_EQ(again->GetInterface().GetPort(0), qvexamples::kPortD);
    EXPECT_EQ(again->GetInterface().GetBit(0), 5);
    std::vector<std::wstring> calls;
    for (BVCommand* icon = doc->GetFirstMacro()->GetFirstCommand(); icon;
         icon = GetNextCommand(icon, nullptr, kWalkAll))
        if (auto* call = dynamic_cast<BVMacroCallCmd*>(icon); call && call->IsComponentCall())
            calls.push_back(call->GetComponentName() + L"." + call->GetMacroName());
    EXPECT_EQ(calls, (std::vector<std::wstring>{name + L".LED_OFF", name + L".LED_ON"}));
}

TEST_F(LampControlProgramTest, AProjectWithTheThreeLampsIsSavedAndReopened) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    const std::vector<CLSID> classes = {led::kClsidLED, ledrgb::kClsidLEDRGB, ledarray::kClsidLEDarray};
    std::vector<std::wstring> names;
    LONG placedPort = -2;
    for (size_t i = 0; i < classes.size(); ++i) {
        BVComponent* c = Place(*doc, kOutputs, classes[i]);
        ASSERT_NE(c, nullptr);
        names.push_back(c->FormatName(1));
        plat::ComPtr<IDispatch> d = Control(c);
        IQuorvaneComponentV5Ptr p = c->GetInterface();
        if (i == 0) {
            vb::PutLongProperty(d.Get(), L"LEDColour", 2);
            vb::PutLongProperty(d.Get(), L"LEDPolarity", 0);
            Connect(*doc, c, {{0, qvexamples::kPortD, 6}});
        } else if (i == 1) {
            vb::PutLongProperty(d.Get(), L"LEDShape", 3);
            vb::PutLongProperty(d.Get(), L"LEDSizeX", 36);
            Connect(*doc, c, {{2, qvexamples::kPortC, 3}});
        } else {
            placedPort = p.GetPort(0);
            vb::PutLongProperty(d.Get(), L"LEDNumber", 3);
            vb::PutLongProperty(d.Get(), L"LEDOrient", 1);
            vb::PutStringProperty(d.Get(), L"Label1", L"Fan");
            p.PutPort(0, qvexamples::kPortB);
            p.PutBit(3, 7);
        }
    }
    doc = SaveAndReopen(*doc, "lamps.qvf");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetComponentCount(), 3);
    BVComponent *single = doc->FindComponent(names[0]), *rgb = doc->FindComponent(names[1]),
                *array = doc->FindComponent(names[2]);
    ASSERT_TRUE(single && rgb && array);
    EXPECT_EQ(vb::GetLongProperty(Control(single).Get(), L"LEDColour"), 2);
    EXPECT_EQ(vb::GetLongProperty(Control(single).Get(), L"LEDPolarity"), 0);
    EXPECT_EQ(single->GetInterface().GetPort(0), qvexamples::kPortD);
    EXPECT_EQ(single->GetInterface().GetBit(0), 6);
    EXPECT_EQ(vb::GetLongProperty(Control(rgb).Get(), L"LEDShape"), 3);
    EXPECT_EQ(vb::GetLongProperty(Control(rgb).Get(), L"LEDSizeX"), 36);
    EXPECT_EQ(rgb->GetInterface().GetPort(2), qvexamples::kPortC);
    EXPECT_EQ(rgb->GetInterface().GetBit(2), 3);
    EXPECT_EQ(vb::GetLongProperty(Control(array).Get(), L"LEDNumber"), 3);
    EXPECT_EQ(vb::GetLongProperty(Control(array).Get(), L"LEDOrient"), 1);
    EXPECT_EQ(vb::GetStringProperty(Control(array).Get(), L"Label1"), L"Fan");
    EXPECT_EQ(array->GetInterface().PinCount(), 4);
    EXPECT_EQ(array->GetInterface().GetPort(0), qvexamples::kPortB);
    // Made with pin 0's port as placed, before pin 0 was connected.
    EXPECT_EQ(array->GetInterface().GetPort(3), placedPort);
    EXPECT_EQ(array->GetInterface().GetBit(3), 7);
    // The reopened panel shows each at its size: a column of four 24-pixel LEDs with texts.
    CPanelComponent* item = PanelItem(array);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetRect().bottom - item->GetRect().top, 96);
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
