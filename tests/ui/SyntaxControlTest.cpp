// The C editor under the virtual display: the keyboard rules of a dialog field with real
// keys, single-line normalisation of pasted text, C colouring, the text block copy, call tips
// and the dialog's tab order.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "support/ui/CSyntaxControl.h"
#include "support/ui/ScintillaMessages.h"
#include "ui/UiTestSupport.h"

using namespace sci;

namespace {

// A dialog with an editor, a text field and OK/Cancel buttons.
struct EditorDialog {
    // wxWidgets takes the tab order from the order of creation: editor, field, then the two
    // buttons. The Tab test counts on the field coming right after the editor.
    explicit EditorDialog(bool singleLine) {
        dialog = new wxDialog(nullptr, wxID_ANY, "editor", wxPoint(100, 100), wxSize(420, 240));
        editor = new CSyntaxControl;
        EXPECT_TRUE(editor->Create(dialog, 1001, nullptr, true));
        editor->MoveTo(wxRect(10, 10, 300, singleLine ? 24 : 120));
        editor->SetSingleLine(singleLine);
        field = new wxTextCtrl(dialog, 1002, "", wxPoint(10, 150), wxSize(200, 26));
        auto* ok = new wxButton(dialog, wxID_OK, "OK", wxPoint(220, 190));
        new wxButton(dialog, wxID_CANCEL, "Cancel", wxPoint(320, 190));
        // Makes OK the button that Enter presses once the editor gives the key up.
        ok->SetDefault();
    }
    // The dialog deletes its child windows with it, so editor and field are never deleted on their
    // own. It outlives ShowModal, which lets a test read the editor after Run has returned.
    ~EditorDialog() { dialog->Destroy(); }
    // Runs the dialog; keys are typed into the editor once it has the focus.
    int Run(const std::function<void(wxUIActionSimulator&)>& type) {
        bool typed = false;
        return uitest::WithModal([this] { return dialog->ShowModal(); },
                                 [&] {
                                     if (typed) return true;
                                     // Focus may arrive only after more events have run. Returning
                                     // false makes WithModal call again, so no key is typed while
                                     // another control could receive it.
                                     if (!editor->HasFocus()) {
                                         editor->SetFocus();
                                         return false;
                                     }
                                     wxUIActionSimulator sim;
                                     type(sim);
                                     typed = true;
                                     return true;
                                 });
    }
    wxDialog* dialog;
    CSyntaxControl* editor;
    wxTextCtrl* field;
};

// Stands in for the target of CopyToTextBlock and keeps what it is given in order. The flags are
// dropped, so the test compares colour and text only.
class RunRecorder : public TextBlockWriter {
public:
    void Clear() override { runs.clear(); }
    void AddText(COLORREF colour, int flags, const std::wstring& text) override { runs.push_back({colour, text}); }
    void SetColour(int index, int value) override { slots[index] = value; }
    std::vector<std::pair<COLORREF, std::wstring>> runs;
    std::map<int, int> slots;
};

}  // namespace

// If the editor kept the key, the dialog would stay open until the watchdog ended it, and Run
// would return kTimedOut instead of wxID_OK.
TEST(SyntaxControl, EnterInASingleLineEditorPressesOk) {
    EditorDialog d(true);
    EXPECT_EQ(d.Run([](wxUIActionSimulator& sim) { sim.Char(WXK_RETURN); }), wxID_OK);
}

TEST(SyntaxControl, EscapeCancelsAlsoInAMultiLineEditorWhereEnterEdits) {
    EditorDialog d(false);
    d.editor->SetText(L"x = 1;");
    // Position 6 is the end of the six characters, so Enter splits off an empty second line and
    // the count goes from 1 to 2.
    d.editor->GotoPos(6);
    const int result = d.Run([&](wxUIActionSimulator& sim) {
        sim.Char(WXK_RETURN);
        // Waits until Enter has had its effect. Otherwise Escape could follow while the line count
        // is still 1.
        uitest::PumpUntil([&] { return d.editor->SendEditor(SCI_GETLINECOUNT) == 2; }, 2000);
        sim.Char(WXK_ESCAPE);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(d.editor->SendEditor(SCI_GETLINECOUNT), 2) << "Enter in a multi-line editor adds a line";
}

TEST(SyntaxControl, TabAndShiftTabMoveForwardToTheNextControl) {
    EditorDialog d(false);
    d.dialog->Show();
    uitest::PumpUntil([&] { return d.dialog->IsShownOnScreen(); }, 2000);
    // Both rounds expect the text field: Shift+Tab also goes forward here, not round to the last
    // button. The focus is put back in the editor at the start of each round.
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift+Tab" : "Tab");
        d.editor->SetFocus();
        ASSERT_TRUE(uitest::PumpUntil([&] { return d.editor->HasFocus(); }, 2000));
        wxUIActionSimulator sim;
        sim.Char(WXK_TAB, shift ? wxMOD_SHIFT : wxMOD_NONE);
        EXPECT_TRUE(uitest::PumpUntil([&] { return d.field->HasFocus(); }, 2000));
        EXPECT_EQ(d.editor->GetText(), L"") << "the editor does not insert the tab";
    }
}

TEST(SyntaxControl, PastedTwoLinesLeaveOnlyTheFirstAndTheSelection) {
    EditorDialog d(true);
    d.dialog->Show();
    d.editor->SetText(L"ab");
    // An empty selection between a and b. The paste therefore splits the text: "first" joins the
    // a, while b ends up behind "second" and goes with the second line, leaving "afirst".
    d.editor->SetSelection(1, 1);
    {
        // The clipboard has to be open for SetData. The block closes it again before Paste needs
        // it.
        wxClipboardLocker lock;
        ASSERT_FALSE(!lock);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxTextDataObject("first\r\nsecond"));
    }
    d.editor->Paste();
    // Read before the test runs any events, to compare it with the selection after the second line
    // is gone.
    const long caret = d.editor->GetCurrentPos();
    EXPECT_TRUE(uitest::PumpUntil([&] { return d.editor->SendEditor(SCI_GETLINECOUNT) == 1; }, 2000));
    EXPECT_EQ(d.editor->GetText(), L"afirst");
    // A caret that the paste left behind the second line cannot stay there: it is limited to 6,
    // the length of "afirst". A caret before that end keeps its place.
    EXPECT_EQ(d.editor->SendEditor(SCI_GETSELECTIONSTART), std::min<long>(caret, 6));
    // A multi-line editor keeps what is pasted.
    d.editor->SetSingleLine(false);
    // The clipboard still holds both lines, so the same paste is repeated into an empty editor.
    d.editor->SetText(L"");
    d.editor->Paste();
    uitest::Pump(50);
    EXPECT_EQ(d.editor->GetText(), L"first\nsecond") << "line ends as the editor keeps them";
}

