/*
 * Keeps the generated code in two forms: m_text, the tab-free text the editor displays, and
 * m_code, the buffer handed to the overlay. ShowCode sets both and may run before OnInitDialog,
 * which then loads what is held. The project is fetched through the document source at each use,
 * and without one the action does nothing. Searches work on byte positions in the editor's UTF-8
 * text.
 */
#include "document/ui/CDlgCViewer.h"

#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "document/CBrevantoDoc.h"
#include "model/ui/CSyntaxOverlay.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "support/CDualFile.h"
#include "support/MessageBox.h"

namespace {

// The layout's number: a template's number is its window id, which must stay below 0x7FFF
// here (the layout set numbers it 33209).
constexpr UINT kTemplate = 3209;

constexpr int IDC_EDITOR = 1520;
constexpr int IDC_PLACEHOLDER = 1521;
// The search box (33242) and the refresh button (33031) of the layout: ids from 0x7FFF on
// cannot be window ids here, so the template numbers them below.
constexpr int IDC_SEARCH = 1522;
constexpr int IDC_REFRESH = 1523;
// The opening size of the code, in characters and lines.
constexpr int kOpeningColumns = 110, kOpeningLines = 40;

// Without the flowchart painter the code shows as text alone.
class TextOnlyPainter : public CodeOverlayPainter {
public:
    std::unique_ptr<TextBlockWriter> NewTextBlock() override { return nullptr; }
    void PaintSource(const CodeBuffer&, TextBlockWriter&, POINT, plat::DC&) override {}
    void SetSourceTransform(POINT, double, double, double) override {}
    void Paint(POINT, plat::DC&) override {}
};

// A tab becomes four spaces wherever it stands, without regard to tab stops. A line feed is added
// at the end, so empty code still gives one.
std::wstring ShownText(const std::wstring& code) {
    std::wstring text;
    text.reserve(code.size() + 16);
    for (wchar_t c : code) {
        if (c == L'\t')
            text += L"    ";
        else
            text += c;
    }
    return text + L"\n";
}

}  // namespace

// What the overlay asks of the project: its code, its icons, and showing an icon.
class CDlgCViewer::Document : public CodeOverlayDocument {
public:
    explicit Document(DocumentSource source) : m_source(std::move(source)) {}
    const CodeBuffer* GetCodeBuffer() override {
        CBrevantoDoc* doc = m_source ? m_source() : nullptr;
        return doc ? &doc->GetGenerator().GetCodeBuffer() : nullptr;
    }
    BVProject* GetProject() override { return m_source ? m_source() : nullptr; }
    void GoToCommand(BVCommand* icon) override {
        CBrevantoDoc* doc = m_source ? m_source() : nullptr;
        if (doc && icon) doc->GoToCommand(nullptr, icon);
    }

private:
    DocumentSource m_source;
};

// The overlay document copies the member, since the parameter has been moved from by then. This
// relies on m_documentSource being declared before m_overlayDocument, as members are initialised
// in declaration order.
CDlgCViewer::CDlgCViewer(wxWindow* parent, DocumentSource document, PainterFactory painter)
    : plat::ui::Dialog(kTemplate, parent),
      m_documentSource(std::move(document)),
      m_painterFactory(std::move(painter)),
      m_overlayDocument(std::make_unique<Document>(m_documentSource)) {}

// Defined here, where Document is complete, because its unique_ptr needs the full type to delete
// it.
CDlgCViewer::~CDlgCViewer() = default;

