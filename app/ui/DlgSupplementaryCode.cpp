/*
 * Edits two blocks of C code in syntax-colouring editors that stand in for the template's plain
 * edit boxes. The texts go from the public members into both box and editor when the dialog
 * starts, and come back through CopyEditorsToEditBoxes. OK and the copy command both call that
 * first, then read the edit boxes, so the boxes are the one source whether or not an editor could
 * be created.
 */
#include "app/ui/DlgSupplementaryCode.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>

#include "app/CBrevantoApp.h"
#include "platform/ui/MessageDialog.h"
#include "support/LanguageText.h"
#include "support/ui/CMenuDDown.h"
#include "support/ui/CSyntaxControl.h"

namespace {
constexpr UINT kTemplate = 321;
constexpr int kDefinitionsHeading = 1263;
constexpr int kFunctionsHeading = 1264;
constexpr int kDefinitions = 1261;
constexpr int kFunctions = 1262;
constexpr int kHelp = 1136;
constexpr int kCopy = 1394;
constexpr int kEditorId = 1504;
constexpr UINT kDefinitionsText = 394;
constexpr UINT kFunctionsText = 395;
constexpr int kBlocks[2] = {kDefinitions, kFunctions};

// Builds a comment heading underlined to the length of its text: "Code" becomes "//Code", then
// "//====", each ending in a line feed.
std::wstring Heading(const std::wstring& text) {
    return L"//" + text + L"\n//" + std::wstring(text.size(), L'=') + L"\n";
}
}  // namespace

// The editors exist as objects from here on but get their windows only in OnInitDialog; until then
// the destructor has to free them.
DlgSupplementaryCode::DlgSupplementaryCode(wxWindow* owner)
    : plat::ui::Dialog(kTemplate, owner), m_editors{new CSyntaxControl, new CSyntaxControl} {
    Commands().On(kCopy, [this] { CopyToClipboard(); });
    Commands().On(kHelp, [] {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(0x20000 + kTemplate, 1);
    });
}

DlgSupplementaryCode::~DlgSupplementaryCode() {
    // An editor that never got a window is not a child of the dialog.
    for (CSyntaxControl* editor : m_editors)
        if (!editor->GetHandle()) delete editor;
}

bool DlgSupplementaryCode::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    // A repeated initialisation must not create the editors again or overwrite what was typed, so
    // the rest runs once.
    if (m_setUp) return true;
    m_setUp = true;
    const wxFont font(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New");
    const std::wstring* texts[2] = {&definitions, &functions};
    SetControlText(GetDlgItem(kDefinitionsHeading), LanguageText(kDefinitionsText));
    SetControlText(GetDlgItem(kFunctionsHeading), LanguageText(kFunctionsText));
    for (int block = 0; block < 2; ++block) {
        wxWindow* box = GetDlgItem(kBlocks[block]);
        if (!box) continue;
        box->SetFont(font);
        SetControlText(box, *texts[block]);
        CSyntaxControl* editor = m_editors[block];
        editor->Create(this, kEditorId, box, true);
        // A block without a working editor keeps its edit box visible and filled, and the user
        // types there instead.
        m_created[block] = editor->IsCreated() && editor->GetHandle();
        if (!m_created[block]) continue;
        // The editor takes the box's place in the layout.
        if (wxSizer* sizer = box->GetContainingSizer()) sizer->Replace(box, editor);
        box->Hide();
        editor->MoveAfterInTabOrder(box);
        editor->SetEOLMode(wxSTC_EOL_CRLF);
        editor->SetText(*texts[block]);
        // Without this, the first undo would take back the initial text and leave the editor
        // empty.
        editor->EmptyUndoBuffer();
    }
    if (wxWindow* cancel = GetDlgItem(plat::ui::kIdCancel)) {
        const wxSize button = cancel->GetSize();
        // The smallest size follows the Cancel button: 75 by 23 pixels gives a minimum of 375 by
        // 368.
        SetMinSize(wxSize(5 * button.GetWidth(), 16 * button.GetHeight()));
    }
    Layout();
    return true;
}

void DlgSupplementaryCode::CopyEditorsToEditBoxes() {
    std::wstring* texts[2] = {&definitions, &functions};
    for (int block = 0; block < 2; ++block) {
        // A block that has no editor is skipped, since its edit box already holds the user's text.
        if (!m_created[block]) continue;
        *texts[block] = m_editors[block]->GetText();
        SetControlText(GetDlgItem(kBlocks[block]), *texts[block]);
    }
}

void DlgSupplementaryCode::OnOK() {
    CopyEditorsToEditBoxes();
    definitions = GetControlText(GetDlgItem(kDefinitions));
    functions = GetControlText(GetDlgItem(kFunctions));
    EndDialog(plat::ui::kIdOk);
}

std::wstring DlgSupplementaryCode::ClipboardText(const std::wstring& definitionsHeading,
                                                 const std::wstring& definitionsText,
                                                 const std::wstring& functionsHeading,
                                                 const std::wstring& functionsText) {
    return Heading(definitionsHeading) + L"\n" + definitionsText + L"\n\n" + Heading(functionsHeading) + L"\n" +
           functionsText + L"\n\n";
}

void DlgSupplementaryCode::CopyToClipboard() {
    CopyEditorsToEditBoxes();
    const std::wstring text =
        ClipboardText(GetControlText(GetDlgItem(kDefinitionsHeading)), GetControlText(GetDlgItem(kDefinitions)),
                      GetControlText(GetDlgItem(kFunctionsHeading)), GetControlText(GetDlgItem(kFunctions)));
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it is not deleted here. Flush then
        // keeps the text available after the program exits.
        wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
        wxTheClipboard->Flush();
        wxTheClipboard->Close();
    }
}
