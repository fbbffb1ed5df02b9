#include "platform/ui/MessageDialog.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace plat::ui {

wxString MessageIconArt(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return wxART_ERROR;
        case MessageIcon::Question:
            return wxART_QUESTION;
        case MessageIcon::Warning:
            return wxART_WARNING;
        case MessageIcon::Information:
            return wxART_INFORMATION;
        case MessageIcon::None:
            break;
    }
    return wxString();
}

MessageDialog::MessageDialog(wxWindow* parent, const wxString& text, const wxString& caption, MessageIcon icon,
                             const std::vector<MessageButton>& buttons, size_t defaultIndex, int escapeId)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_text(text),
      m_escapeId(escapeId) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    if (icon != MessageIcon::None)
        body->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(MessageIconArt(icon), wxART_MESSAGE_BOX)),
                  0, wxALL | wxALIGN_TOP, 10);
    auto* label = new wxStaticText(this, wxID_ANY, text);
    label->Wrap(480);
    body->Add(label, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    top->Add(body, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    wxButton* defaultButton = nullptr;
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new wxButton(this, buttons[i].id, buttons[i].label);
        m_ids.push_back(buttons[i].id);
        row->Add(button, 0, wxALL, 5);
        if (i == defaultIndex) {
            button->SetDefault();
            defaultButton = button;
        }
    }
    top->Add(row, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    CentreOnParent();
    if (defaultButton) defaultButton->SetFocus();
    // Escape and the close box are ours: the ids are the platform's, not wxWidgets'.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_BUTTON, &MessageDialog::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &MessageDialog::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &MessageDialog::OnCharHook, this);
    if (!escapeId) EnableCloseButton(false);
}

bool MessageDialog::PressButton(int id) {
    for (int known : m_ids)
        if (known == id) {
            if (id == kIdHelp && m_onHelp) {
                m_onHelp();
                return true;
            }
            if (IsModal())
                EndModal(id);
            else
                SetReturnCode(id);
            return true;
        }
    return false;
}

void MessageDialog::OnButton(wxCommandEvent& event) {
    if (!PressButton(event.GetId())) event.Skip();
}

void MessageDialog::OnClose(wxCloseEvent& event) {
    if (m_escapeId)
        PressButton(m_escapeId);
    else if (event.CanVeto())
        event.Veto();
}

void MessageDialog::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
        if (m_escapeId) PressButton(m_escapeId);
        return;
    }
    event.Skip();
}

wxWindow* DefaultOwner() {
    if (!wxTheApp) return nullptr;
    for (wxWindow* w : wxTopLevelWindows) {
        auto* tlw = dynamic_cast<wxTopLevelWindow*>(w);
        if (tlw && tlw->IsShown() && tlw->IsActive() && !tlw->IsBeingDeleted()) return tlw;
    }
    wxWindow* top = wxTheApp->GetTopWindow();
    return top && top->IsShown() ? top : nullptr;
}

int ShowMessageDialog(wxWindow* parent, const wxString& text, MessageIcon icon,
                      const std::vector<MessageButton>& buttons, size_t defaultIndex, int escapeId,
                      std::function<void()> onHelp) {
    if (!parent) parent = DefaultOwner();
    const wxString caption = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
    MessageDialog dialog(parent, text, caption, icon, buttons, defaultIndex, escapeId);
    dialog.SetHelpHandler(std::move(onHelp));
    return dialog.ShowModal();
}

}  // namespace plat::ui
