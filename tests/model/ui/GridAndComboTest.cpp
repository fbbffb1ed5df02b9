// The expression grid and the expression combo box: cell kinds, positions, scrolling in tenths
// of a row, column borders dragged with a real mouse, focus movement, and the combo's whole
// lines, button and disabled state.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "engine/KTE_Exception.h"
#include "model/DocFixture.h"
#include "model/ValidatorData.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "model/ui/CSyntaxGrid.h"
#include "support/ui/CMenuDDown.h"
#include "ui/UiTestSupport.h"

namespace {

// Gives each test a grid of three columns inside a real frame: two disabled text columns of fixed
// width and one value column, tied to a macro, a document and a validator list. AddRows fills the
// rows, Pos packs row and column for the grid's calls, and Key and FocusIn drive and observe the
// focus. Window changes settle through events, hence the Pump calls before a test looks at the
// result.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = std::make_unique<uitest::TestFrame>(wxSize(640, 420), wxPoint(100, 100));
        m_panel = new wxPanel(m_frame->get(), wxID_ANY, wxPoint(0, 0), m_frame->get()->GetClientSize());
        m_grid = new CSyntaxGrid;
        ASSERT_TRUE(m_grid->Create(m_panel, 1500, 0, wxRect(10, 10, 420, 200)));
        // The height is counted from the row height h: h + 1 for the header, then five rows at a
        // pitch of h + 2, less the gap of 2 after the last. With h = 20 that is 21 + 110 - 2 =
        // 129. The scroll tests depend on exactly five rows fitting.
        const int h = m_grid->GetRowHeight();
        // Exactly five rows fit in the area below the header.
        m_grid->SetClientSize(420, h + 1 + 5 * (h + 2) - 2);
        m_doc.globals.AddVariable(L"x", VAR_INT, L"");
        m_doc.Add(&m_macro);
        m_grid->SetValidatorList(&m_list);
        m_grid->SetContext(L"@exp", &m_macro);
        // Columns have to come before the first row, since AddColumn returns -1 once rows exist;
        // until then it returns the index of the new column.
        EXPECT_EQ(m_grid->AddColumn(80, L"Name", CSyntaxGrid::kDisabled), 0);
        EXPECT_EQ(m_grid->AddColumn(60, L"Type", CSyntaxGrid::kDisabled), 1);
        EXPECT_EQ(m_grid->AddColumn(-1, L"Value", 0xE001), 2);
        uitest::Pump(30);
    }
    // Can be called more than once in a test: names come from the index AddRow returns, so
    // AddRows(5) followed by AddRows(2) ends with p5 and p6. Each row adds one validator record,
    // which keeps record i matched to row i.
    void AddRows(int n) {
        for (int i = 0; i < n; ++i) {
            const int row = m_grid->AddRow();
            CSyntaxGrid::CellPos pos;
            m_grid->MakeCellPos(row, 0, pos);
            m_grid->SetCellText(pos, L"p" + std::to_wstring(row));
            // Moves the same position from the name cell to the value cell; the row in it stays.
            m_grid->SetCellColumn(2, pos);
            ValidatorData record;
            record.ownerMacro = &m_macro;
            record.grammar = L"@exp";
            m_grid->SetCellValidator(pos, m_list.Add(record));
        }
        uitest::Pump(30);
    }
    // Drops the success flag of MakeCellPos, so a test about a refused position calls MakeCellPos
    // itself.
    CSyntaxGrid::CellPos Pos(int row, int column) const {
        CSyntaxGrid::CellPos pos;
        m_grid->MakeCellPos(row, column, pos);
        return pos;
    }
    // Measured relative to the cell's parent window, so row 0 gives 0 when the grid is not
    // scrolled.
    int CellTop(int row) const { return m_grid->GetCellWindow(Pos(row, 0))->GetPosition().y; }
    // Climbs from the focused window to its parents, because the focus in a value cell sits in the
    // editor while GetCellWindow returns the combo around it.
    bool FocusIn(int row, int column) const {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == m_grid->GetCellWindow(Pos(row, column))) return true;
        return false;
    }
    // Hands a made-up key event straight to the grid's area, so the result does not depend on the
    // window system delivering a key. The focus test ends with a real key for comparison.
    void Key(int code) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        ForwardKey(m_grid->GetArea(), key);
        uitest::Pump(30);
    }

    // The macro, document and list are declared before the frame and so are destroyed after it,
    // which keeps them alive while the windows that point at them go. The panel and the grid are
    // plain pointers because their parent windows delete them.
    qvfix::TestMacro m_macro{L"Main"};
    qvfix::TestDoc m_doc;
    ValidatorList m_list;
    std::unique_ptr<uitest::TestFrame> m_frame;
    wxPanel* m_panel = nullptr;
    CSyntaxGrid* m_grid = nullptr;
};

}  // namespace

