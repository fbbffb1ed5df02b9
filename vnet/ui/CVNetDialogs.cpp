/*
 * Two modal dialogs collect what the network client needs: a pair of names for creating or joining
 * a net, and a server address with its port. Each prepares its controls in OnInitDialog, moves
 * values between controls and members in DoDataExchange, and ends with IDOK from OnOK once its
 * checks pass, after which the caller reads the result. When joining, the first dialog also
 * registers with CQuorClientManager so that net names arriving later reach its combo. Help
 * requests from both go through one process-wide handler.
 */
#include "vnet/ui/CVNetDialogs.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "vnet/client/CQuorClientManager.h"

namespace {

constexpr wchar_t kRecentNamesKey[] = L"Software\\Vantrelco\\QuorVaneV4\\VNet\\RecentNames";
constexpr wchar_t kVNetKey[] = L"Software\\Vantrelco\\QuorVaneV4\\VNet";
constexpr int kHelpButton = 1136;
constexpr int kOkButton = 1;

// The function-local static is constructed on first use, so a handler can be installed even during
// static initialization elsewhere.
std::function<void(DWORD)>& HelpHandler() {
    static std::function<void(DWORD)> handler;
    return handler;
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return plat::MakeLower(a) == plat::MakeLower(b);
}

}  // namespace

void SetVNetHelpHandler(std::function<void(DWORD context)> handler) {
    HelpHandler() = std::move(handler);
}

bool HasVNetHelpHandler() {
    return static_cast<bool>(HelpHandler());
}

// An empty std::function would throw when called, so without a handler the request is dropped.
void ShowVNetHelp(DWORD context) {
    if (HelpHandler()) HelpHandler()(context);
}

// --- create / join ------------------------------------------------------------------------

CVNetCreateJoinDialog::CVNetCreateJoinDialog(const VName& start, bool create, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent),
      m_instanceName(start.GetInstance()),
      m_netName(start.GetNet()),
      m_create(create) {}

// The context is the template number plus an offset: 131072 + 450 gives 131522 here.
void CVNetCreateJoinDialog::OnHelp() {
    ShowVNetHelp(0x20000 + kTemplate);
}

// m_netCombo stays null until OnInitDialog has created it, so an exchange before that moves the
// instance name alone.
void CVNetCreateJoinDialog::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_CBString(dx, kInstanceCombo, m_instanceName);
    if (m_netCombo) plat::ui::DDX_CBString(dx, kNetCombo, m_netName);
}

bool CVNetCreateJoinDialog::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    // The net combo: an edit field for a new name, or a choice among the existing nets.
    const wxPoint at = ConvertDialogToPixels(wxPoint(113, 30));
    // The width alone is used; the combo gets -1 as its height so that the platform picks the
    // native one.
    const wxSize size = ConvertDialogToPixels(wxSize(101, 10));
    // Join: a drop-down of the existing nets that also takes a typed name, so that it can be
    // used before the list has come and without a keyboard once it has.
    const long style = m_create ? 0L : static_cast<long>(wxCB_DROPDOWN);
    m_netCombo = new wxComboBox(this, kNetCombo, wxString(), at, wxSize(size.GetWidth(), -1), 0, nullptr,
                                style | wxTAB_TRAVERSAL);
    m_netCombo->SetFont(GetFont());
    if (!m_create) {
        m_netCombo->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& e) {
            FillNetNames();
            e.Skip();
        });
        // The list is filled now, and again when the server's list of nets arrives.
        FillNetNames();
        if (CQuorClientManager* client = CQuorClientManager::GetInstance()) {
            // The listener is kept by the client, which can outlive this dialog. The weak
            // reference turns null when the dialog is destroyed, so a late call does nothing.
            wxWeakRef<CVNetCreateJoinDialog> self(this);
            client->SetNetNamesListener([self] {
                if (self) self->FillNetNames();
            });
        }
    }
    // One text, chosen by mode, serves both as the start of the title and as the label of the OK
    // button.
    const std::wstring mode = LoadNumberedText(m_create ? 458 : 459);
    SetTitle(wxString(mode + LoadNumberedText(590)));
    if (wxWindow* ok = GetDlgItem(kOkButton)) ok->SetLabel(wxString(mode));
    LoadRecentNames();
    if (auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(kInstanceCombo)); combo && combo->GetCount() > 0)
        combo->SetSelection(0);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, kHelpButton);
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { OnHelp(); });
    return true;
}

