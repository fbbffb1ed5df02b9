// The expression editor under the virtual display: colouring by the engine's scanner, line
// markers that follow real typing, validator records, call tips on a resting mouse, the
// disabled look and recolouring a dialog's editors.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "engine/KTE_Exception.h"
#include "model/DocFixture.h"
#include "model/ValidatorData.h"
#include "model/ui/CQVSyntaxControl.h"
#include "support/ui/ScintillaMessages.h"
#include "ui/UiTestSupport.h"

using namespace sci;

namespace {

// Gives each test an editor inside a real frame, bound to the macro "Main" of a document whose one
// global is x. Expressions that use x are therefore valid, while y, z and q are unknown until a
// test adds them.
class ExpressionEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_doc.globals.AddVariable(L"x", VAR_INT, L"");
        m_doc.Add(&m_macro);
        // Every message number gets a non-empty text, so a test can tell a message from none
        // without depending on a language's wording.
        KTE_SetTextLoader([](std::uint32_t n) { return L"text " + std::to_wstring(n); });
        m_frame = std::make_unique<uitest::TestFrame>(wxSize(520, 260), wxPoint(120, 120));
        m_editor = new CQVSyntaxControl;
        ASSERT_TRUE(m_editor->CreateExpressionEditor(m_frame->get(), 1001, nullptr, true));
        m_editor->MoveTo(wxRect(10, 10, 480, 200));
        m_editor->SetContext(L"@set", &m_macro);
        uitest::Pump(30);
    }
    void TearDown() override {
        // The frame goes first, and its child editor with it, while the macro and document the
        // editor refers to still exist. m_editor is not deleted here because its parent window
        // owns it.
        m_frame.reset();
        KTE_SetTextLoader(nullptr);
    }
    // SCI_MARKERGET returns one bit per marker number: 1 means marker 0 alone (error), 2 means
    // marker 1 alone (warning).
    bool HasMarker(int line, int marker) const { return (m_editor->SendEditor(SCI_MARKERGET, line) >> marker) & 1; }
    int StyleAt(size_t pos) const { return static_cast<int>(m_editor->SendEditor(SCI_GETSTYLEAT, pos)); }

    // Declared before the document, which is given its address, so that it is destroyed after it.
    qvfix::TestMacro m_macro{L"Main"};
    qvfix::TestDoc m_doc;
    std::unique_ptr<uitest::TestFrame> m_frame;
    CQVSyntaxControl* m_editor = nullptr;
};

}  // namespace

TEST_F(ExpressionEditorTest, ColouringFollowsTheScannersTokenClasses) {
    // The non-ASCII letter makes character and byte positions differ after it.
    const std::wstring text = L"\"\u00e9\" + Left$(s) AND and 'a' $PORTB.1 $PORTA # 12 // note";
    m_editor->SetText(text);
    // Scintilla counts in UTF-8 bytes, so the end comes from the editor: the accented letter takes
    // two bytes, and text.size() would stop one byte short.
    m_editor->Colourise(0, static_cast<int>(m_editor->SendEditor(SCI_GETLENGTH)));
    struct Row {
        const wchar_t* token;
        int style;
    };
    // The rows stand in the order of the text, because each search starts where the previous token
    // ended. "AND" and "and" differ in style, so letter case decides there too.
    const Row rows[] = {
        {L"\"\u00e9\"", 6}, {L"+", 0},        {L"Left$", 5},  {L"s", 11}, {L"AND", 0}, {L"and", 11},
        {L"'a'", 7},        {L"$PORTB.1", 8}, {L"$PORTA", 8}, {L"#", 0},  {L"12", 0},  {L"// note", 2},
    };
    const std::string utf8 = m_editor->GetTextUtf8();
    size_t from = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::string(wxString(r.token).utf8_str()));
        const std::string token(wxString(r.token).utf8_str());
        const size_t at = utf8.find(token, from);
        ASSERT_NE(at, std::string::npos);
        // Checks every byte of the token, so both halves of the accented letter must carry the
        // string's style.
        for (size_t i = at; i < at + token.size(); ++i) EXPECT_EQ(StyleAt(i), r.style) << "byte " << i;
        from = at + token.size();
    }
    EXPECT_EQ(CQVSyntaxControl::StyleOfTokenClass(L"Name"), 0) << "classes compare with letter case";
    // Uncoloured text is all style 0.
    m_editor->SetColouring(false);
    // Styles already set stay in the editor until the text is styled again, so this call is needed
    // before looking at them.
    m_editor->Colourise(0, static_cast<int>(utf8.size()));
    EXPECT_EQ(StyleAt(utf8.find("Left$")), 0);
}

