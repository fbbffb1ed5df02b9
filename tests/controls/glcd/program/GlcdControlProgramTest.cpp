// The graphical LCD in the running program as a new user meets it: placed from the displays
// drop-down, its pins connected in the pin dialog, a red foreground and another board chosen
// on its page, a flowchart filling a box in a run (read from the panel's pixels), the HEX
// built, and the board, colour and pins kept over a save and an open.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/radiobut.h>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/glcd/GlcdTexts.h"
#include "document/CBrevantoDoc.h"
#include "model/BVLoopCmd.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::PumpUntil;

constexpr UINT kGlcdDisplays = 660;
// The picture's place in the control.
constexpr int kGlcdPictureLeft = 8, kGlcdPictureTop = 20;

class GlcdControlProgramTest : public apptest::ControlProgramFixture {};

// The screen's colour at a pixel of the display's picture.
wxColour PictureColour(wxWindow* window, const RECT& item, int x, int y) {
    wxClientDC screen(window);
    wxBitmap grab(1, 1);
    wxMemoryDC memory(grab);
    memory.Blit(0, 0, 1, 1, &screen, item.left + kGlcdPictureLeft + x, item.top + kGlcdPictureTop + y);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = grab.ConvertToImage();
    return {image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)};
}

TEST_F(GlcdControlProgramTest, AGraphicalLcdFromTheBarFillsABoxInARunBuildsAndIsKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* placed = Place(*doc, kGlcdDisplays, glcd::kClsidgLCD);
    ASSERT_NE(placed, nullptr);
    // The first board's four lines: CS, CLK, SDA and RESET.
    Connect(*doc, placed,
            {{0, qvexamples::kPortB, 2},
             {1, qvexamples::kPortB, 5},
             {2, qvexamples::kPortB, 3},
             {3, qvexamples::kPortB, 1}});
    IQuorvaneComponentV5Ptr display = placed->GetInterface();

    // Red on the TK715 board.
    ASSERT_TRUE(OpenPages(*doc, placed, [](PropertyFrame& frame) {
        auto* fore = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("cboForeColour", &frame));
        auto* board = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("optBoardType3", &frame));
        if (!fore || !board) return false;
        const int red = fore->FindString(L"Red");
        if (red < 0) return false;
        fore->SetListIndex(red);
        board->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, board->GetId());
        click.SetEventObject(board);
        click.SetInt(1);
        board->GetEventHandler()->ProcessEvent(click);
        return true;
    }));
    plat::ComPtr<IDispatch> control;
    control.QueryFrom(placed->GetControlUnknown());
    EXPECT_EQ(vb::GetLongProperty(control.Get(), L"prop_iForeColour"), 224);
    EXPECT_EQ(vb::GetLongProperty(control.Get(), L"prop_iBoardType"), 3);
    // The new board's pins of the same names keep their lines.
    EXPECT_EQ(display.PinName(1), L"CLK");
    EXPECT_EQ(display.GetBit(1), 5);

    BVFlowline* main = doc->GetFirstMacro();
    CallMacro(main, placed, L"START");
    CallMacro(main, placed, L"BOX", {L"10", L"10", L"40", L"40", L"0", L"1"});
    qvexamples::WhileLoop(main, L"1");

    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(placed->FormatName(1)));
    ASSERT_NE(item, nullptr);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    messages.clear();
    const wxColour red(255, 0, 0);
    ASSERT_TRUE(RunUntil(*doc, [&] { return PictureColour(window, item->GetRect(), 25, 25) == red; }))
        << "no red box on the panel" << Messages();
    const RECT r = item->GetRect();
    // The TK715's 129 x 129 picture: the box's corners red, outside it the background.
    EXPECT_EQ(r.right - r.left, 2 * kGlcdPictureLeft + 129);
    EXPECT_EQ(PictureColour(window, r, 10, 10), red);
    EXPECT_EQ(PictureColour(window, r, 40, 40), red);
    EXPECT_NE(PictureColour(window, r, 41, 41), red);
    EXPECT_NE(PictureColour(window, r, 9, 25), red);
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "glcd-box.qvf", why)) << why;
    const std::wstring name = placed->FormatName(1);
    doc = SaveAndReopen(*doc, "glcd-box.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    plat::ComPtr<IDispatch> reopened;
    reopened.QueryFrom(again->GetControlUnknown());
    EXPECT_EQ(vb::GetLongProperty(reopened.Get(), L"prop_iForeColour"), 224);
    EXPECT_EQ(vb::GetLongProperty(reopened.Get(), L"prop_iBoardType"), 3);
    const int bits[] = {2, 5, 3, 1};
    for (LONG i = 0; i < 4; ++i) {
        EXPECT_EQ(again->GetInterface().GetPort(i), qvexamples::kPortB) << i;
        EXPECT_EQ(again->GetInterface().GetBit(i), bits[i]) << i;
    }
}

}  // namespace