bool CDlgCViewer::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    m_search = dynamic_cast<wxTextCtrl*>(GetDlgItem(IDC_SEARCH));
    wxWindow* placeholder = GetDlgItem(IDC_PLACEHOLDER);
    // A missing factory and one that returns null both end in the text-only painter.
    std::unique_ptr<CodeOverlayPainter> painter = m_painterFactory ? m_painterFactory() : nullptr;
    if (!painter) painter = std::make_unique<TextOnlyPainter>();
    auto* editor = new CSyntaxOverlay(std::move(painter), m_overlayDocument.get());
    editor->SetLineNumbers(true);
    editor->CreateCodeViewer(this, IDC_EDITOR, placeholder, true);
    // An editor whose window failed is deleted and m_editor stays null, which the other methods
    // check before use.
    if (!editor->IsCreated()) {
        delete editor;
    } else {
        m_editor = editor;
        // The editor takes over the placeholder's sizer slot, so the Layout calls below size it.
        if (placeholder && placeholder->GetContainingSizer())
            placeholder->GetContainingSizer()->Replace(placeholder, m_editor);
        // The text goes in while the editor is still writable, and the undo history is emptied so
        // that loading is not an undoable step.
        m_editor->SetText(m_text);
        m_editor->EmptyUndoBuffer();
        m_editor->SetReadOnly(true);
        m_editor->ShowCode(&m_code);
        m_created = true;
    }
    if (wxWindow* ok = GetDlgItem(IDOK)) {
        const wxSize button = ok->GetSize();
        SetMinSize(wxSize(button.x * 4, button.y * 12));
    }
    Layout();
    if (m_editor) {
        // The code scrolls sideways as far as its longest line.
        m_editor->SetScrollWidth(1);
        // Tracking widens the scroll range but does not narrow it, hence the start at 1.
        m_editor->SetScrollWidthTracking(true);
        // Opens wide and tall enough for the generated lines (the picture of the icons beside
        // them included), within the screen.
        const int column = m_editor->TextWidth(0, "W");
        const int line = m_editor->TextHeight(0);
        // The lower bounds of 6 and 10 guard against tiny font measures. An 8 by 16 pixel
        // character asks for 880 by 640.
        const wxSize wanted(std::max(column, 6) * kOpeningColumns, std::max(line, 10) * kOpeningLines);
        // The space the dialog needs besides the editor; it is right only after the Layout above
        // has placed the editor.
        const wxSize around = GetSize() - m_editor->GetSize();
        const wxRect screen = wxGetClientDisplayRect();
        SetSize(wxSize(std::min(wanted.x + around.x, screen.width * 9 / 10),
                       std::min(wanted.y + around.y, screen.height * 9 / 10)));
        Layout();
    }
    if (m_search) {
        m_search->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { FindIncremental(); });
        m_search->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { FindNext(); });
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Regenerate(); }, IDC_REFRESH);
    return true;
}

bool CDlgCViewer::ShowCode(const CodeBuffer& code) {
    m_text = ShownText(code.GetText());
    // The overlay gets the address of this member, not of the argument, which can be a local as in
    // Regenerate.
    m_code = code;
    if (m_editor) {
        // Read-only is lifted just for the exchange of the text.
        m_editor->SetReadOnly(false);
        m_editor->SetText(m_text);
        m_editor->EmptyUndoBuffer();
        m_editor->SetReadOnly(true);
        m_editor->ShowCode(&m_code);
    }
    return true;
}

// The searched word is converted to UTF-8 first, so offsets and the selection's length count
// bytes: "é" is two. Case matters, and an empty word or a miss leaves the selection alone.
void CDlgCViewer::FindFrom(int position) {
    if (!m_editor || !m_search) return;
    const std::string wanted = plat::ToUtf8(m_search->GetValue().ToStdWstring());
    if (wanted.empty()) return;
    const std::string text = m_editor->GetTextUtf8();
    size_t at = text.find(wanted, static_cast<size_t>(std::max(position, 0)));
    // In "int a; int b;" a search for "int" from 10 finds nothing, and this second one gives 0.
    if (at == std::string::npos) at = text.find(wanted);
    if (at == std::string::npos) return;
    const int start = static_cast<int>(at);
    m_editor->SetSelection(start, start + static_cast<int>(wanted.size()));
    m_editor->EnsureCaretVisible();
}

void CDlgCViewer::FindNext() {
    // Starting at the selection's end steps past the current match.
    if (m_editor) FindFrom(m_editor->GetSelectionEnd());
}

void CDlgCViewer::FindIncremental() {
    // Starting at the selection's start lets a growing word keep its place: with "in" selected at
    // 7, typing "t" finds "int" at 7 again.
    if (m_editor) FindFrom(m_editor->GetSelectionStart());
}

void CDlgCViewer::Regenerate() {
    CBrevantoDoc* doc = m_documentSource ? m_documentSource() : nullptr;
    if (!doc) return;
    // Each of these three is given the address of the one before, so their order matters for
    // construction and for destruction in reverse.
    plat::MemFile memory(1024);
    CDualFile sink(&memory);
    CodeBuffer code(&sink);
    // When generation fails, the code shown before stays.
    if (!doc->GenerateCCode(false, false, &code)) return;
    // Cleared before ShowCode copies the buffer into m_code, which outlives the local sink.
    code.SetListener(nullptr);
    // Read before the text is replaced, to scroll back to the same line number afterwards.
    const int line = m_editor ? m_editor->GetFirstVisibleLine() : 0;
    ShowCode(code);
    if (m_editor) m_editor->LineScroll(0, line);
}