// Only the join mode sets the listener, so only that mode clears it; a create dialog must not
// remove a listener it did not install.
CVNetCreateJoinDialog::~CVNetCreateJoinDialog() {
    if (!m_create)
        if (CQuorClientManager* client = CQuorClientManager::GetInstance()) client->SetNetNamesListener(nullptr);
}

// Runs when the dialog opens, when the drop-down opens and when the client reports names. With no
// names it returns before Clear, so an earlier list and the typed text survive.
void CVNetCreateJoinDialog::FillNetNames() {
    std::vector<std::wstring> names;
    if (CQuorClientManager* client = CQuorClientManager::GetInstance()) client->GetNetNames(names);
    if (names.empty() || !m_netCombo) return;
    // What the user typed stays.
    const wxString typed = m_netCombo->GetValue();
    // Clear empties the edit field along with the list, which is why the text was saved first.
    // ChangeValue puts it back without sending a text event.
    m_netCombo->Clear();
    for (const std::wstring& name : names) m_netCombo->Append(wxString(name));
    if (!typed.empty()) m_netCombo->ChangeValue(typed);
    if (wxWindow* ok = GetDlgItem(kOkButton)) ok->Enable(m_netCombo->GetCount() > 0);
}

// Reads Name0 up to Name9 and stops at the first value that is missing, so the numbering must have
// no gaps: with Name0, Name1 and Name3 stored, two names come back. A missing key gives an empty
// list.
std::vector<std::wstring> CVNetCreateJoinDialog::ReadRecentNames() {
    std::vector<std::wstring> names;
    plat::RegKey key;
    if (key.Open(plat::HKEY_CURRENT_USER, kRecentNamesKey, plat::KEY_READ) != ERROR_SUCCESS) return names;
    for (int i = 0; i < kRecentLimit; ++i) {
        std::wstring value;
        if (key.QueryStringValue(plat::Format(L"Name%d", i), value) != ERROR_SUCCESS) break;
        names.push_back(value);
    }
    return names;
}

void CVNetCreateJoinDialog::LoadRecentNames() {
    auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(kInstanceCombo));
    if (!combo) return;
    for (const std::wstring& name : ReadRecentNames()) combo->Append(wxString(name));
}

// Writes the combo's first ten entries in their order, so the list must already have the newest
// name on top.
void CVNetCreateJoinDialog::SaveRecentNames() {
    auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(kInstanceCombo));
    if (!combo) return;
    plat::RegKey parent;
    // The old key goes first because ReadRecentNames reads until a gap: if five names were stored
    // and three are written now, the former Name3 and Name4 would otherwise come back.
    if (parent.Create(plat::HKEY_CURRENT_USER, kVNetKey) == ERROR_SUCCESS) parent.RecurseDeleteKey(L"RecentNames");
    plat::RegKey key;
    if (key.Create(plat::HKEY_CURRENT_USER, kRecentNamesKey) != ERROR_SUCCESS) return;
    const unsigned count = std::min<unsigned>(combo->GetCount(), kRecentLimit);
    for (unsigned i = 0; i < count; ++i)
        key.SetStringValue(plat::Format(L"Name%d", static_cast<int>(i)), combo->GetString(i).ToStdWstring());
}

// A failed check shows its message, focuses the control concerned and returns with the dialog
// still open. The recent list is changed and saved only after both names have passed.
void CVNetCreateJoinDialog::OnOK() {
    if (!UpdateData(true)) return;
    if (m_instanceName.empty()) {
        ShowMessageBoxId(460, MB_OK | MB_ICONEXCLAMATION);
        if (wxWindow* w = GetDlgItem(kInstanceCombo)) w->SetFocus();
        return;
    }
    if (m_netName.empty()) {
        ShowMessageBoxId(461, MB_OK | MB_ICONEXCLAMATION);
        if (m_netCombo) m_netCombo->SetFocus();
        return;
    }
    if (auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(kInstanceCombo))) {
        // Moves the name to the top without leaving duplicates. The index stays put after a
        // deletion because the next entry slides into its place: with "LAB" entered, the list Lab,
        // PC, lab loses entry 0, keeps PC, loses entry 1 and ends as LAB, PC.
        for (unsigned i = 0; i < combo->GetCount();) {
            if (SameIgnoringCase(combo->GetString(i).ToStdWstring(), m_instanceName))
                combo->Delete(i);
            else
                ++i;
        }
        combo->Insert(wxString(m_instanceName), 0);
    }
    SaveRecentNames();
    EndDialog(IDOK);
}