TEST_F(ExpressionEditorTest, MarkersAppearAndClearAsRealTypingChangesTheLines) {
    m_editor->SetMarkErrors(true);
    m_editor->SetFocus();
    // Simulated keys go to the window with the keyboard focus, so typing earlier would miss the
    // editor.
    ASSERT_TRUE(uitest::PumpUntil([&] { return m_editor->HasFocus(); }, 2000)) << "no keyboard focus";
    wxUIActionSimulator sim;
    struct Step {
        const char* typed;
        bool error, warning;
    };
    // Each row replaces the whole text.
    const Step steps[] = {
        {"x = = 1", true, false},  // a syntax error: the red marker
        {"x = 1", false, false},   // valid: no marker
        {"y = 1", false, true},    // an unknown variable: the blue marker
        {"// only a note", false, false}, {"x = (2", true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        m_editor->SelectAll();
        sim.Text(s.typed);
        // Key events arrive one by one; waiting for the whole text first keeps the markers of a
        // half-typed line from being judged.
        ASSERT_TRUE(uitest::PumpUntil([&] { return m_editor->GetText() == wxString(s.typed).ToStdWstring(); }, 3000));
        EXPECT_TRUE(uitest::PumpUntil([&] { return HasMarker(0, 0) == s.error && HasMarker(0, 1) == s.warning; }, 3000))
            << "markers " << m_editor->SendEditor(SCI_MARKERGET, 0);
    }
    // Several lines: each line carries its own check.
    m_editor->SetText(L"x = 1\nx = = 2\nz = 3");
    m_editor->Colourise(0, static_cast<int>(m_editor->SendEditor(SCI_GETLENGTH)));
    EXPECT_EQ(m_editor->SendEditor(SCI_MARKERGET, 0), 0);
    EXPECT_EQ(m_editor->SendEditor(SCI_MARKERGET, 1), 1 << 0);
    EXPECT_EQ(m_editor->SendEditor(SCI_MARKERGET, 2), 1 << 1);
    // Lines count from 0, so this is the faulty "x = = 2".
    const CQVSyntaxControl::Validation v = m_editor->GetValidationMessage(1);
    EXPECT_TRUE(v.error);
    EXPECT_FALSE(v.message.empty());
}

TEST_F(ExpressionEditorTest, ValidatorRecordDecidesForTheWholeText) {
    ValidatorList list;
    ValidatorData record;
    record.ownerMacro = &m_macro;
    record.grammar = L"@exp";
    list.Add(record);
    // From here the record at index 0, with its own grammar "@exp", judges the text in place of
    // the "@set" context given in SetUp.
    m_editor->SetValidator(&list, 0);
    m_editor->SetMarkErrors(true);
    m_editor->SetText(L"x + ");
    m_editor->Colourise(0, 4);
    EXPECT_TRUE(list.GetAt(0).checkRequested) << "a changed text marks the record modified";
    EXPECT_EQ(list.GetAt(0).text, L"x + ");
    const CQVSyntaxControl::Validation bad = m_editor->GetValidationMessage(0);
    // Either severity will do for the unfinished "x + "; what matters is that the editor reports
    // the record's own message.
    EXPECT_TRUE(bad.error || bad.warning);
    EXPECT_EQ(bad.message, list.GetAt(0).GetResultMessage());
    m_editor->SetText(L"x + 1");
    m_editor->Colourise(0, 5);
    EXPECT_EQ(m_editor->SendEditor(SCI_MARKERGET, 0), 0);
    // A missing record is the shared one that accepts anything.
    m_editor->SetValidator(&list, 7);
    m_editor->SetText(L"= =");
    EXPECT_FALSE(m_editor->GetValidationMessage(0).error);
    // The list is local and ends with this test body, before TearDown destroys the editor, so the
    // editor must let go of it here.
    m_editor->SetValidator(nullptr, 0);
}

TEST_F(ExpressionEditorTest, ARestingMouseShowsTheLinesMessageAsACallTip) {
    m_editor->SetText(L"x = 1\nq = sqrt(1, 2)");
    wxUIActionSimulator sim;
    // Aims two characters into the second line, then converts from editor to screen coordinates,
    // which the simulator works in.
    const wxPoint second = m_editor->ClientToScreen(m_editor->PointFromPosition(m_editor->PositionFromLine(1) + 2));
    sim.MouseMove(second + wxPoint(2, 4));
    EXPECT_TRUE(uitest::PumpUntil([&] { return m_editor->SendEditor(SCI_CALLTIPACTIVE) != 0; }, 4000))
        << "no call tip after resting on a line with an error";
    // A valid line has no message: resting there shows the editor's own tooltip instead.
    m_editor->SendEditor(SCI_CALLTIPCANCEL);
    m_editor->SetTooltip(L"Enter an assignment");
    const wxPoint first = m_editor->ClientToScreen(m_editor->PointFromPosition(2));
    sim.MouseMove(first + wxPoint(1, 4));
    EXPECT_TRUE(uitest::PumpUntil([&] { return m_editor->SendEditor(SCI_CALLTIPACTIVE) != 0; }, 4000));
    // Without a tooltip nothing is shown on a valid line.
    m_editor->SendEditor(SCI_CALLTIPCANCEL);
    m_editor->SetTooltip(L"");
    // Seven pixels from the last resting point, so the mouse really moves and a new rest can
    // begin.
    sim.MouseMove(first + wxPoint(8, 4));
    // That nothing appears cannot be waited for as a condition, so a fixed time is given in which
    // a tip could have come up.
    uitest::Pump(600);
    EXPECT_EQ(m_editor->SendEditor(SCI_CALLTIPACTIVE), 0);
}

TEST_F(ExpressionEditorTest, DisabledEditorShowsTheButtonFaceAndRecolouringSkipsIt) {
    const COLORREF face = [] {
        const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        // A COLORREF holds red in its lowest byte: red 1, green 2, blue 3 gives 0x030201.
        return static_cast<COLORREF>(c.Red() | (c.Green() << 8) | (c.Blue() << 16));
    }();
    m_editor->Enable(false);
    // A sample of token styles together with 32, Scintilla's default style, so the whole surface
    // and not just plain text has to change.
    for (int style : {0, 5, 11, 31, 32})
        EXPECT_EQ(static_cast<COLORREF>(m_editor->SendEditor(SCI_STYLEGETBACK, style)), face);
    m_editor->Enable(true);
    for (int style : {0, 5, 11, 31, 32})
        EXPECT_EQ(static_cast<COLORREF>(m_editor->SendEditor(SCI_STYLEGETBACK, style)), 0xFFFFFFu);

    // Recolouring: an enabled editor marks its text again, a disabled one is left alone.
    auto* other = new CQVSyntaxControl;
    other->CreateExpressionEditor(m_frame->get(), 1002, nullptr, true);
    other->SetContext(L"@set", &m_macro);
    // Both editors start with the warning marker for y, so that any later difference comes from
    // the recolouring alone.
    for (CQVSyntaxControl* e : {m_editor, other}) {
        e->SetMarkErrors(true);
        e->SetText(L"y = 1");
        e->Colourise(0, 5);
        EXPECT_EQ(e->SendEditor(SCI_MARKERGET, 0), 1 << 1) << "y is unknown";
    }
    // Disabled only after its marker is set: the marker that remains shows it was skipped, since a
    // new check would find y known and clear it.
    other->Enable(false);
    m_doc.globals.AddVariable(L"y", VAR_INT, L"");
    RecolourSyntaxControls(m_frame->get());
    uitest::Pump(50);
    EXPECT_EQ(m_editor->SendEditor(SCI_MARKERGET, 0), 0) << "y is known now";
    EXPECT_EQ(other->SendEditor(SCI_MARKERGET, 0), 1 << 1) << "a disabled editor is not recoloured";
}
