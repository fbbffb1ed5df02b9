// The option strip under a real mouse: click, drag, Ctrl-drag, reversed order, disabled strips.
#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "support/ui/COptionStrip.h"
#include "ui/UiTestSupport.h"

using plat::ui::WS_DISABLED;
using plat::ui::WS_VISIBLE;

namespace {

class OptionStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = std::make_unique<uitest::TestFrame>(wxSize(400, 200), wxPoint(80, 80));
        // A frame stretches a lone child over its client area: the strips sit on a panel.
        m_panel = new wxPanel(m_frame->get());
        m_strip = new COptionStrip;
        ASSERT_TRUE(m_strip->Create(m_panel, 1200, WS_VISIBLE, wxRect(20, 20, 200, 40)));
        m_strip->SetRange(0, 8, 1, 0);
        m_strip->SetCellFlags(OptionStripCells::kClickable, 0xFF);
        uitest::Pump(50);
    }
    // The screen centre of the cell with that index.
    wxPoint CellPoint(int index) const {
        for (int p = 0; p < 8; ++p)
            if (m_strip->GetCells().IndexAt(p) == index) {
                const wxRect r = m_strip->GetCellRect(p);
                return m_strip->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
            }
        return {};
    }
    void Click(int index) {
        m_sim.MouseMove(CellPoint(index));
        uitest::Pump(20);
        m_sim.MouseClick();
        uitest::Pump(40);
    }
    void Drag(const std::vector<int>& cells, bool ctrl = false) {
        m_sim.MouseMove(CellPoint(cells.front()));
        uitest::Pump(20);
        if (ctrl) m_sim.KeyDown(WXK_CONTROL);
        m_sim.MouseDown();
        uitest::Pump(20);
        for (int c : cells) {
            // Two steps per cell, the second inside it: a cell is toggled once however the mouse wobbles.
            m_sim.MouseMove(CellPoint(c) + wxPoint(-3, 0));
            uitest::Pump(15);
            m_sim.MouseMove(CellPoint(c) + wxPoint(2, 1));
            uitest::Pump(15);
        }
        m_sim.MouseUp();
        if (ctrl) m_sim.KeyUp(WXK_CONTROL);
        uitest::Pump(40);
    }
    std::unique_ptr<uitest::TestFrame> m_frame;
    wxPanel* m_panel = nullptr;
    COptionStrip* m_strip = nullptr;
    wxUIActionSimulator m_sim;
};

}  // namespace

TEST_F(OptionStripTest, GeometryAndReversedOrder) {
    for (int p = 0; p < 8; ++p) {
        const wxRect r = m_strip->GetCellRect(p);
        EXPECT_EQ(r.x, 25 * p);
        EXPECT_EQ(r.width, 14);
        EXPECT_EQ(r.height, 14);
    }
    EXPECT_EQ(m_strip->HitTest(wxPoint(5, 33)), 0);
    m_strip->SetReversed(true);
    EXPECT_EQ(m_strip->HitTest(wxPoint(5, 33)), 7) << "cell 7 is drawn at the left";
    m_strip->SetCellFlags(OptionStripCells::kOn, 0x0F);
    m_strip->SetRange(0, 4, 1, 0);
    EXPECT_EQ(m_strip->GetCellBits(OptionStripCells::kOn), 0x0Fu);
    EXPECT_GT(m_strip->GetLabelBox().x, 2);
}

TEST_F(OptionStripTest, ClicksDragsAndCtrlDrags) {
    m_strip->SetReversed(true);
    Click(0);
    Click(3);
    EXPECT_EQ(m_strip->GetCellBits(OptionStripCells::kOn), 9u);
    Click(3);
    EXPECT_EQ(m_strip->GetCellBits(OptionStripCells::kOn), 1u);
    // Reversed: index 5 is left of index 2; dragging from 5 to 2 toggles 5, 4, 3, 2 once each.
    Drag({5, 4, 3, 2});
    EXPECT_EQ(m_strip->GetCellBits(OptionStripCells::kOn), 0x3Du);
    // Ctrl-drag from 6 (off) over 5 and 4 (on): all become on; from 6 (now on) over 7: both off.
    Drag({6, 5, 4}, true);
    EXPECT_EQ(m_strip->GetCellBits(OptionStripCells::kOn), 0x7Du);
    Drag({6, 7}, true);
    EXPECT_EQ(m_strip->GetCellBits(OptionStripCells::kOn), 0x3Du);
    EXPECT_FALSE(m_strip->GetCells().IsTracking());
}

TEST_F(OptionStripTest, CellsThatCannotBeClickedAndDisabledStrips) {
    m_strip->SetCellFlags(OptionStripCells::kClickable, 0xF0);
    Click(1);
    EXPECT_EQ(m_strip->GetCellBits(OptionStripCells::kOn), 0u);
    Click(6);
    EXPECT_EQ(m_strip->GetCellBits(OptionStripCells::kOn), 0x40u);

    auto* placeholder = new wxStaticText(m_panel, 1201, "", wxPoint(20, 100), wxSize(200, 40));
    auto* disabled = new COptionStrip;
    ASSERT_TRUE(disabled->CreateOver(m_panel, 1202, WS_VISIBLE | WS_DISABLED, placeholder));
    EXPECT_FALSE(placeholder->IsShown());
    EXPECT_EQ(disabled->GetRect(), wxRect(20, 100, 200, 40));
    EXPECT_FALSE(disabled->IsInteractive());
    disabled->SetRange(0, 8, 1, 0);
    disabled->SetCellFlags(OptionStripCells::kClickable, 0xFF);
    uitest::Pump(30);
    const wxRect r = disabled->GetCellRect(2);
    m_sim.MouseMove(disabled->ClientToScreen(wxPoint(r.x + 7, r.y + 7)));
    uitest::Pump(20);
    m_sim.MouseClick();
    uitest::Pump(40);
    EXPECT_EQ(disabled->GetCellBits(OptionStripCells::kOn), 0u);
}
