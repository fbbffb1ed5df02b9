/*
 * Lets the user edit the name and code texts of a custom interrupt, in one of two modes chosen by
 * m_enable. The caller sets m_settings and m_enable before the dialog opens; OnInitDialog copies
 * them into the controls and, in disabling mode, fills the name list by walking the interrupt
 * icons in the document's macros. Choosing a name repeats that walk to show the matching enabling
 * and handler code. OnOK writes the texts back to m_settings once they are complete.
 */
#include "editor/ui/dialogs/DlgCustomIntProps.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "editor/InterruptDialogRules.h"
#include "editor/ui/dialogs/IconDialogFrame.h"
#include "model/BVFlowline.h"
#include "model/BVInterruptCmd.h"
#include "model/BVProject.h"
#include "model/BVTreeWalk.h"
#include "platform/ui/Commands.h"
#include "support/MessageBox.h"

namespace icondlg {

namespace {

constexpr UINT kTextIncomplete = 366;

// Calls f for every interrupt icon the walk meets, macro by macro. A null document yields no
// calls, so the callers need no check of their own.
template <class F>
void ForEachInterruptIcon(BVProject* document, F&& f) {
    if (!document) return;
    for (int m = 0; m < document->GetMacroCount(); ++m) {
        BVFlowline* macro = document->GetMacro(m);
        if (!macro) continue;
        for (BVCommand* icon = macro->GetFirstCommand(); icon; icon = GetNextCommand(icon, nullptr, kWalkAll))
            if (auto* interrupt = dynamic_cast<BVInterruptCmd*>(icon)) f(*interrupt);
    }
}

}  // namespace

std::vector<std::wstring> CustomInterruptNames(BVProject* document) {
    std::vector<std::wstring> names;
    ForEachInterruptIcon(document, [&](BVInterruptCmd& icon) { icon.ListCustomInterrupts(&names, L"", nullptr); });
    return names;
}

// The walk does not stop at a match: each interrupt icon is asked in turn with the same settings
// object.
void CopyCustomInterrupt(BVProject* document, const std::wstring& name, InterruptSettings& settings) {
    ForEachInterruptIcon(document, [&](BVInterruptCmd& icon) { icon.ListCustomInterrupts(nullptr, name, &settings); });
}

DlgCustomIntProps::DlgCustomIntProps(BVProject* document, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_document(document) {
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnNameChosen(); }, kNameListId);
    Commands().On(kHelpId, [] { AskForHelp(kHelpContext); });
    Bind(wxEVT_HELP, [](wxHelpEvent&) { AskForHelp(kHelpContext); });
}

// WxIdOf has to translate the number first: 32985, for one, lies above 32767, the largest signed
// 16-bit value.
wxWindow* DlgCustomIntProps::Control(UINT number) const {
    return GetDlgItem(plat::ui::WxIdOf(number));
}

std::wstring DlgCustomIntProps::TextOf(UINT number) const {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(number))) return edit->GetValue().ToStdWstring();
    if (auto* combo = dynamic_cast<wxComboBox*>(Control(number))) return combo->GetValue().ToStdWstring();
    return {};
}

void DlgCustomIntProps::SetTextOf(UINT number, const std::wstring& text) {
    // ChangeValue, unlike SetValue, sends no text event, so filling a field from code does not
    // look like typing.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(number))) edit->ChangeValue(text);
}

bool DlgCustomIntProps::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    if (wxWindow* w = Control(kNameEditId)) w->Show(m_enable);
    if (wxWindow* w = Control(kNameListId)) w->Show(!m_enable);
    if (wxWindow* w = Control(kEnableCodeId)) w->Enable(m_enable);
    if (wxWindow* w = Control(kHandlerCodeId)) w->Enable(m_enable);
    if (wxWindow* w = Control(kDisableCodeId)) w->Enable(!m_enable);
    SetTextOf(kEnableCodeId, m_settings.customEnableCode);
    SetTextOf(kDisableCodeId, m_settings.customDisableCode);
    SetTextOf(kHandlerCodeId, m_settings.customHandlerCode);
    if (m_enable) {
        SetTextOf(kNameEditId, m_settings.customName);
    } else if (auto* names = dynamic_cast<wxComboBox*>(Control(kNameListId))) {
        names->Clear();
        for (const std::wstring& name : CustomInterruptNames(m_document)) names->Append(name);
        const int at = names->FindString(m_settings.customName, false);
        if (at != wxNOT_FOUND) names->SetSelection(at);
        // SetSelection raises no combo box event, so the handler is called by hand. It replaces
        // the enabling and handler texts set above from m_settings with those found in the
        // document.
        OnNameChosen();
    }
    m_initialised = true;
    return true;
}

void DlgCustomIntProps::OnNameChosen() {
    // A scratch object takes the definition, so browsing through names leaves m_settings as it was
    // until OK.
    InterruptSettings scratch;
    CopyCustomInterrupt(m_document, TextOf(kNameListId), scratch);
    SetTextOf(kEnableCodeId, scratch.customEnableCode);
    SetTextOf(kHandlerCodeId, scratch.customHandlerCode);
}

void DlgCustomIntProps::OnOK() {
    const std::wstring name = TextOf(m_enable ? kNameEditId : kNameListId);
    // An incomplete set of texts shows a message and keeps the dialog open with m_settings
    // unchanged. In disabling mode the enabling and handler texts stored below are those shown for
    // the chosen name.
    if (!CustomInterruptComplete(m_enable, name, TextOf(kEnableCodeId), TextOf(kDisableCodeId),
                                 TextOf(kHandlerCodeId))) {
        ShowMessageBoxId(kTextIncomplete);
        return;
    }
    m_settings.customName = name;
    m_settings.customEnableCode = TextOf(kEnableCodeId);
    m_settings.customDisableCode = TextOf(kDisableCodeId);
    m_settings.customHandlerCode = TextOf(kHandlerCodeId);
    plat::ui::Dialog::OnOK();
}

}  // namespace icondlg