TEST(SyntaxControl, CColouringTheTextBlockCopyAndTheMargins) {
    uitest::TestFrame frame;
    auto* editor = new CSyntaxControl;
    ASSERT_TRUE(editor->Create(frame.get(), 1001, nullptr, true));
    EXPECT_FALSE(editor->Create(frame.get(), 1001, nullptr, true)) << "a second Create is refused";
    editor->SetText(L"int x; // c\n\"s\"");
    // Scintilla otherwise styles text only as it is needed for drawing. An end of -1 means the end
    // of the document, so the styles can be read at once.
    editor->SendEditor(SCI_COLOURISE, 0, -1);
    struct Row {
        int pos, style;
        COLORREF fore;
    };
    // Position 0 lies in int, 7 starts the // comment, 12 is the opening quote after the line end
    // at 11, and 5 is the semicolon. A COLORREF holds blue, green, red from the high byte down, so
    // 0xFF0000 is blue.
    for (const Row& r : {Row{0, 5, 0xFF0000}, Row{7, 2, 0x008000}, Row{12, 6, 0x008080}, Row{5, 10, 0x000080}}) {
        SCOPED_TRACE(r.pos);
        EXPECT_EQ(editor->SendEditor(SCI_GETSTYLEAT, r.pos), r.style);
        EXPECT_EQ(static_cast<COLORREF>(editor->SendEditor(SCI_STYLEGETFORE, r.style)), r.fore);
        EXPECT_EQ(static_cast<COLORREF>(editor->SendEditor(SCI_STYLEGETBACK, r.style)), 0xFFFFFFu);
    }
    RunRecorder block;
    editor->CopyToTextBlock(block);
    ASSERT_GE(block.runs.size(), 4u);
    EXPECT_EQ(block.runs[0], std::make_pair(COLORREF{0xFF0000}, std::wstring(L"int")));
    std::wstring joined;
    for (size_t i = 0; i < block.runs.size(); ++i) {
        joined += block.runs[i].second;
        // Neighbours of one colour must have been merged into one run. The first run has no
        // predecessor to compare with.
        if (i > 0) {
            EXPECT_NE(block.runs[i].first, block.runs[i - 1].first) << "runs are maximal";
        }
    }
    // The runs put together give the whole text, line end included: nothing is lost or written
    // twice.
    EXPECT_EQ(joined, editor->GetText());
    EXPECT_EQ(block.slots[0], 0);
    EXPECT_GT(block.slots[1], 0) << "the line-number margin";
    EXPECT_EQ(block.slots[2], 0);

    auto* viewer = new CSyntaxControl;
    ASSERT_TRUE(viewer->CreateCodeViewer(frame.get(), 1002, nullptr, true));
    EXPECT_EQ(viewer->SendEditor(SCI_GETMARGINWIDTHN, 0), 36);
    EXPECT_EQ(viewer->SendEditor(SCI_GETMARGINWIDTHN, 2), 16);
}

TEST(SyntaxControl, PlaceholderGivesItsPlaceAndAFailedWindowMovesNothing) {
    uitest::TestFrame frame;
    auto* placeholder = new wxTextCtrl(frame.get(), 1000, "", wxPoint(30, 40), wxSize(200, 60));
    auto* editor = new CSyntaxControl;
    ASSERT_TRUE(editor->Create(frame.get(), 1001, placeholder, true));
    EXPECT_FALSE(placeholder->IsShown());
    EXPECT_EQ(editor->GetRect(), wxRect(30, 40, 200, 60));
    // This one can live on the stack because no window is made for it. The editors above are
    // created with new, since their parent window deletes them.
    CSyntaxControl orphan;
    // Success of Create alone does not prove that a window exists; IsCreated tells the two cases
    // apart, and MoveTo returns false without one.
    EXPECT_TRUE(orphan.Create(nullptr, 1, nullptr, true)) << "true also without a window";
    EXPECT_FALSE(orphan.IsCreated());
    EXPECT_FALSE(orphan.MoveTo(wxRect(0, 0, 10, 10)));
}