TEST_F(GridTest, CellsOfEachKindAndPositionsThatDoNotExist) {
    AddRows(2);
    EXPECT_EQ(m_grid->AddColumn(50, L"Late", 0), -1) << "no column once rows exist";
    EXPECT_EQ(m_grid->GetColumnCount(), 3);
    EXPECT_EQ(m_grid->GetRowCount(), 2);
    EXPECT_EQ(m_grid->GetCellText(Pos(1, 0)), L"p1");
    EXPECT_EQ(CSyntaxGrid::GetCellControlId(Pos(1, 2)), 1 * 65536 + 2) << "row in the high half of the id";
    // The name cell is a flat, disabled single-line editor; the value cell a combo whose editor
    // knows the context and its validator record.
    CSyntaxControl* name = m_grid->GetCellEditor(Pos(0, 0));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->IsEnabled());
    EXPECT_TRUE(name->IsSingleLine());
    auto* combo = dynamic_cast<CQVSyntaxCombobox*>(m_grid->GetCellWindow(Pos(1, 2)));
    ASSERT_NE(combo, nullptr);
    auto* value = dynamic_cast<CQVSyntaxControl*>(m_grid->GetCellEditor(Pos(1, 2)));
    ASSERT_EQ(value, combo->GetEditor());
    EXPECT_EQ(value->GetPrefix(), L"@exp");
    EXPECT_EQ(value->GetMacro(), &m_macro);
    m_grid->SetCellText(Pos(1, 2), L"x +");
    // Colours the text explicitly so that the check has run before the record is read. Record 1 is
    // the one AddRows made for row 1.
    value->Colourise(0, 3);
    EXPECT_EQ(m_list.GetAt(1).text, L"x +") << "the cell checks through its own record";

    CSyntaxGrid::CellPos pos = Pos(0, 0);
    EXPECT_FALSE(m_grid->MakeCellPos(2, 0, pos));
    // OffsetCellPos changes the position it is given, so each call first sets pos back to cell (0,
    // 0) inside the argument. Column 0 + 3 is past the last index, 2, and is refused; one row down
    // and two columns right gives (1, 2).
    EXPECT_FALSE(m_grid->OffsetCellPos(0, 3, pos = Pos(0, 0)));
    EXPECT_TRUE(m_grid->OffsetCellPos(1, 2, pos = Pos(0, 0)));
    EXPECT_EQ(pos, Pos(1, 2));
    // The row is in the high half of a position, so these are column 5 of row 0 and row 7, column
    // 0. Reading gives an empty text, and the other calls must pass without effect.
    for (CSyntaxGrid::CellPos missing : {Pos(0, 0) + 5, (CSyntaxGrid::CellPos{7} << 16)}) {
        EXPECT_EQ(m_grid->GetCellText(missing), L"");
        m_grid->SetCellText(missing, L"ignored");
        m_grid->SetCellTooltip(missing, L"ignored");
        m_grid->FocusCell(missing);
    }
    m_grid->RemoveRowsFrom(1);
    EXPECT_EQ(m_grid->GetRowCount(), 1);
    EXPECT_EQ(m_grid->GetCellWindow(Pos(1, 2)), nullptr);
}

