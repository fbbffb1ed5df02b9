// The report list, the control layout helper and window placement.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/panel.h>

#include "platform/ui/WindowTools.h"
#include "support/ui/KTListControl.h"
#include "support/ui/KTPaneDialog.h"
#include "ui/UiTestSupport.h"

// Builds three rows out of order, then checks selection and search against their final positions,
// so the insertion order below decides the later indexes.
TEST(KTListControl, RowsSelectionAndSearch) {
    uitest::TestFrame frame;
    auto* list = new KTListControl(frame.get(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    list->InsertColumn(0, "Name");
    list->InsertColumn(1, "Type");
    list->InsertColumn(2, "Value");
    EXPECT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetFirstSelectedItem(), -1) << "empty list";

    EXPECT_EQ(list->AddRow(0, 1, L"count", {L"byte", L"3"}), 0);
    EXPECT_EQ(list->GetItemText(0, 1), "") << "a column count of 1 sets no sub-items";
    // A null text leaves its cell empty without shifting the rest: "abc" still lands in column 2.
    EXPECT_EQ(list->AddRow(1, 3, L"name", {nullptr, L"\"abc\""}), 1);
    EXPECT_EQ(list->GetItemText(1, 1), "");
    EXPECT_EQ(list->GetItemText(1, 2), "\"abc\"");
    // Inserting at 0 pushes the others down, so the rows are now "first", "count", "name". The
    // search for "name" below expects index 2 for this reason.
    EXPECT_EQ(list->AddRow(0, 3, L"first", {L"int"}), 0);
    EXPECT_EQ(list->GetItemText(1), "count");

    EXPECT_EQ(list->GetFirstSelectedItem(), -1);
    EXPECT_EQ(list->SelectItem(2), 2);
    EXPECT_EQ(list->GetFirstSelectedItem(), 2);
    // Selecting a row must not give it the focus state as well.
    EXPECT_EQ(list->GetItemState(2, wxLIST_STATE_FOCUSED), 0);
    EXPECT_EQ(list->SelectItem(1), 1);
    EXPECT_EQ(list->GetFirstSelectedItem(), 1);
    // The last row is 2, so index 7 is refused with -1.
    EXPECT_EQ(list->SelectItem(7), -1);

    // The label was added as "name", so a match here shows that case is ignored.
    EXPECT_EQ(list->FindItem(std::wstring(L"NAME")), 2);
    EXPECT_EQ(list->FindItem(std::wstring(L"nam")), -1) << "whole labels only";
    EXPECT_EQ(list->FindItem(std::wstring(L"missing")), -1);
}

TEST(KTListControl, AutoSizeTakesTheWiderOfHeaderAndEntries) {
    uitest::TestFrame frame;
    auto* list = new KTListControl(frame.get(), wxID_ANY, wxPoint(0, 0), wxSize(500, 300));
    const wxString header = "A rather long column header";
    const wxString entry = "An entry that is much longer than its header text";
    list->InsertColumn(0, header);
    list->InsertColumn(1, "X");
    // Column 0 gets a long header over a short entry and column 1 the reverse, so each column
    // tests one side of the maximum.
    list->AddRow(0, 2, L"a", {entry.wc_str()});
    list->AutoSizeColumns();
    wxClientDC dc(list);
    // Text is measured in the list's own font to be comparable with the column widths; the 40
    // pixels allow for padding.
    dc.SetFont(list->GetFont());
    EXPECT_GE(list->GetColumnWidth(0), dc.GetTextExtent(header).x);
    EXPECT_LT(list->GetColumnWidth(0), dc.GetTextExtent(header).x + 40);
    EXPECT_GE(list->GetColumnWidth(1), dc.GetTextExtent(entry).x);
    EXPECT_LT(list->GetColumnWidth(1), dc.GetTextExtent(entry).x + 40);
}

TEST(ResizeChildControl, MovesOrStretchesARealChild) {
    uitest::TestFrame frame;
    auto* panel = new wxPanel(frame.get());
    panel->SetSize(400, 300);
    auto* child = new wxPanel(panel, wxID_ANY, wxPoint(20, 30), wxSize(100, 40));
    // Each call works on the rectangle left by the one before. The first moves x from 20 to 30,
    // the second widens 100 to 110 in place, and the third raises the height from 40 to 55 while
    // the horizontal change of 10 is not applied.
    ResizeChildControl(child, false, false, false, true, 10, 0);
    EXPECT_EQ(child->GetRect(), wxRect(30, 30, 100, 40));
    ResizeChildControl(child, false, false, true, true, 10, 0);
    EXPECT_EQ(child->GetRect(), wxRect(30, 30, 110, 40));
    ResizeChildControl(child, true, true, true, false, 10, 15);
    EXPECT_EQ(child->GetRect(), wxRect(30, 30, 110, 55));
}

TEST(WindowPlacement, RoundTripAndKeptOnScreen) {
    uitest::TestFrame frame(wxSize(300, 200), wxPoint(50, 60));
    plat::ui::WindowPlacement placement = plat::ui::GetWindowPlacement(*frame.get());
    EXPECT_EQ(placement.showCmd, plat::ui::SW_SHOWNORMAL);
    // A position far off the screen: the window must take the new size in full and be pulled back
    // until its right and bottom edges are within the limits below.
    placement.normalPosition = wxRect(5000, 4000, 320, 240);
    plat::ui::SetWindowPlacement(*frame.get(), placement);
    uitest::Pump(50);
    const wxRect on = frame->GetRect();
    EXPECT_EQ(on.GetSize(), wxSize(320, 240));
    EXPECT_LE(on.GetRight(), 1280);
    EXPECT_LE(on.GetBottom(), 1024);
    EXPECT_EQ(plat::ui::KeepOnScreen(wxRect(-50, -50, 100, 100)).GetTopLeft(), wxPoint(0, 0));
    EXPECT_EQ(plat::ui::KeepOnScreen(wxRect(10, 20, 100, 100)), wxRect(10, 20, 100, 100));
}

TEST(WindowTools, TimersCaptureAndIdleWork) {
    uitest::TestFrame frame;
    std::vector<UINT> ticks;
    // The callback needs the timers object that is still being constructed with it, so it captures
    // this pointer by reference. The pointer is set before SetTimer, ahead of the first tick.
    plat::ui::WindowTimers* timers = nullptr;
    plat::ui::WindowTimers owned([&](UINT id) {
        ticks.push_back(id);
        if (ticks.size() == 3) timers->KillTimer(id);  // killed from its own tick
    });
    timers = &owned;
    EXPECT_TRUE(owned.SetTimer(7, 10));
    EXPECT_TRUE(uitest::PumpUntil([&] { return ticks.size() >= 3; }, 3000));
    // Waits several more 10 ms intervals, so a fourth tick after the kill would show up in the
    // list.
    uitest::Pump(60);
    EXPECT_EQ(ticks, (std::vector<UINT>{7, 7, 7}));
    EXPECT_FALSE(owned.IsRunning(7));
    EXPECT_FALSE(owned.KillTimer(7));

    auto* panel = new wxPanel(frame.get(), wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    int lost = 0;
    plat::ui::MouseCapture capture(*panel, [&] { ++lost; });
    capture.Capture();
    // Capturing twice must not nest: the single Release below has to free the mouse, and a further
    // Release must do no harm.
    capture.Capture();
    EXPECT_TRUE(panel->HasCapture());
    capture.Release();
    EXPECT_FALSE(panel->HasCapture());
    capture.Release();

    plat::ui::IdleWork idle;
    std::vector<long> counts;
    // The callback returns true while it wants more calls. It gets 0, 1 and 2, and its third call
    // returns false, which lets the loop below end.
    const int token = idle.Add([&](long count) {
        counts.push_back(count);
        return counts.size() < 3;
    });
    while (idle.Run()) {
    }
    EXPECT_EQ(counts, (std::vector<long>{0, 1, 2}));
    idle.Remove(token);
    EXPECT_FALSE(idle.Run());
}
