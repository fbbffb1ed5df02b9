/*
 * Edits a calculation icon's assignments as lines of text. OnInitDialog joins the list into one
 * text and gives it both to a hidden plain control and to the expression editor laid over it. OnOK
 * takes the text back through the plain control and parses it against the document, icon and list;
 * a line that fails is selected and the dialog stays open. Names chosen in the embedded explorer
 * arrive through OnNodeChosen and replace the editor's selection. If the editor cannot be created,
 * the plain control remains in use.
 */
#include "editor/ui/dialogs/DlgEditCalculation.h"

#include <wx/textctrl.h>

#include "editor/IconDialogRules.h"
#include "model/BVProject.h"
#include "model/ui/CQVSyntaxControl.h"
#include "model/ui/CSyntaxGrid.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/ui/CMenuDDown.h"
#include "support/ui/ScintillaMessages.h"

namespace icondlg {

namespace {
// A character offset of a text as the editor's byte position.
int BytePosition(const std::wstring& text, size_t offset) {
    // The editor counts UTF-8 bytes, not characters: in L"é=1", offset 1 becomes position 2,
    // because é takes two bytes. The offset must not exceed the text's length, or substr throws.
    return static_cast<int>(plat::ToUtf8(text.substr(0, offset)).size());
}
}  // namespace

PlacementRecord& DlgEditCalculation::Placement() {
    static PlacementRecord record;
    return record;
}

// The list is held by reference, so the caller's vector must outlive the dialog.
DlgEditCalculation::DlgEditCalculation(BVProject* document, BVCommand* icon, std::vector<Calculation*>& list,
                                       wxWindow* parent)
    : IconDialogFrame(kTemplate, document, icon, parent), m_list(list), m_editor(new CQVSyntaxControl) {}

DlgEditCalculation::~DlgEditCalculation() {
    // Once the editor has a window, its parent destroys it; deleting it here as well would free it
    // twice.
    if (!m_editor->GetHandle()) delete m_editor;
}

void DlgEditCalculation::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

bool DlgEditCalculation::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    const std::wstring joined = JoinCalculationLines(m_list);
    SetControlText(GetDlgItem(kTextId), joined);
    LimitDescription();
    CreateCommentDropDown();

    m_explorer =
        CreateEmbeddedExplorer(kExplorerPlaceholderId, kExplorerId, MakeStandardStyles(true), GetMacro(), this);

    wxWindow* text = GetDlgItem(kTextId);
    m_editor->CreateExpressionEditor(this, kEditorId, text, true);
    m_editorCreated = m_editor->IsCreated();
    if (m_editorCreated) {
        if (text) {
            m_editor->MoveAfterInTabOrder(text);
            text->Hide();
        }
        m_editor->SetMarkErrors(true);
        m_editor->SetContext(L"@set", GetMacro());
        m_editor->SetEOLMode(wxSTC_EOL_CRLF);
        if (text) m_editor->MoveTo(text->GetRect());
        m_editor->SetText(joined);
        // Without this, Undo could go back past the loaded lines to an empty editor.
        m_editor->SendEditor(sci::SCI_EMPTYUNDOBUFFER);
    }
    MakeResizable(6, 12,
                  {{kDescriptionId, true, true, false, false},
                   {kCommentButtonId, true, false, false, false},
                   {kLabelId, true, true, false, false},
                   {kTextId, true, true, true, true},
                   {kHelpId, false, false, true, false},
                   {plat::ui::kIdOk, true, false, true, false},
                   {plat::ui::kIdCancel, true, false, true, false},
                   {kExplorerPlaceholderId, true, false, true, false}},
                  &Placement());
    RestorePlacement();
    return true;
}

void DlgEditCalculation::LayoutExtras(int dx, int dy) {
    MoveEmbeddedExplorer(m_explorer, dx, dy);
    if (m_editorCreated) {
        if (wxWindow* text = GetDlgItem(kTextId)) m_editor->MoveTo(text->GetRect());
    }
}

std::wstring DlgEditCalculation::GetLinesText() const {
    if (m_editorCreated) return m_editor->GetText();
    return GetControlText(GetDlgItem(kTextId));
}

void DlgEditCalculation::SelectText(int start, int length) {
    if (!m_editorCreated) return;
    // The same line end conversion as in OnOK, so that the offsets found there count the same
    // characters here.
    const std::wstring text = ToDialogLineEnds(m_editor->GetText());
    const int from = BytePosition(text, start);
    const int to = BytePosition(text, start + length);
    m_editor->SetSelection(from, to);
}

void DlgEditCalculation::OnOK() {
    if (m_editorCreated) SetControlText(GetDlgItem(kTextId), m_editor->GetText());
    const std::wstring text = ToDialogLineEnds(GetControlText(GetDlgItem(kTextId)));
    // The icon is dereferenced, so OnOK needs a dialog that was opened with one.
    const ParsedLines parsed = ParseCalculationLines(text, m_document, *m_icon, m_list);
    if (!parsed.ok) {
        // The parser reports the failing line by its text, which is looked up again to find its
        // place. A negative result skips the selection, but the message still appears.
        const int at = FindWholeLine(text, parsed.failedLine);
        if (at >= 0) SelectText(at, static_cast<int>(parsed.failedLine.size()));
        ShowMessageBox(parsed.message, MB_OK);
        return;
    }
    IconDialogFrame::OnOK();
}

bool DlgEditCalculation::OnNodeChosen(const std::wstring& reference, bool isGroup) {
    if (isGroup) return false;
    if (!m_editorCreated) return true;
    const NameInsertion insertion = MakeNameInsertion(reference, m_document ? &m_document->GetVarManager() : nullptr);
    // The start is taken before the replacement, which moves the caret. With start 10, an inserted
    // text "f()" and a caret offset of 2, the caret ends at position 12, between the brackets.
    const long start = m_editor->GetSelectionStart();
    m_editor->ReplaceSelection(wxString(insertion.text));
    m_editor->GotoPos(start + BytePosition(insertion.text, insertion.caret));
    // Deferred until the current event has been handled, so that the explorer's own handling of
    // the click does not take the focus back.
    CallAfter([this] {
        m_editor->SetFocus();
        m_editor->SetSTCFocus(true);
    });
    return true;
}

void DlgEditCalculation::OnListsRebuilt() {
    RecolourSyntaxControls(this);
}

}  // namespace icondlg