// --- server options -----------------------------------------------------------------------

CVNetOptionsDialog::CVNetOptionsDialog(wxWindow* parent) : plat::ui::Dialog(kTemplate, parent) {}

void CVNetOptionsDialog::OnHelp() {
    ShowVNetHelp(0x20000 + kTemplate);
}

// The address fields are built before the base call because WriteAddress loops over m_fields: an
// exchange without them would put the address nowhere.
bool CVNetOptionsDialog::OnInitDialog() {
    // The address control: four fields of up to three digits with dots between them.
    if (auto* panel = dynamic_cast<wxPanel*>(GetDlgItem(kAddressControl)); panel && m_fields.empty()) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (int i = 0; i < 4; ++i) {
            if (i) row->Add(new wxStaticText(panel, wxID_ANY, "."), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
            auto* field =
                new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(panel->GetCharWidth() * 5, -1));
            field->SetMaxLength(3);
            field->SetName(wxString::Format("field%d", i));
            // These pointers do not own the fields; the panel, as their parent window, destroys
            // them.
            m_fields.push_back(field);
            row->Add(field, 0);
        }
        panel->SetSizerAndFit(row);
        Layout();
        Fit();
    }
    plat::ui::Dialog::OnInitDialog();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, kHelpButton);
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { OnHelp(); });
    return true;
}

std::wstring CVNetOptionsDialog::ReadAddress() const {
    std::wstring text;
    bool blank = true;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const std::wstring part = static_cast<wxTextCtrl*>(m_fields[i])->GetValue().ToStdWstring();
        blank &= part.empty();
        if (i) text += L".";
        text += part.empty() ? L"0" : part;
    }
    return blank ? std::wstring() : text;
}

// Deals the dotted parts out to the fields from left to right. "10.5" puts 10 in the first and 5
// in the second, and blanks the other two; parts beyond the last field are dropped.
void CVNetOptionsDialog::WriteAddress(const std::wstring& address) {
    size_t pos = 0;
    for (wxWindow* field : m_fields) {
        const size_t dot = address.find(L'.', pos);
        const std::wstring part = pos <= address.size()
                                      ? address.substr(pos, dot == std::wstring::npos ? std::wstring::npos : dot - pos)
                                      : std::wstring();
        static_cast<wxTextCtrl*>(field)->ChangeValue(wxString(part));
        // One past the end marks the text as used up. The end itself is still a valid start for
        // substr, as after the dot in "10.", but a greater one would throw, hence the test above.
        pos = dot == std::wstring::npos ? address.size() + 1 : dot + 1;
    }
}

// The address control has no single text of its own, so its four fields are joined or split here
// according to the direction of the exchange.
void CVNetOptionsDialog::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kPortEdit, m_port);
    if (dx.m_bSaveAndValidate)
        m_address = ReadAddress();
    else
        WriteAddress(m_address);
}

void CVNetOptionsDialog::OnOK() {
    if (!UpdateData(true)) return;
    const long port = std::wcstol(m_port.c_str(), nullptr, 10);
    // An empty port is tested separately because wcstol turns it into 0, which is inside the
    // accepted range. A number too large for long is clamped by wcstol and still fails the upper
    // limit.
    if (m_port.empty() || port < 0 || port > 65535) {
        ShowMessageBoxId(454, MB_OK | MB_ICONEXCLAMATION);
        if (wxWindow* w = GetDlgItem(kPortEdit)) w->SetFocus();
        return;
    }
    // ReadAddress returns an empty text only if no field was filled, so a single filled field gets
    // past this check.
    if (m_address.empty()) {
        ShowMessageBoxId(455, MB_OK | MB_ICONEXCLAMATION);
        if (!m_fields.empty()) m_fields.front()->SetFocus();
        return;
    }
    EndDialog(IDOK);
}