// Positions count tenths of a row: seven rows with room for five leave two hidden, so the range is
// 20. With a step of 22 pixels, one line down puts row 2 at 1.9 * 22 = 41.8, cut to 41.
TEST_F(GridTest, ScrollsInTenthsOfARowAndHidesOnlyRowsWhollyOutside) {
    AddRows(5);
    EXPECT_EQ(m_grid->GetHiddenRows(), 0);
    AddRows(2);
    ASSERT_EQ(m_grid->GetHiddenRows(), 2);
    EXPECT_EQ(m_grid->GetScrollRange(), 20);
    const int step = m_grid->GetRowHeight() + 2;
    EXPECT_EQ(CellTop(2), 2 * step);
    m_grid->ScrollGrid(CSyntaxGrid::Scroll::LineDown);
    EXPECT_EQ(m_grid->GetScrollPosition(), 1);
    EXPECT_EQ(CellTop(2), static_cast<int>((2 - 0.1) * step));
    // At position 1 the area covers rows 0.1 to 5.1, so six rows are partly or wholly in view and
    // row 6 is the first one outside.
    EXPECT_TRUE(m_grid->GetCellWindow(Pos(0, 0))->IsShown()) << "partly above the area";
    EXPECT_TRUE(m_grid->GetCellWindow(Pos(5, 0))->IsShown()) << "partly below the area";
    EXPECT_FALSE(m_grid->GetCellWindow(Pos(6, 0))->IsShown());
    // The thumb value is an absolute position, not a distance: from 1 the grid goes to 10, which
    // puts row 1 at the top.
    m_grid->ScrollGrid(CSyntaxGrid::Scroll::Thumb, 10);
    EXPECT_FALSE(m_grid->GetCellWindow(Pos(0, 0))->IsShown()) << "wholly above";
    EXPECT_EQ(CellTop(1), 0);
    // The wheel moves one unit per notch; the position stays in the range.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    // A negative rotation scrolls down, so 10 becomes 11.
    wheel.m_wheelRotation = -120;
    m_grid->GetArea()->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(m_grid->GetScrollPosition(), 11);
    // Both ends are tested by asking for more: a page down at 20 stays at 20, and below a line up
    // at 0 stays at 0.
    m_grid->ScrollGrid(CSyntaxGrid::Scroll::Bottom);
    m_grid->ScrollGrid(CSyntaxGrid::Scroll::PageDown);
    EXPECT_EQ(m_grid->GetScrollPosition(), 20);
    m_grid->ScrollGrid(CSyntaxGrid::Scroll::Top);
    m_grid->ScrollGrid(CSyntaxGrid::Scroll::LineUp);
    EXPECT_EQ(m_grid->GetScrollPosition(), 0);
    // Focusing a row below the area scrolls it into view.
    m_grid->FocusCell(Pos(6, 2));
    EXPECT_GT(m_grid->GetScrollPosition(), 0);
    // Bringing a row into view ends on a whole row, hence a multiple of ten.
    EXPECT_EQ(m_grid->GetScrollPosition() % 10, 0);
    // Removing the extra rows removes the scroll bar.
    m_grid->RemoveRowsFrom(5);
    EXPECT_EQ(m_grid->GetHiddenRows(), 0);
    EXPECT_EQ(CellTop(0), 0);
}

