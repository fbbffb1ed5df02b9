// The quad seven-segment display in the running program as a new user meets it: placed from
// the displays drop-down with the mouse, its anodes and segments connected in the pin dialog,
// its colour and size chosen on its page, a flowchart counting through SHOW_DIGIT in a run
// with the digit read from the panel on the screen, the HEX built, and the project saved and
// opened again with colour, size and pins. Every wait is bounded; message boxes are noted.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/7seg4/7seg4Texts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "document/CBrevantoDoc.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;

constexpr UINT kDisplays = 660;

class Seg4ControlProgramTest : public apptest::ControlProgramFixture {
protected:
};

// The panel's picture of a rectangle as it is on the screen.
wxImage ScreenPicture(wxWindow* window, const wxRect& rect) {
    wxClientDC screen(window);
    wxBitmap grab(rect.width, rect.height);
    wxMemoryDC memory(grab);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    memory.SelectObject(wxNullBitmap);
    return grab.ConvertToImage();
}

// The segments lit in a digit cell of the display's picture (a cell cellWidth by height), as
// the green of the middle of each segment shows them: bit 0 A .. bit 6 G, bit 7 the point.
int LitSegments(const wxImage& picture, int cell, int cellWidth, int height) {
    static constexpr int kMiddles[8][2] = {{40, 8},  {58, 24}, {51, 63}, {27, 79},
                                           {10, 62}, {17, 24}, {34, 43}, {62, 79}};
    int lit = 0;
    for (int s = 0; s < 8; ++s) {
        const int x = cell * cellWidth + kMiddles[s][0] * cellWidth / 70, y = kMiddles[s][1] * height / 87;
        if (picture.GetGreen(x, y) > 140) lit |= 1 << s;
    }
    return lit;
}

TEST_F(Seg4ControlProgramTest, ADisplayFromTheBarCountsInARunBuildsAndIsKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* placed = Place(*doc, kDisplays, sevenseg4::kClsidled7seg4);
    ASSERT_NE(placed, nullptr);
    // The anodes on PORTC bits 3 to 0, the segments on PORTB bits 0 to 7.
    std::vector<Wire> wires;
    for (LONG i = 0; i < 4; ++i) wires.push_back({i, qvexamples::kPortC, 3 - static_cast<int>(i)});
    for (LONG j = 0; j < 8; ++j) wires.push_back({4 + j, qvexamples::kPortB, static_cast<int>(j)});
    Connect(*doc, placed, wires);
    IQuorvaneComponentV5Ptr display = placed->GetInterface();
    EXPECT_TRUE(display.ConnectedOK());
    EXPECT_EQ(display.GetPort(3), qvexamples::kPortC);
    EXPECT_EQ(display.GetBit(3), 0);
    EXPECT_EQ(display.GetPort(11), qvexamples::kPortB);
    EXPECT_EQ(display.GetBit(11), 7);
    // Green, 60 pixels high, on the page.
    ASSERT_TRUE(OpenPages(*doc, placed, [](PropertyFrame& frame) {
        auto* colour = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("ucComboLedCol", &frame));
        auto* size = dynamic_cast<pagewidgets::ScrollBar*>(wxWindow::FindWindowByName("scrollSize", &frame));
        if (!colour || !size) return false;
        colour->SetListIndex(1);
        size->SetValue(60);
        return true;
    }));
    EXPECT_EQ(vb::GetLongProperty(Control(placed).Get(), L"LEDColour"), 1);
    EXPECT_EQ(vb::GetLongProperty(Control(placed).Get(), L"LEDSize"), 60);

    // Each digit in turn shows its number plus one: the last shown is the leftmost, a 4.
    qvexamples::Global(*doc, L"count", VAR_BYTE);
    BVFlowline* main = doc->GetFirstMacro();
    qvexamples::Calc(main, {L"count = 0"});
    BVFlowline* body = qvexamples::WhileLoop(main, L"count < 4")->GetBody();
    CallMacro(body, placed, L"SHOW_DIGIT", {L"count", L"count + 1", L"0"});
    qvexamples::Calc(body, {L"count = count + 1"});
    // Then the program idles, the run going on.
    qvexamples::WhileLoop(main, L"1");

    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(placed->FormatName(1)));
    ASSERT_NE(item, nullptr);
    const RECT r = item->GetRect();
    ASSERT_EQ(r.right - r.left, 192);
    ASSERT_EQ(r.bottom - r.top, 60);
    const wxRect area(r.left, r.top, 192, 60);
    messages.clear();
    // The four, B C F G, in the leftmost cell; the other cells dark.
    const int four = 0x02 | 0x04 | 0x20 | 0x40;
    ASSERT_TRUE(RunUntil(*doc,
                         [&] {
                             const wxImage picture = ScreenPicture(window, area);
                             return LitSegments(picture, 0, 48, 60) == four && LitSegments(picture, 1, 48, 60) == 0 &&
                                    LitSegments(picture, 3, 48, 60) == 0;
                         }))
        << "the panel does not show the count" << Messages();
    EXPECT_EQ(SimPins(placed),
              (std::vector<bool>{false, false, false, true, true, false, false, true, true, false, false, true}));
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "quad.qvf", why)) << why;
    const std::wstring name = placed->FormatName(1);
    doc = SaveAndReopen(*doc, "quad.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"LEDColour"), 1);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"LEDSize"), 60);
    IQuorvaneComponentV5Ptr kept = again->GetInterface();
    for (const Wire& w : wires) {
        EXPECT_EQ(kept.GetPort(w.pin), w.port) << w.pin;
        EXPECT_EQ(kept.GetBit(w.pin), w.bit) << w.pin;
    }
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
