/*
 * Offers a new project or the opening of one, and turns the choice into a command number.
 * OnInitDialog fills the list with a text row and then the recent paths, keeping the full paths in
 * m_files beside the shortened rows. TickOpen moves the choice to opening, and OnOK stores the
 * result that the getters return once the dialog is done.
 */
#include "app/ui/DlgStartApp.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>

#include "app/CBrevantoApp.h"
#include "app/DocumentFilters.h"
#include "support/LanguageText.h"

namespace {
constexpr int IDC_NEW = 1000;
constexpr int IDC_OPEN = 1001;
constexpr int IDC_LIST = 1002;
constexpr int IDC_HELP = 1136;
}  // namespace

DlgStartApp::DlgStartApp(wxWindow* owner) : plat::ui::Dialog(130, owner) {}

bool DlgStartApp::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    auto* list = dynamic_cast<wxListBox*>(GetDlgItem(IDC_LIST));
    if (auto* radio = dynamic_cast<wxRadioButton*>(GetDlgItem(IDC_NEW))) radio->SetValue(true);
    if (!list) return true;
    list->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
    list->Clear();
    list->Append(wxString(LanguageText(130)));
    list->SetSelection(0);
    wxClientDC dc(list);
    dc.SetFont(list->GetFont());
    // The paths are measured in the list's own font, 8 pixels short of its client width: 200 wide
    // leaves 192, while 30 wide is raised to 40.
    const int width = std::max(40, list->GetClientSize().GetWidth() - 8);
    for (const std::wstring& path : ReadRecentFiles(4)) {
        if (path.empty()) continue;
        m_files.push_back(path);
        list->Append(wxControl::Ellipsize(wxString(path), dc, wxELLIPSIZE_MIDDLE, width));
    }
    list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        TickOpen();
        OnOK();
    });
    // Entering the list ticks the open button, so a row picked there counts. Skip lets the control
    // handle its focus as well.
    list->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        TickOpen();
        e.Skip();
    });
    // The button and F1 open the dialog's own section of the help.
    auto help = [] {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(kHelpContext, 15);
    };
    Bind(
        wxEVT_BUTTON, [help](wxCommandEvent&) { help(); }, IDC_HELP);
    Bind(wxEVT_CHAR_HOOK, [help](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_F1) return e.Skip();
        help();
    });
    return true;
}

void DlgStartApp::TickOpen() {
    if (auto* radio = dynamic_cast<wxRadioButton*>(GetDlgItem(IDC_NEW))) radio->SetValue(false);
    if (auto* radio = dynamic_cast<wxRadioButton*>(GetDlgItem(IDC_OPEN))) radio->SetValue(true);
}

void DlgStartApp::OnOK() {
    auto* open = dynamic_cast<wxRadioButton*>(GetDlgItem(IDC_OPEN));
    auto* list = dynamic_cast<wxListBox*>(GetDlgItem(IDC_LIST));
    m_openChosen = open && open->GetValue();
    const int selected = list ? list->GetSelection() : 0;
    // Row 0 or no selection (-1) gives 0xE101; row 1 gives 0xE110 and row 2 gives 0xE111.
    m_command = selected <= 0 ? 0xE101 : 0xE10F + selected;
    plat::ui::Dialog::OnOK();
}