TEST_F(GridTest, ColumnBordersDraggedWithTheMouseKeepColumnsWiderThan32) {
    AddRows(1);
    const int y = m_grid->GetRowHeight() / 2;
    struct Hit {
        int x, column;
    };
    // With widths 80 and 60 the borders are aimed at through x = 82 and 142. The first one is
    // caught from 75 to 90 and missed at 91; 20 and 400 are away from both.
    for (const Hit& h : {Hit{82, 0}, Hit{75, 0}, Hit{90, 0}, Hit{91, -1}, Hit{142, 1}, Hit{20, -1}, Hit{400, -1}}) {
        SCOPED_TRACE(h.x);
        EXPECT_EQ(m_grid->HitTestColumnEdge(h.x, y), h.column);
    }
    EXPECT_EQ(m_grid->HitTestColumnEdge(82, m_grid->GetRowHeight() + 1), -1) << "only in the header band";

    wxUIActionSimulator sim;
    // Moves the real pointer in steps of 5 pixels and pumps after each, so the grid sees a drag
    // and not one jump. A distance of 0 makes no steps and is a press and release on the spot.
    auto drag = [&](int fromX, int dx) {
        sim.MouseMove(m_grid->ClientToScreen(wxPoint(fromX, y)));
        uitest::Pump(30);
        sim.MouseDown();
        uitest::Pump(30);
        const int steps = std::abs(dx) / 5;
        for (int i = 1; i <= steps; ++i) {
            sim.MouseMove(m_grid->ClientToScreen(wxPoint(fromX + (dx > 0 ? 5 : -5) * i, y)));
            uitest::Pump(15);
        }
        // The end point once more, so a motion the server merged or dropped still arrives
        // before the button is let go.
        sim.MouseMove(m_grid->ClientToScreen(wxPoint(fromX + dx, y)));
        uitest::Pump(60);
        sim.MouseUp();
        uitest::Pump(30);
    };
    // The two columns share the change: 80 and 60 become 100 and 40, and the sum stays 140.
    drag(82, 20);
    EXPECT_EQ(m_grid->GetColumnWidth(0), 100);
    EXPECT_EQ(m_grid->GetColumnWidth(1), 40);
    // The border is now at 102. Going left by 100 would leave no width, so the drag must stop
    // above 32; steps of 5 explain the upper limit of 37.
    drag(102, -100);
    EXPECT_GT(m_grid->GetColumnWidth(0), 32);
    EXPECT_LE(m_grid->GetColumnWidth(0), 37);
    EXPECT_EQ(m_grid->GetColumnWidth(0) + m_grid->GetColumnWidth(1), 140);
    const int before = m_grid->GetColumnWidth(1);
    // First a press without movement, then column 1's border pulled far to the right. That border
    // takes its width from the value column, which must keep more than 32 of the 420 pixels.
    drag(m_grid->GetColumnWidth(0) + 2, 0);
    drag(m_grid->GetColumnWidth(0) + m_grid->GetColumnWidth(1) + 2, 400);
    EXPECT_GT(420 - (m_grid->GetColumnWidth(0) + m_grid->GetColumnWidth(1) + 2), 32)
        << "the value column keeps its room";
    EXPECT_GE(m_grid->GetColumnWidth(1), before);
    EXPECT_EQ(m_grid->GetCellWindow(Pos(0, 1))->GetPosition().x, m_grid->GetColumnWidth(0)) << "cells follow";
}

TEST_F(GridTest, FocusSkipsDisabledColumnsAndMovesByRows) {
    AddRows(7);
    m_grid->SetFocus();
    EXPECT_TRUE(uitest::PumpUntil([&] { return FocusIn(0, 2); }, 2000)) << "the first enabled cell";
    m_grid->FocusCell(Pos(6, 2));
    ASSERT_TRUE(uitest::PumpUntil([&] { return FocusIn(6, 2); }, 2000));
    Key(WXK_DOWN);
    EXPECT_TRUE(FocusIn(6, 2)) << "Down on the last row does nothing";
    // The wrap from the last row also has to scroll back, or the newly focused row 0 would be out
    // of view.
    Key(WXK_TAB);
    EXPECT_TRUE(uitest::PumpUntil([&] { return FocusIn(0, 2); }, 2000)) << "Tab wraps to row 0";
    EXPECT_EQ(m_grid->GetScrollPosition(), 0);
    Key(WXK_UP);
    // Checked directly, as Key has already pumped and a focus that must not move gives nothing to
    // wait for.
    EXPECT_TRUE(FocusIn(0, 2));
    // A real Down key in a single-line value editor moves to the next row.
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    EXPECT_TRUE(uitest::PumpUntil([&] { return FocusIn(1, 2); }, 2000));
}

