#include "platform/ui/Dialog.h"

#include "platform/ui/MessageDialog.h"
#include "platform/ui/ResourceModule.h"

namespace plat::ui {

Dialog::Dialog(UINT templateId, wxWindow* parent) : m_templateId(templateId), m_parent(parent) {}

bool Dialog::CreateFromTemplate(const ResourceModule* module) {
    if (GetHandle()) return true;
    std::shared_ptr<const ResourceModule> current;
    if (!module) {
        current = GetResourceModule();
        module = current.get();
    }
    if (!module || !module->LoadDialog(this, m_parent, m_templateId)) return false;
    // Escape is handled below: it cancels also where the template has no Cancel button.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(kIdOk);
    Bind(wxEVT_INIT_DIALOG, &Dialog::OnInitDialogEvent, this);
    Bind(wxEVT_CLOSE_WINDOW, &Dialog::OnCloseWindow, this);
    m_commands.Attach(*this);
    // Bound after the command map, so it runs first: OK and Cancel go to the virtual
    // OnOK and OnCancel, other buttons to the map.
    Bind(wxEVT_BUTTON, &Dialog::OnButton, this);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers())
            OnCancel();
        else
            event.Skip();
    });
    return true;
}

int Dialog::DoModal() {
    if (!CreateFromTemplate()) return -1;
    return ShowModal();
}

void Dialog::EndDialog(int result) {
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

bool Dialog::UpdateData(bool saveAndValidate) {
    return ExchangeData(*this, saveAndValidate, [this](DataExchange& dx) { DoDataExchange(dx); });
}

void Dialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(kIdOk);
}

void Dialog::OnCancel() {
    EndDialog(kIdCancel);
}

wxWindow* Dialog::GetDlgItem(int id) const {
    return FindWindow(id);
}

void Dialog::OnInitDialogEvent(wxInitDialogEvent&) {
    if (m_initialised) return;
    m_initialised = true;
    OnInitDialog();
}

void Dialog::OnButton(wxCommandEvent& event) {
    if (event.GetId() == kIdOk)
        OnOK();
    else if (event.GetId() == kIdCancel)
        OnCancel();
    else
        event.Skip();
}

void Dialog::OnCloseWindow(wxCloseEvent& event) {
    if (IsModal() || IsShown())
        OnCancel();
    else
        event.Skip();
}

}  // namespace plat::ui
