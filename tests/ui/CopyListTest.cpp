// The cut-and-copy line list through the real clipboard, its column width, its drawing hook,
// and the select-all edit.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/uiaction.h>

#include "platform/sys/Sys.h"
#include "support/LanguageText.h"
#include "support/ui/CListBoxCutCopy.h"
#include "support/ui/LanguageResources.h"
#include "ui/UiTestSupport.h"

namespace {

// Drives a three-line CListBoxCutCopy, and at the end a CEditExt, by direct calls, by events
// handed to the control's own handler and by simulated input. The fixture gives each test a fresh
// frame and list, and the results are read back as selection, column width, drawn lines or
// clipboard text. The system clipboard is the state the steps share, so a test puts a marker text
// there before an action that should empty it or leave it alone. Reading yields "<nothing>" when
// the clipboard can't be opened or holds no Unicode text, which keeps a failed read apart from an
// empty text.
wxString ClipboardText() {
    wxString text = "<nothing>";
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data)) text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}

// The clipboard takes ownership of the data object, so it is not deleted here. A failed ASSERT
// leaves only this helper; the calling test goes on.
void SetClipboardText(const wxString& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

// Counts the lines whose text it draws.
class CountingList : public CListBoxCutCopy {
public:
    using CListBoxCutCopy::CListBoxCutCopy;
    // Grows with every repaint, so a test clears it just before the repaint it wants to judge.
    std::vector<int> drawn;

protected:
    // Records the index, then lets the base class draw, so the list still paints as usual.
    void DrawItemText(int line, wxDC& dc, int x, int y, const wxString& text) override {
        drawn.push_back(line);
        CListBoxCutCopy::DrawItemText(line, dc, x, y, text);
    }
};

class CopyListTest : public ::testing::Test {
protected:
    // The frame is the list's parent and destroys it, which is why m_list is a plain pointer.
    // Pumping at the end lets pending layout and paint events run before the test body starts.
    void SetUp() override {
        m_frame = std::make_unique<uitest::TestFrame>(wxSize(400, 300), wxPoint(70, 70));
        m_list = new CountingList(m_frame->get(), 1400, wxPoint(0, 0), wxSize(300, 200));
        for (const char* line :
             {"C:\\project\\blink.c", "blink.c:12: error: 'x' undeclared", "make: *** [all] Error 1"})
            m_list->AddLine(line);
        uitest::Pump(30);
    }
    // Hands the event straight to the list's handler, so no keyboard focus is needed and the
    // effect can be checked as soon as the call returns.
    void Key(int code, bool ctrl) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = ctrl;
        event.SetEventObject(m_list);
        m_list->GetEventHandler()->ProcessEvent(event);
    }
    std::unique_ptr<uitest::TestFrame> m_frame;
    CountingList* m_list = nullptr;
};

}  // namespace

