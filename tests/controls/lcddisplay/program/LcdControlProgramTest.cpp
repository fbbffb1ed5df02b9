// The character LCD in the running program as a new user meets it: placed from the displays
// drop-down, its six pins connected in the pin dialog, its background chosen on its page, a
// flowchart printing a counter on it in a run (the digits read from the panel's pixels), the
// HEX built, and the display kept over a save and an open.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/lcddisplay/LcdTexts.h"
#include "document/CBrevantoDoc.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::PumpUntil;

constexpr UINT kDisplays = 660;

class LcdControlProgramTest : public apptest::ControlProgramFixture {};

// Pixels of the text colour (black) in a cell of the display as the screen shows it.
int DarkPixels(wxWindow* window, const RECT& item, int column, int row) {
    const int x = item.left + 2 + column * 17, y = item.top + 2 + row * 22;
    wxClientDC screen(window);
    wxBitmap grab(15, 20);
    wxMemoryDC memory(grab);
    memory.Blit(0, 0, 15, 20, &screen, x, y);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = grab.ConvertToImage();
    int dark = 0;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 15; ++i)
            dark += image.GetRed(i, j) < 60 && image.GetGreen(i, j) < 60 && image.GetBlue(i, j) < 60;
    return dark;
}

TEST_F(LcdControlProgramTest, ALcdFromTheBarPrintsACounterInARunBuildsAndIsKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* placed = Place(*doc, kDisplays, lcd::kClsidLCDDisplay);
    ASSERT_NE(placed, nullptr);
    std::vector<Wire> wires;
    for (int i = 0; i < 6; ++i) wires.push_back({i, qvexamples::kPortB, i});
    Connect(*doc, placed, wires);
    IQuorvaneComponentV5Ptr display = placed->GetInterface();
    EXPECT_TRUE(display.ConnectedOK());
    ASSERT_TRUE(OpenPages(*doc, placed, [](PropertyFrame& frame) {
        auto* back = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("ucComboBackCol", &frame));
        if (!back) return false;
        back->SetListIndex(6);
        return true;
    }));
    plat::ComPtr<IDispatch> control;
    control.QueryFrom(placed->GetControlUnknown());
    EXPECT_EQ(vb::GetLongProperty(control.Get(), L"BackColour"), 6);

    qvexamples::Global(*doc, L"count", VAR_BYTE);
    BVFlowline* main = doc->GetFirstMacro();
    CallMacro(main, placed, L"START");
    BVFlowline* body = qvexamples::WhileLoop(main, L"1")->GetBody();
    CallMacro(body, placed, L"CURSOR", {L"0", L"0"});
    CallMacro(body, placed, L"PRINT_NUM", {L"count"});
    qvexamples::Calc(body, {L"count = count + 1"});

    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(placed->FormatName(1)));
    ASSERT_NE(item, nullptr);
    const RECT r = item->GetRect();
    EXPECT_EQ(r.right - r.left, 274);
    EXPECT_EQ(r.bottom - r.top, 46);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    messages.clear();
    // Two digits and more: the counter has passed 9 on the panel.
    ASSERT_TRUE(RunUntil(*doc, [&] { return DarkPixels(window, r, 1, 0) > 5 && DarkPixels(window, r, 0, 0) > 5; }))
        << "no counter on the panel" << Messages();
    EXPECT_EQ(DarkPixels(window, r, 0, 1), 0);
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "lcd-counter.qvf", why)) << why;
    const std::wstring name = placed->FormatName(1);
    doc = SaveAndReopen(*doc, "lcd-counter.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    plat::ComPtr<IDispatch> reopened;
    reopened.QueryFrom(again->GetControlUnknown());
    EXPECT_EQ(vb::GetLongProperty(reopened.Get(), L"BackColour"), 6);
    EXPECT_EQ(vb::GetLongProperty(reopened.Get(), L"LCDsize"), 1);
    for (LONG i = 0; i < 6; ++i) {
        EXPECT_EQ(again->GetInterface().GetPort(i), qvexamples::kPortB);
        EXPECT_EQ(again->GetInterface().GetBit(i), i);
    }
}

}  // namespace
