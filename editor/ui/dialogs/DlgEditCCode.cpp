/*
 * Runs the C code dialog and the comment dialog. The code dialog lays a syntax editor over a plain
 * edit control, which is hidden but stays the carrier of the text: OnInitDialog loads the editor
 * from m_code, and OnOK copies the editor's text back into the hidden control before the data
 * exchange reads it. If the editor cannot be created, the plain control stays visible and does the
 * work alone. Both dialogs convert their text to dialog line ends before closing with OK.
 */
#include "editor/ui/dialogs/DlgEditCCode.h"

#include <wx/font.h>

#include "editor/IconDialogRules.h"
#include "model/BVProject.h"
#include "model/ui/CSyntaxGrid.h"
#include "support/MessageBox.h"
#include "support/ui/CMenuDDown.h"
#include "support/ui/CSyntaxControl.h"
#include "support/ui/ScintillaMessages.h"

namespace icondlg {

namespace {
wxFont CodeFont() {
    return wxFont(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New");
}
}  // namespace

PlacementRecord& DlgEditCCode::Placement() {
    // One record serves every instance of this dialog, so a reopened dialog can take the place of
    // the last one.
    static PlacementRecord record;
    return record;
}

DlgEditCCode::DlgEditCCode(BVProject* document, BVCommand* icon, wxWindow* parent)
    : IconDialogFrame(kTemplate, document, icon, parent), m_editor(new CSyntaxControl) {
    Commands().On(kRemoveId, [this] {
        // The dialog ends as cancelled, so OnOK does not run; this flag is what tells the caller
        // that removal was asked for.
        m_customised = true;
        EndDialog(plat::ui::kIdCancel);
    });
}

DlgEditCCode::~DlgEditCCode() {
    // An editor that has a window belongs to its parent window, which destroys it. Without a
    // window nobody else owns it, so it is deleted here.
    if (!m_editor->GetHandle()) delete m_editor;
}

void DlgEditCCode::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
    plat::ui::DDX_Text(dx, kCodeId, m_code);
}

bool DlgEditCCode::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    wxWindow* code = GetDlgItem(kCodeId);
    if (code) code->SetFont(CodeFont());
    LimitDescription();
    CreateCommentDropDown();
    if (wxWindow* remove = GetDlgItem(kRemoveId)) remove->Show(m_customised);
    // The flag has done its work for the button above. Clearing it here makes a true value after
    // the dialog mean that the remove button was pressed.
    m_customised = false;

    std::vector<BrowseList> lists = {BrowseList::Ports, BrowseList::Globals};
    // Without an icon there is no place in a macro to take local variables from, so their list is
    // left out.
    if (m_icon) lists.push_back(BrowseList::Locals);
    m_explorer = CreateEmbeddedExplorer(kExplorerPlaceholderId, kExplorerId, MakeStyles(lists), nullptr, this);

    m_editor->Create(this, kEditorId, code, true);
    m_editorCreated = m_editor->IsCreated();
    if (m_editorCreated) {
        if (code) {
            m_editor->MoveAfterInTabOrder(code);
            code->Hide();
            m_editor->MoveTo(code->GetRect());
        }
        m_editor->SetTabWidth(4);
        m_editor->SetEOLMode(wxSTC_EOL_CRLF);
        m_editor->SetText(m_code);
        // Dropping the undo history keeps the first Undo from wiping out the text just loaded.
        m_editor->SendEditor(sci::SCI_EMPTYUNDOBUFFER);
    }
    MakeResizable(5, 12,
                  {{kDescriptionId, true, true, false, false},
                   {kCommentButtonId, true, false, false, false},
                   {kCodeId, true, true, true, true},
                   {kHelpId, false, false, true, false},
                   {kRemoveId, false, false, true, false},
                   {plat::ui::kIdOk, true, false, true, false},
                   {plat::ui::kIdCancel, true, false, true, false}},
                  &Placement());
    RestorePlacement();
    return true;
}

void DlgEditCCode::LayoutExtras(int dx, int dy) {
    MoveEmbeddedExplorer(m_explorer, dx, dy);
    if (m_editorCreated) {
        // The editor is not in the resize table; it takes its rectangle from the hidden control,
        // which is.
        if (wxWindow* code = GetDlgItem(kCodeId)) m_editor->MoveTo(code->GetRect());
    }
}

void DlgEditCCode::OnOK() {
    if (m_editorCreated) SetControlText(GetDlgItem(kCodeId), m_editor->GetText());
    const std::wstring code = ToDialogLineEnds(GetControlText(GetDlgItem(kCodeId)));
    // The notice only informs: the dialog goes on to close afterwards.
    if (CodeNeedsLineNotice(code)) ShowMessageBox(CodeLineNoticeText(), MB_OK);
    if (!UpdateData(true)) return;
    // The window's line ends are not kept by every edit control.
    m_code = code;
    EndDialog(plat::ui::kIdOk);
}

void DlgEditCCode::OnListsRebuilt() {
    RecolourSyntaxControls(this);
}

std::wstring DlgEditCCode::DragText(const std::wstring& reference, bool isGroup) {
    if (isGroup) return {};
    return CCodeDragName(reference, m_document ? &m_document->GetVarManager() : nullptr);
}

DlgEditComment::DlgEditComment(BVProject* document, BVCommand* icon, wxWindow* parent)
    : IconDialogFrame(kTemplate, document, icon, parent) {}

void DlgEditComment::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kCommentEditId, m_comment);
}

void DlgEditComment::OnOK() {
    if (!UpdateData(true)) return;
    // Converted after UpdateData, which has just overwritten m_comment with the control's raw
    // text.
    m_comment = ToDialogLineEnds(m_comment);
    EndDialog(plat::ui::kIdOk);
}

bool DlgEditComment::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    if (wxWindow* edit = GetDlgItem(kCommentEditId)) edit->SetFont(CodeFont());
    return true;
}

}  // namespace icondlg