TEST_F(CopyListTest, CopyAndCutThroughTheClipboard) {
    EXPECT_EQ(m_list->GetAllText(),
              "C:\\project\\blink.c\nblink.c:12: error: 'x' undeclared\nmake: *** [all] Error 1\n");
    m_list->SelectLine(0, true);
    m_list->SelectLine(2, true);
    // Copy takes just the selected lines, in list order, and ends each with CR LF, while
    // GetAllText above ends them with a bare LF.
    m_list->Copy();
    EXPECT_EQ(ClipboardText(), "C:\\project\\blink.c\r\nmake: *** [all] Error 1\r\n");

    Key('A', true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(m_list->IsLineSelected(i));
    Key('C', true);
    EXPECT_EQ(ClipboardText(),
              "C:\\project\\blink.c\r\nblink.c:12: error: 'x' undeclared\r\nmake: *** [all] Error 1\r\n");

    m_list->SelectLine(0, false);
    m_list->SelectLine(2, false);
    Key('X', true);
    EXPECT_EQ(ClipboardText(), "blink.c:12: error: 'x' undeclared\r\n");
    ASSERT_EQ(m_list->GetLineCount(), 2);
    EXPECT_EQ(m_list->GetLineText(1), "make: *** [all] Error 1");

    // Cut with nothing selected empties the clipboard and deletes nothing.
    SetClipboardText("keep?");
    Key('X', true);
    EXPECT_EQ(ClipboardText(), "");
    EXPECT_EQ(m_list->GetLineCount(), 2);

    // Ctrl with any other key does nothing.
    SetClipboardText("unchanged");
    m_list->SelectLine(0, true);
    Key('B', true);
    Key('V', true);
    EXPECT_EQ(ClipboardText(), "unchanged");
    EXPECT_EQ(m_list->GetLineCount(), 2);
    EXPECT_FALSE(m_list->IsLineSelected(1));
}

TEST_F(CopyListTest, RealKeysSelectAllAndCopy) {
    m_frame->get()->Raise();
    m_list->SetFocus();
    uitest::Pump(50);
    // Simulated keys go to whichever window has the focus, so without it the test could prove
    // nothing.
    if (!m_list->HasFocus()) GTEST_SKIP() << "the virtual display gave the list no keyboard focus";
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    // The keys come back through the event queue, so the outcome is awaited instead of checked at
    // once.
    EXPECT_TRUE(uitest::PumpUntil([&] { return m_list->IsLineSelected(0) && m_list->IsLineSelected(2); }, 2000));
    sim.Char('c', wxMOD_CONTROL);
    EXPECT_TRUE(uitest::PumpUntil([&] { return ClipboardText().StartsWith("C:\\project"); }, 2000));
}

TEST_F(CopyListTest, MouseSelection) {
    auto click = [&](int line, bool ctrl, bool shift) {
        const wxRect r = m_list->GetLineRect(line);
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(wxPoint(r.x + 5, r.y + r.height / 2));
        event.m_controlDown = ctrl;
        event.m_shiftDown = shift;
        event.SetEventObject(m_list);
        m_list->GetEventHandler()->ProcessEvent(event);
    };
    click(0, false, false);
    click(2, false, true);
    EXPECT_TRUE(m_list->IsLineSelected(1));
    click(1, true, false);
    EXPECT_FALSE(m_list->IsLineSelected(1));
    EXPECT_TRUE(m_list->IsLineSelected(0));
    EXPECT_TRUE(m_list->IsLineSelected(2));
    EXPECT_EQ(m_list->HitTestLine(wxPoint(5, 2)), -1) << "the header is no line";
}

TEST_F(CopyListTest, ColumnGrowsUntilClearedOrResized) {
    // The three short lines fit, so the column starts exactly as wide as the client area; that is
    // its lower bound in this test.
    const int client = m_list->GetClientSize().x;
    m_list->UpdateColumnWidth();
    EXPECT_EQ(m_list->GetColumnWidth(), client);
    const wxString wide(wxString('W', 80));
    m_list->SetLineText(1, wide);
    const int grown = m_list->GetColumnWidth();
    EXPECT_GT(grown, client);
    m_list->SetLineText(1, "short");
    EXPECT_EQ(m_list->GetColumnWidth(), grown) << "never shrinks on a text";
    m_list->SetSize(310, 200);  // a size change measures the lines again
    uitest::Pump(30);
    EXPECT_EQ(m_list->GetColumnWidth(), m_list->GetClientSize().x);
    // Widens the column again first, so that the return to the client width below is a real
    // change.
    m_list->SetLineText(1, wide);
    m_list->DeleteAllLines();
    EXPECT_EQ(m_list->GetLineCount(), 0);
    m_list->UpdateColumnWidth();
    EXPECT_EQ(m_list->GetColumnWidth(), m_list->GetClientSize().x);
}

TEST_F(CopyListTest, DrawingHookMenuAndTitle) {
    // Drops what the setup's paints recorded. The comparison is exact, so a line drawn twice or
    // out of order fails it.
    m_list->drawn.clear();
    m_list->Refresh();
    m_list->Update();
    uitest::Pump(30);
    EXPECT_EQ(m_list->drawn, (std::vector<int>{0, 1, 2}));

    // The menu label and the column title are both looked up by number in the language texts, so
    // the archive has to be in use before either is built.
    ASSERT_TRUE(UseLanguageArchive(plat::ProgramPath(LanguageLibraryFileName(L"ENGB"))));
    wxMenu* menu = m_list->BuildContextMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 1u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), CListBoxCutCopy::kCopyCommand);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Copy");
    m_list->SetColumnTitle(33602);
    EXPECT_EQ(m_list->GetColumnTitle(), "Copy");

    m_list->SelectLine(1, true);
    // Sends the menu's command directly, because showing the popup would wait for a user.
    wxCommandEvent command(wxEVT_MENU, CListBoxCutCopy::kCopyCommand);
    m_list->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(ClipboardText(), "blink.c:12: error: 'x' undeclared\r\n");
}

TEST(CEditExt, CtrlASelectsTheWholeText) {
    uitest::TestFrame frame;
    auto* edit = new CEditExt(frame.get(), wxID_ANY, "PORTB = 0x0F", wxPoint(0, 0), wxSize(200, 30));
    // Starts from a one-character selection, so that Ctrl+A has to replace it rather than merely
    // extend an empty one.
    edit->SetSelection(2, 3);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'A';
    key.m_controlDown = true;
    key.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(key);
    long from = -1, to = -1;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, edit->GetLastPosition());
}