TEST(ExpressionCombo, HeightInWholeLines) {
    struct Case {
        int d, height, expected;
    };
    // The height is d times a whole number of lines plus 7. For 13 and 40, (40 - 7) / 13 is about
    // 2.5 and gives 3 lines, 46; for 16 and 60, about 3.3 gives 3 lines, 55. At least one line
    // remains, and a d of 0 leaves the height as it was.
    for (const Case& c : {Case{13, 40, 46}, Case{13, 17, 20}, Case{13, 7, 20}, Case{0, 33, 33}, Case{16, 60, 55}}) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(CQVSyntaxCombobox::WholeLineHeight(c.d, c.height), c.expected);
    }
    uitest::TestFrame frame;
    auto* panel = new wxPanel(frame.get(), wxID_ANY, wxPoint(0, 0), frame.get()->GetClientSize());
    for (int height : {17, 40, 61}) {
        SCOPED_TRACE(height);
        auto* combo = new CQVSyntaxCombobox;
        ASSERT_TRUE(combo->Create(panel, 1600 + height, true, wxRect(10, 10, 200, height)));
        const int d = combo->GetButtonSize();
        ASSERT_GT(d, 0);
        EXPECT_EQ(combo->GetSize().y, CQVSyntaxCombobox::WholeLineHeight(d, height));
        EXPECT_EQ((combo->GetSize().y - 7) % d, 0);
        // Editor and button share the width of 200: with d = 13 the editor takes 180 and the
        // button starts at 180 and is 20 wide.
        EXPECT_EQ(combo->GetEditor()->GetSize().x, 200 - d - 7);
        EXPECT_EQ(combo->GetButton()->GetRect(), wxRect(200 - d - 7, 0, d + 7, d + 7));
        combo->Destroy();
    }
}

TEST(ExpressionCombo, AGivenButtonIsMovedAndADisabledComboIgnoresPresses) {
    uitest::TestFrame frame;
    auto* panel = new wxPanel(frame.get(), wxID_ANY, wxPoint(0, 0), frame.get()->GetClientSize());
    int notices = 0;
    // Bound on the panel, the combo's parent, so a count means the notice has passed through the
    // combo.
    panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++notices; });
    auto* button = new CMenuDDown;
    ASSERT_TRUE(button->Create(panel, 1700, 0, wxRect(300, 300, 10, 10)));
    auto* combo = new CQVSyntaxCombobox;
    ASSERT_TRUE(combo->Create(panel, 1601, true, wxRect(20, 20, 240, 30), nullptr, button));
    EXPECT_EQ(combo->GetButton(), button);
    EXPECT_EQ(button->GetId(), 1700) << "moved, not created again";
    EXPECT_EQ(button->GetParent(), combo);
    uitest::Pump(40);
    // The button tells the combo, which lets the notice go on to the panel.
    button->SetNotifyParent(true);
    wxUIActionSimulator sim;
    // Taken after the button was moved into the combo and in screen coordinates, which the
    // simulator uses.
    const wxPoint centre = button->GetScreenRect().GetPosition() + button->GetSize() / 2;
    sim.MouseMove(centre);
    uitest::Pump(30);
    sim.MouseClick();
    EXPECT_TRUE(uitest::PumpUntil([&] { return notices == 1; }, 2000));
    combo->Enable(false);
    EXPECT_FALSE(combo->GetEditor()->IsEnabled());
    EXPECT_FALSE(button->IsButtonEnabled());
    // The pointer still rests on the button from the first click. A press that must do nothing
    // cannot be waited for, so a fixed pump follows.
    sim.MouseClick();
    uitest::Pump(80);
    EXPECT_EQ(notices, 1);
}

TEST(ExpressionCombo, EnterInItsEditorPressesTheDialogsOk) {
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "combo", wxPoint(150, 150), wxSize(360, 160));
    auto* combo = new CQVSyntaxCombobox;
    ASSERT_TRUE(combo->Create(dialog, 1602, true, wxRect(10, 10, 300, 30)));
    bool typed = false;
    // The second function is called while the dialog runs, until it returns true. The first calls
    // give the editor the focus and return false; Return is typed once the editor has it, and the
    // flag keeps it from being typed twice.
    const int result = uitest::WithModal([&] { return dialog->ShowModal(); },
                                         [&] {
                                             if (typed) return true;
                                             if (!combo->GetEditor()->HasFocus()) {
                                                 combo->SetFocus();
                                                 return false;
                                             }
                                             wxUIActionSimulator sim;
                                             sim.Char(WXK_RETURN);
                                             typed = true;
                                             return true;
                                         });
    EXPECT_EQ(result, wxID_OK);
    dialog->Destroy();
}
