/*
 * Builds the wxWidgets windows of a PICmicro programmer and starts the application. Dialogs hold
 * little state of their own: a handler passes the user's input to a form or model object, usually
 * inside a guard that shows a vcl::Exception as a message, and the controls are then redrawn from
 * that object. QLPMainWindow is the view that TQLPMainForm calls back; a menu choice travels
 * through OnCommand, RunAction, RunCommand and RunActionNow to the form. Its m_running count keeps
 * commands from overlapping and postpones closing. RunProgrammer fixes the folders first, then
 * starts QLPApp, which creates the form before the window.
 */
#include "programmer/ui/QLPWindows.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/hyperlink.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/sys/ProgramFolder.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/Gui.h"
#include "platform/ui/MessageDialog.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/ChipFileChecker.h"
#include "programmer/rtl/Registry.h"
#include "programmer/transports/KtQLPComms_LPT.h"
#include "support/FileVersionInfo.h"

namespace {

// Ids of menu items and toolbar buttons start here: action value 0 gets wxID_HIGHEST + 100, value
// 1 gets wxID_HIGHEST + 101, and so on. OnCommand subtracts this base again to find the action.
constexpr int kFirstActionId = wxID_HIGHEST + 100;
// Lies one below the first action id, so taking the base away gives -1, which OnCommand treats as
// not being an action.
constexpr int kCancelId = wxID_HIGHEST + 99;
// Pairs of description and pattern, separated by bars, as wxFileDialog expects them. Both open
// dialogs use it; the save dialog has its own text.
constexpr const char* kHexFilter = "Hex Files (*.hex)|*.hex|All files (*.*)|*.*";
// What a title bar needs besides its text: the buttons and the margins round the title.
constexpr int kTitleBarRoom = 120;

// Text outside the widgets is UTF-8 in std::string, and W and U are the two crossings between it
// and wxString. wxString::FromUTF8 gives an empty string for bytes that are not valid UTF-8, so
// text in another encoding would show as nothing.
wxString W(const std::string& text) {
    return wxString::FromUTF8(text);
}
std::string U(const wxString& text) {
    return std::string(text.utf8_str());
}

// Opens a file or address with the desktop's viewer: an argument list, never a shell line.
void OpenWithDesktop(const std::string& target) {
    // An empty target starts no process, so callers need not test for an address that is not set.
    if (target.empty()) return;
    // wxExecute finds the end of the arguments by the closing nullptr. The target is one argument
    // whatever it contains, so spaces or shell signs in a path need no quoting.
    const char* argv[] = {"xdg-open", target.c_str(), nullptr};
    wxExecute(argv, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE);
}

// The "?" button and the F1 key of a dialog open help at its context.
void BindHelp(wxWindow* dialog, wxButton* helpButton, const std::function<void(int)>& help, int context) {
    // The help callback is copied into both handlers, so they don't depend on the caller's
    // variable. The context number has to be one listed in QLPHelpAddress if the page is to open
    // at a section.
    helpButton->Bind(wxEVT_BUTTON, [help, context](wxCommandEvent&) { help(context); });
    dialog->Bind(wxEVT_CHAR_HOOK, [help, context](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F1) {
            help(context);
        } else {
            // A char hook sees a key before the focused control does. Without Skip, keys such as
            // Tab, Enter and Escape would end here and the dialog could no longer be used from the
            // keyboard.
            e.Skip();
        }
    });
}

// Runs an event's handler; an error is shown as the application's error display shows it.
void RunGuarded(QLPHost& host, const std::function<void()>& handler) {
    // Only vcl::Exception and types derived from it are turned into a message; anything else
    // passes through to the caller. After a caught error the function returns normally, so a
    // caller's next step, often a Refresh, still runs.
    try {
        handler();
    } catch (const vcl::Exception& e) {
        host.ShowMessage(e.Message());
    }
}

}  // namespace

// Gives an action the id shared by its menu item and its toolbar button. SetAction uses the same
// id to find both, and OnCommand reverses the sum, so the values of QLPAction have to stay between
// 0 and kQLPActionCount - 1.
int QLPActionId(QLPAction action) {
    return kFirstActionId + static_cast<int>(action);
}

std::string QLPHelpAddress(const std::string& helpFile, int context) {
    // The help contexts of the dialogs and the sections of the page that tell of them.
    static const std::pair<int, const char*> kSections[] = {
        {1100, "options"},     {1300, "hex-viewer"},           {1400, "configuration"},
        {1500, "chip-choice"}, {1600, "simple-configuration"},
    };
    std::string address = "file://";
    // The byte is taken as unsigned because std::isalnum needs a value in that range and because
    // the shift below must give an index from 0 to 15. A negative char would index before the
    // digit table.
    for (unsigned char c : helpFile) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            address += static_cast<char>(c);
        } else {
            static const char* kDigits = "0123456789ABCDEF";
            address += '%';
            // The high half of the byte comes first: a space is 0x20, so it gives digit 2, then
            // digit 0, and the address gets "%20".
            address += kDigits[c >> 4];
            address += kDigits[c & 0xF];
        }
    }
    for (const auto& [id, section] : kSections)
        if (id == context) return address + "#" + section;
    // A context that is not in the table opens the page without a section instead of failing.
    return address;
}

// Lets waiting window events run in the middle of the caller's work. Handlers may therefore start
// on top of an unfinished command, which is why RunAction and OnClose look at m_running before
// they act.
void QLPWindowRuntime::ProcessMessages() {
    plat::ui::DispatchPending();
}

// --- Message boxes -------------------------------------------------------------------------------

void QLPDialogHost::ShowMessage(const std::string& text) {
    plat::ui::ShowMessageDialog(nullptr, W(text), plat::ui::MessageIcon::Information, {{plat::ui::kIdOk, "OK"}}, 0,
                                plat::ui::kIdOk);
}

// Yes alone gives true; each other result of the box counts as a refusal.
bool QLPDialogHost::AskYesNo(const std::string& question) {
    return plat::ui::ShowMessageDialog(nullptr, W(question), plat::ui::MessageIcon::Question,
                                       {{plat::ui::kIdYes, "&Yes"}, {plat::ui::kIdNo, "&No"}}, 0,
                                       plat::ui::kIdNo) == plat::ui::kIdYes;
}

// Cancel gives nullopt, while OK on an empty field gives an empty string, so a caller can tell "no
// answer" from "an empty answer".
std::optional<std::string> QLPDialogHost::InputBox(const std::string& caption, const std::string& prompt,
                                                   const std::string& defaultText) {
    wxTextEntryDialog dialog(plat::ui::DefaultOwner(), W(prompt), W(caption), W(defaultText));
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return U(dialog.GetValue());
}

std::optional<std::string> QLPDialogHost::SaveHexFileName() {
    // The dialog itself asks before an existing file is replaced, so the returned path has already
    // been confirmed by the user. Cancelling gives nullopt.
    wxFileDialog dialog(plat::ui::DefaultOwner(), wxEmptyString, wxEmptyString, wxEmptyString,
                        "Hex Files (*.HEX)|*.hex|All Files(*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return U(dialog.GetPath());
}

std::optional<std::string> QLPDialogHost::OpenHexFileName() {
    wxFileDialog dialog(plat::ui::DefaultOwner(), wxEmptyString, wxEmptyString, wxEmptyString, kHexFilter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return U(dialog.GetPath());
}

// The result is one of the plat::ui ids for Yes, No and Cancel, not a wxWidgets id, so compare it
// with those. The caption has no effect on the box.
int QLPDialogHost::AskYesNoCancel(const std::string& caption, const std::string& text) {
    (void)caption;
    return plat::ui::ShowMessageDialog(
        nullptr, W(text), plat::ui::MessageIcon::Warning,
        {{plat::ui::kIdYes, "&Yes"}, {plat::ui::kIdNo, "&No"}, {plat::ui::kIdCancel, "Cancel"}}, 2,
        plat::ui::kIdCancel);
}

// --- About box -----------------------------------------------------------------------------------

TAboutBox::TAboutBox(wxWindow* parent, KtQLPComms& engine, std::function<void()> visitWebsite)
    : wxDialog(parent, wxID_ANY, "About QLP v3"), m_engine(engine), m_timer(this) {
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* icon =
        new wxStaticBitmap(panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_MESSAGE_BOX));
    icon->SetCursor(wxCursor(wxCURSOR_HAND));
    // The callback is captured by value, so the copies in the icon's and the link's handlers stay
    // valid after the constructor's parameter has gone.
    icon->Bind(wxEVT_LEFT_UP, [visitWebsite](wxMouseEvent&) { visitWebsite(); });
    top->Add(icon, 0, wxALL, 8);
    auto* names = new wxBoxSizer(wxVERTICAL);
    names->Add(new wxStaticText(panel, wxID_ANY, "QLP v3 - Vantrel PICmicro Programmer", wxDefaultPosition,
                                wxDefaultSize, 0, "ProductName"));
    Version = new wxStaticText(panel, wxID_ANY, "Version", wxDefaultPosition, wxDefaultSize, 0, "Version");
    names->Add(Version, 0, wxTOP, 4);
    lblFirmwareVersion =
        new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "lblFirmwareVersion");
    names->Add(lblFirmwareVersion, 0, wxTOP, 4);
    top->Add(names, 1, wxALL, 8);
    column->Add(top);
    auto* support = new wxStaticText(
        panel, wxID_ANY, "For technical support and information on our other PICmicro products, please visit:");
    support->Wrap(260);
    column->Add(support, 0, wxLEFT | wxRIGHT, 8);
    auto* link = new wxStaticText(panel, wxID_ANY, W(QLPMainWindow::WebsiteAddress()), wxDefaultPosition, wxDefaultSize,
                                  0, "lblVisitWebsite");
    wxFont font = link->GetFont();
    font.SetUnderlined(true);
    link->SetFont(font);
    link->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
    link->SetCursor(wxCursor(wxCURSOR_HAND));
    link->Bind(wxEVT_LEFT_UP, [visitWebsite](wxMouseEvent&) { visitWebsite(); });
    column->Add(link, 0, wxALL, 8);
    panel->SetSizer(column);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND | wxALL, 6);
    auto* ok = new wxButton(this, wxID_OK, "Close");
    ok->SetDefault();
    outer->Add(ok, 0, wxALIGN_CENTRE | wxBOTTOM, 8);
    SetSizerAndFit(outer);
    // Its whole size before it is placed: a window grown at its showing loses its place.
    wxSize client = GetClientSize();
    client.IncTo(FromDIP(wxSize(298, 226)));
    SetMinClientSize(client);
    SetClientSize(client);
    CentreOnScreen();
    // The timer has this dialog as its owner, so its events arrive here. FormShow starts it and
    // TimerFirmwareVersion answers it.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { TimerFirmwareVersion(); });
    // Runs at each showing, not just the first, because the main window keeps one box and shows it
    // again. The firmware line is therefore fetched anew each time.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown()) FormShow();
        e.Skip();
    });
}

// Fills in the program's version at once and leaves the firmware version to a timer. Asking the
// board happens 100 ms later in TimerFirmwareVersion, so the box can appear with the "Retrieving"
// text first.
void TAboutBox::FormShow() {
    lblFirmwareVersion->SetLabel("Retrieving firmware version...");
    CFileVersionInfo info;
    if (!info.CreateFromModule(nullptr)) throw EVantrel("Could not get <nVerInfoSize>", "TAboutBox::FormShow");
    Version->SetLabel("Version " + wxString(info.GetText(VersionText::FileVersion)));
    m_timer.StartOnce(100);
}

// Looks for a transport whose USB communication is working, trying the pipe transport before the
// HID one, and asks the first match for its version. Either transport may be null, so the pointer
// is tested before USBCommsOK is called.
void TAboutBox::TimerFirmwareVersion() {
    m_timer.Stop();
    TKtQLPCommsBase* transport = nullptr;
    if (m_engine.PipeTransport() && m_engine.PipeTransport()->USBCommsOK()) {
        transport = m_engine.PipeTransport();
    } else if (m_engine.HidTransport() && m_engine.HidTransport()->USBCommsOK()) {
        transport = m_engine.HidTransport();
    }
    std::string text = "(no USB programmer connected)";
    if (transport) {
        // A negative number means the version could not be told; for example 7 shows "Firmware
        // version = 7", and -1 shows "Firmware version unknown".
        int v = transport->GetFirmwareVersion();
        text = v < 0 ? "Firmware version unknown" : "Firmware version = " + std::to_string(v);
    }
    lblFirmwareVersion->SetLabel(W(text));
}

// --- Chip-choice dialog --------------------------------------------------------------------------

SelectPicDialog::SelectPicDialog(wxWindow* parent, std::function<void(int)> help)
    : wxDialog(parent, wxID_ANY, "QLPv3 - Select PICmicro...", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSTAY_ON_TOP),
      m_help(std::move(help)) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY,
                                  "The chip selected in the configuration screen does not correspond to onboard chip.");
    text->Wrap(230);
    column->Add(text, 0, wxALL, 6);
    column->Add(new wxStaticText(this, wxID_ANY, "Please select the correct chip..."), 0, wxLEFT | wxRIGHT, 6);
    // wxRB_GROUP on the first button starts the group and the second, without the flag, joins it,
    // so ticking one clears the other.
    Onboard = new wxRadioButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxRB_GROUP,
                                wxDefaultValidator, "Onboard");
    Selected = new wxRadioButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                 "Selected");
    column->Add(Onboard, 0, wxALL, 6);
    column->Add(Selected, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 4);
    auto* helpButton = new wxButton(this, wxID_HELP, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    helpButton->SetFont(helpButton->GetFont().Bold());
    buttons->Add(helpButton);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(column);
    BindHelp(this, helpButton, m_help, 1500);
}

// Hides wxDialog::ShowModal behind a version that takes the form: names go in from it, the choice
// goes back into it, and the result tells whether OK was pressed. The dialog is kept between uses,
// so labels and the ticked button are set afresh at each call.
bool SelectPicDialog::ShowModal(TfrmSelectPic& form) {
    Onboard->SetLabel("Onboard PICmicro = " + W(form.OnboardChipName));
    Selected->SetLabel("Selected PICmicro = " + W(form.SelectedChipName));
    Onboard->SetValue(true);
    // The labels now hold chip names of a different length, so the size found in the constructor
    // may no longer suit them.
    Fit();
    CentreOnScreen();
    int result = wxDialog::ShowModal();
    // The choice is written after Cancel too. Callers have to look at the returned bool before
    // they use UseOnboardChip.
    form.UseOnboardChip = Onboard->GetValue();
    return result == wxID_OK;
}

// --- Options screen ------------------------------------------------------------------------------

TfrmOptions::TfrmOptions(wxWindow* parent, OptionsScreenModel& model, std::function<void(int)> help)
    : wxDialog(parent, wxID_ANY, "QLP v3 - Options"), m_model(model), m_help(std::move(help)) {
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);

    auto* versionBox = new wxStaticBoxSizer(wxVERTICAL, this, "Development Board Version");
    const char* versions[] = {"LPT: Version 1", "LPT: Version 2", "USB: K-tile / Version 3+"};
    // The buttons are counted from 0 but the model's versions from 1: rdoVersion[2] stands for
    // version 3. Version 0 in the model means that none is ticked.
    for (int i = 0; i < 3; ++i) {
        rdoVersion[i] =
            new wxRadioButton(versionBox->GetStaticBox(), wxID_ANY, versions[i], wxDefaultPosition, wxDefaultSize,
                              i == 0 ? wxRB_GROUP : 0, wxDefaultValidator, wxString::Format("rdoVersion%d", i + 1));
        versionBox->Add(rdoVersion[i], 0, wxALL, 2);
    }
    // The parallel-port versions can be shown but not chosen.
    rdoVersion[0]->Disable();
    rdoVersion[1]->Disable();
    auto* detect = new wxButton(versionBox->GetStaticBox(), wxID_ANY, "auto-detect", wxDefaultPosition, wxDefaultSize,
                                0, wxDefaultValidator, "btnAutoDetectInterface");
    detect->Disable();
    versionBox->Add(detect, 0, wxALL, 2);
    left->Add(versionBox, 0, wxEXPAND | wxALL, 4);

    auto* lptBox = new wxStaticBoxSizer(wxVERTICAL, this, "LPT Options");
    grpLpt = lptBox->GetStaticBox();
    auto* portRow = new wxBoxSizer(wxHORIZONTAL);
    portRow->Add(new wxStaticText(grpLpt, wxID_ANY, "LPT Port Address:"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    wxString ports[] = {"0x378", "0x278", "0x3BC"};
    comboLPTPort = new wxComboBox(grpLpt, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 3, ports, 0,
                                  wxDefaultValidator, "comboLPTPort");
    portRow->Add(comboLPTPort);
    lptBox->Add(portRow, 0, wxALL, 2);
    auto* delayRow = new wxBoxSizer(wxHORIZONTAL);
    chkUseDelayValue = new wxCheckBox(grpLpt, wxID_ANY, "Use Delay Value:", wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "chkUseDelayValue");
    edtDelayValue = new wxTextCtrl(grpLpt, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(50, -1), 0,
                                   wxDefaultValidator, "edtDelayValue");
    delayRow->Add(chkUseDelayValue, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    delayRow->Add(edtDelayValue);
    lptBox->Add(delayRow, 0, wxALL, 2);
    left->Add(lptBox, 0, wxEXPAND | wxALL, 4);

    auto* usbBox = new wxStaticBoxSizer(wxVERTICAL, this, "USB Options");
    grpUsb = usbBox->GetStaticBox();
    chkUseRead48Cmds = new wxCheckBox(grpUsb, wxID_ANY, "Use Read4/8 Cmds", wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "chkUseRead48Cmds");
    chkUseIncXCmd = new wxCheckBox(grpUsb, wxID_ANY, "Use IncX Cmd", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "chkUseIncXCmd");
    usbBox->Add(chkUseRead48Cmds, 0, wxALL, 2);
    usbBox->Add(chkUseIncXCmd, 0, wxALL, 2);
    usbBox->Add(new wxStaticText(grpUsb, wxID_ANY, "Vdd switching options:"), 0, wxALL, 2);
    chkVddOverride = new wxCheckBox(grpUsb, wxID_ANY, "Manual override:", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "chkVddOverride");
    usbBox->Add(chkVddOverride, 0, wxALL, 2);
    const char* vdd[] = {"Do not manipulate Vdd", "Raise Vdd before Vpp", "Raise Vdd After Vpp"};
    const char* vddNames[] = {"rdoVddOriginal", "rdoVddBeforeVpp", "rdoVddAfterVpp"};
    for (int i = 0; i < 3; ++i) {
        rdoVdd[i] = new wxRadioButton(grpUsb, wxID_ANY, vdd[i], wxDefaultPosition, wxDefaultSize,
                                      i == 0 ? wxRB_GROUP : 0, wxDefaultValidator, vddNames[i]);
        usbBox->Add(rdoVdd[i], 0, wxLEFT, 16);
    }
    left->Add(usbBox, 0, wxEXPAND | wxALL, 4);
    columns->Add(left, 0, wxEXPAND);

    auto* general = new wxStaticBoxSizer(wxVERTICAL, this, "General Options");
    wxWindow* g = general->GetStaticBox();
    // Makes a check box in the general group, adds it below the earlier ones and returns it, so
    // the order of the calls below is the order on the screen.
    auto check = [&](const char* caption, const char* name) {
        auto* box = new wxCheckBox(g, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
        general->Add(box, 0, wxALL, 2);
        return box;
    };
    chkCheckForCable = check("Check for the Cable", "chkCheckForCable");
    chkAskHexFileFormat = check("Confirm HEX file format", "chkAskHexFileFormat");
    chkIgnoreHEXFuseData = check("Ignore HEX Fuse Data", "chkIgnoreHEXFuseData");
    chkVerifyPIC = check("Verify PICmicro contents after each write", "chkVerifyPIC");
    chkFullVerify = check("Perform full verify after programming", "chkFullVerify");
    chkErasePIC = check("Erase PICmicro before programming", "chkErasePIC");
    chkCheckErased = check("Check that PICmicro gets erased OK", "chkCheckErased");
    chkRetainEEPROM = check("Retain EEPROM when programming", "chkRetainEEPROM");
    // Hidden before the sizers are fitted, so it takes no room. ShowBoxes and ReadBoxes still
    // carry its value, so an existing setting survives a visit to this dialog.
    chkRetainEEPROM->Hide();
    chkRetainOscCal = check("Retain OSCCAL value", "chkRetainOscCal");
    chkRetainBandGap = check("Retain Bandgap bits", "chkRetainBandGap");
    auto* simple = check("Use simple config screen", "chkSimpleConfigScreen");
    simple->Disable();
    auto* retryRow = new wxBoxSizer(wxHORIZONTAL);
    lblRetryCount = new wxStaticText(g, wxID_ANY, "Retry count:");
    edtRetryCount = new wxTextCtrl(g, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(40, -1), 0, wxDefaultValidator,
                                   "edtRetryCount");
    // Limits typing to two characters. The field is still free text here and goes to the model as
    // a string.
    edtRetryCount->SetMaxLength(2);
    retryRow->Add(lblRetryCount, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    retryRow->Add(edtRetryCount);
    general->Add(retryRow, 0, wxALL, 2);
    columns->Add(general, 1, wxEXPAND | wxALL, 4);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(columns, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 4);
    auto* defaults = new wxButton(this, wxID_ANY, "Set Defaults", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "btnDefaults");
    buttons->Add(defaults, 0, wxRIGHT, 4);
    auto* helpButton = new wxButton(this, wxID_HELP, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                    wxDefaultValidator, "btnHelp");
    buttons->Add(helpButton);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(outer);
    Centre();

    for (int i = 0; i < 3; ++i) {
        rdoVersion[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            // What the user has entered is saved into the model before TickVersion changes it,
            // because ShowBoxes then rewrites the controls from the model. Without this first step
            // a typed delay or a newly ticked box would jump back to its old value.
            ReadBoxes();
            m_model.TickVersion(i + 1);
            ShowBoxes();
        });
    }
    chkUseDelayValue->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        // Only this one value is passed on, so only the enabled states need redrawing; the other
        // controls keep what the user has entered.
        m_model.SetUseDelay(e.IsChecked());
        ApplyEnables();
    });
    chkVddOverride->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        m_model.SetVddOverride(e.IsChecked());
        ApplyEnables();
    });
    // The handler doesn't skip the event, so wxDialog's own handling of wxID_OK doesn't close the
    // dialog. PressOK alone decides about that.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOK(); });
    defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ReadBoxes();
        // The error is caught here, so ShowBoxes below runs after a failure as well and the
        // controls show whatever the model then holds.
        try {
            m_model.SetDefaults();
        } catch (const vcl::Exception& e) {
            plat::ui::ShowMessageDialog(this, W(e.Message()), plat::ui::MessageIcon::Error, {{plat::ui::kIdOk, "OK"}},
                                        0, plat::ui::kIdOk);
        }
        ShowBoxes();
    });
    BindHelp(this, helpButton, m_help, 1100);
}

// Copies the model's enabled flags to the controls and decides nothing itself. The model must have
// updated those flags before this is called, as SetUseDelay or SetVddOverride is called first in
// the handlers above.
void TfrmOptions::ApplyEnables() {
    const OptionBoxes& b = m_model.Boxes;
    grpLpt->Enable(b.lptGroupEnabled);
    comboLPTPort->Enable(b.lptGroupEnabled);
    chkUseDelayValue->Enable(b.lptGroupEnabled);
    edtDelayValue->Enable(b.delayEditEnabled);
    grpUsb->Enable(b.usbGroupEnabled);
    chkUseRead48Cmds->Enable(b.usbGroupEnabled);
    chkUseIncXCmd->Enable(b.usbGroupEnabled);
    chkVddOverride->Enable(b.usbGroupEnabled);
    // These three follow a flag of their own, apart from the USB group's, since they also depend
    // on the override box.
    for (wxRadioButton* r : rdoVdd) r->Enable(b.vddRadiosEnabled);
    // These options share one flag with the retry count. Others, such as chkErasePIC and
    // chkAskHexFileFormat, are left out on purpose of the list and so keep their enabled state
    // whatever the flag says.
    for (wxCheckBox* c :
         {chkCheckForCable, chkVerifyPIC, chkFullVerify, chkCheckErased, chkRetainOscCal, chkRetainBandGap})
        c->Enable(b.readBackOptionsEnabled);
    lblRetryCount->Enable(b.readBackOptionsEnabled);
    edtRetryCount->Enable(b.readBackOptionsEnabled);
}

// Redraws the controls from the model; ReadBoxes is its counterpart. A new option has to be added
// to both, or its value is lost in one direction.
void TfrmOptions::ShowBoxes() {
    const OptionBoxes& b = m_model.Boxes;
    for (int i = 0; i < 3; ++i) rdoVersion[i]->SetValue(b.version == i + 1);
    comboLPTPort->SetValue(W(b.lptPort));
    chkUseDelayValue->SetValue(b.useDelay);
    // ChangeValue sets the text without sending a text event, unlike SetValue on a text control.
    edtDelayValue->ChangeValue(W(b.delay));
    chkUseRead48Cmds->SetValue(b.useRead48Cmds);
    chkUseIncXCmd->SetValue(b.useIncXCmd);
    chkVddOverride->SetValue(b.vddOverride);
    // A radio group always shows one ticked in GTK; none ticked is shown by the first being off.
    for (int i = 0; i < 3; ++i) rdoVdd[i]->SetValue(b.vddSwitching == i);
    chkCheckForCable->SetValue(b.checkCable);
    chkAskHexFileFormat->SetValue(b.askHexFileFormat);
    chkIgnoreHEXFuseData->SetValue(b.ignoreHexFuse);
    chkVerifyPIC->SetValue(b.verify);
    chkFullVerify->SetValue(b.fullVerify);
    chkErasePIC->SetValue(b.erasePic);
    chkCheckErased->SetValue(b.checkErased);
    chkRetainEEPROM->SetValue(b.retainEEPROM);
    chkRetainOscCal->SetValue(b.retainOscCal);
    chkRetainBandGap->SetValue(b.retainBandGap);
    edtRetryCount->ChangeValue(W(b.retryCount));
    ApplyEnables();
}

void TfrmOptions::ReadBoxes() {
    OptionBoxes& b = m_model.Boxes;
    // Starts at 0 so that a group with no ticked button is stored as "no version" instead of
    // keeping the earlier one.
    b.version = 0;
    for (int i = 0; i < 3; ++i)
        if (rdoVersion[i]->GetValue()) b.version = i + 1;
    b.lptPort = U(comboLPTPort->GetValue());
    b.useDelay = chkUseDelayValue->GetValue();
    b.delay = U(edtDelayValue->GetValue());
    b.useRead48Cmds = chkUseRead48Cmds->GetValue();
    b.useIncXCmd = chkUseIncXCmd->GetValue();
    b.vddOverride = chkVddOverride->GetValue();
    // The three Vdd buttons count only while the override is ticked. Otherwise a ticked button may
    // just be what the toolkit shows in a group, so the model's earlier vddSwitching is kept. With
    // the override on and the second button ticked, the value becomes 1.
    if (b.vddOverride) {
        for (int i = 0; i < 3; ++i)
            if (rdoVdd[i]->GetValue()) b.vddSwitching = i;
    }
    b.checkCable = chkCheckForCable->GetValue();
    b.askHexFileFormat = chkAskHexFileFormat->GetValue();
    b.ignoreHexFuse = chkIgnoreHEXFuseData->GetValue();
    b.verify = chkVerifyPIC->GetValue();
    b.fullVerify = chkFullVerify->GetValue();
    b.erasePic = chkErasePIC->GetValue();
    b.checkErased = chkCheckErased->GetValue();
    b.retainEEPROM = chkRetainEEPROM->GetValue();
    b.retainOscCal = chkRetainOscCal->GetValue();
    b.retainBandGap = chkRetainBandGap->GetValue();
    b.retryCount = U(edtRetryCount->GetValue());
}

// Hands the entries to the model and closes only if it accepts them. When OK returns false the
// dialog stays open with what the user typed.
void TfrmOptions::PressOK() {
    ReadBoxes();
    if (m_model.OK()) EndModal(wxID_OK);
}

// Loads the model before the controls are drawn from it, so a reopened dialog shows the current
// settings and not the leftovers of a cancelled visit.
int TfrmOptions::Run() {
    m_model.SetOptionBoxes();
    ShowBoxes();
    return ShowModal();
}

// --- Expert configuration screen -----------------------------------------------------------------

TfrmConfigScreen::TfrmConfigScreen(wxWindow* parent, ConfigScreenForm& form, QLPHost& host,
                                   std::function<void()> options, std::function<void()> about,
                                   std::function<void(int)> help)
    : wxDialog(parent, wxID_ANY, "PICmicro Configuration (expert)", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_form(form),
      m_host(host),
      m_help(std::move(help)) {
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    // Scrolled areas are made at their least size: a default height (20 pixels) is shorter
    // than the toolkit's scroll bar, which complains when it is laid out in it.
    auto* fields = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxSize(400, 300), wxVSCROLL | wxBORDER_THEME,
                                        "FieldArea");
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->AddGrowableCol(1);
    // Creates the greatest number of rows once. Refresh shows as many as the chip needs and hides
    // the rest, so the index i of a control is also the index of the form's row.
    for (int i = 0; i < MAX_CONFIG_FIELDS; ++i) {
        RowLabels[i] =
            new wxStaticText(fields, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        Rows[i] = new wxChoice(fields, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                               wxString::Format("Field%d", i));
        grid->Add(RowLabels[i], 0, wxALIGN_CENTRE_VERTICAL | wxALIGN_RIGHT);
        grid->Add(Rows[i], 1, wxEXPAND);
        Rows[i]->Bind(wxEVT_CHOICE, [this, i](wxCommandEvent& e) {
            // The new choice goes to the form, and Refresh follows even after an error. If the
            // form refuses the change, the list is thus set back to what the form holds.
            Guarded([&] { m_form.ChangeField(i, e.GetSelection()); });
            Refresh();
        });
    }
    fields->SetSizer(grid);
    fields->SetMinSize(wxSize(400, 300));
    fields->SetScrollRate(0, 24);
    columns->Add(fields, 1, wxEXPAND | wxALL, 4);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, "Select chip:"));
    wxArrayString ranges;
    for (const std::string& r : ConfigScreenForm::Ranges()) ranges.Add(W(r));
    RangeList =
        new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, ranges, 0, wxDefaultValidator, "RangeList");
    ChipList =
        new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator, "ChipList");
    AutodetectButton = new wxButton(this, wxID_ANY, "Autodetect Chip");
    right->Add(RangeList, 0, wxEXPAND | wxTOP, 2);
    right->Add(ChipList, 0, wxEXPAND | wxTOP, 2);
    right->Add(AutodetectButton, 0, wxTOP, 2);
    const char* groups[] = {"Program Memory", "EEPROM Memory", "Programming Scripts", "Miscellaneous"};
    // Each pair is a first index and the index after the last: Info[0] to Info[2] belong to
    // program memory, 3 to 5 to EEPROM, 6 to 9 to scripts and 10 to 12 to the last box. The 13
    // lines must match the count used in Refresh.
    const int groupRows[][2] = {{0, 3}, {3, 6}, {6, 10}, {10, 13}};
    for (int g = 0; g < 4; ++g) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, groups[g]);
        for (int k = groupRows[g][0]; k < groupRows[g][1]; ++k) {
            Info[k] = new wxStaticText(box->GetStaticBox(), wxID_ANY, wxEmptyString);
            box->Add(Info[k]);
        }
        right->Add(box, 0, wxEXPAND | wxTOP, 4);
    }
    // The last line of each of the first two groups is drawn bold: index 2 of 0 to 2, and index 5
    // of 3 to 5.
    Info[2]->SetFont(Info[2]->GetFont().Bold());
    Info[5]->SetFont(Info[5]->GetFont().Bold());
    auto* words = new wxStaticBoxSizer(wxVERTICAL, this, "Configuration Word(s)");
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    const char* modeNames[] = {"Hex", "Bin", "Dec"};
    for (int m = 0; m < 3; ++m) {
        Modes[m] = new wxRadioButton(words->GetStaticBox(), wxID_ANY, modeNames[m], wxDefaultPosition, wxDefaultSize,
                                     m == 0 ? wxRB_GROUP : 0);
        modes->Add(Modes[m], 0, wxRIGHT, 6);
        Modes[m]->Bind(wxEVT_RADIOBUTTON, [this, m](wxCommandEvent&) {
            // The button's index is cast straight to DisplayMode, and Refresh casts the other way,
            // so the order of modeNames has to follow the values of that type.
            Guarded([&] { m_form.SetDisplayMode(static_cast<ConfigScreenModel::DisplayMode>(m)); });
            Refresh();
        });
    }
    words->Add(modes);
    m_registerList = new wxScrolledWindow(words->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(220, 200),
                                          wxVSCROLL, "RegisterList");
    auto* list = new wxFlexGridSizer(2, 2, 6);
    for (int k = 0; k < MAX_CONFIG_WORDS; ++k) {
        WordLabels[k] = new wxStaticText(m_registerList, wxID_ANY, wxEmptyString);
        WordButtons[k] = new wxButton(m_registerList, wxID_ANY, "-", wxDefaultPosition, wxSize(120, -1), 0,
                                      wxDefaultValidator, wxString::Format("Word%d", k));
        list->Add(WordLabels[k], 0, wxALIGN_CENTRE_VERTICAL);
        list->Add(WordButtons[k]);
        // The button shows the word's value and is at the same time the way to change it: a press
        // opens an input box with its text.
        WordButtons[k]->Bind(wxEVT_BUTTON, [this, k](wxCommandEvent&) { EditWord(k); });
    }
    m_registerList->SetSizer(list);
    m_registerList->SetMinSize(wxSize(220, 120));
    m_registerList->SetScrollRate(0, 20);
    words->Add(m_registerList, 1, wxEXPAND | wxTOP, 4);
    right->Add(words, 1, wxEXPAND | wxTOP, 4);
    columns->Add(right, 0, wxEXPAND | wxALL, 4);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(columns, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 4);
    OptionsButton = new wxButton(this, wxID_ANY, "Options...");
    buttons->Add(OptionsButton, 0, wxRIGHT, 4);
    auto* aboutButton = new wxButton(this, wxID_ANY, "About...");
    buttons->Add(aboutButton, 0, wxRIGHT, 4);
    auto* helpButton = new wxButton(this, wxID_HELP, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    buttons->Add(helpButton);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizer(outer);
    // Never shorter than the rows ask: squeezed, the word list is shorter than its scroll bar.
    const wxSize least = outer->GetMinSize() + (GetSize() - GetClientSize());
    // The larger of a fixed size and the measured one wins in each direction. If the rows ask for
    // 720 by 500, the least size becomes 720 by 518 and the opening size 720 by 560.
    SetMinSize(wxSize(std::max(690, least.x), std::max(518, least.y)));
    SetSize(wxSize(std::max(690, least.x), std::max(560, least.y)));
    Centre();

    RangeList->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        Guarded([&] { m_form.ChangeRange(e.GetSelection()); });
        Refresh();
    });
    // Changing the chip can alter rows, words and information lines together, so the whole screen
    // is redrawn and the busy cursor lasts until that is done.
    ChipList->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        wxBusyCursor busy;
        Guarded([&] { m_form.ChangeChip(U(e.GetString())); });
        Refresh();
    });
    AutodetectButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        {
            // The inner block ends the busy cursor before the screen is redrawn.
            wxBusyCursor busy;
            Guarded([&] { m_form.Autodetect(); });
        }
        Refresh();
    });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOK(); });
    OptionsButton->Bind(wxEVT_BUTTON, [options](wxCommandEvent&) { options(); });
    aboutButton->Bind(wxEVT_BUTTON, [about](wxCommandEvent&) { about(); });
    BindHelp(this, helpButton, m_help, 1400);
}

// Handlers that call the form go through here, so an error is shown by the host and the dialog
// stays in use.
void TfrmConfigScreen::Guarded(const std::function<void()>& handler) {
    RunGuarded(m_host, handler);
}

// Redraws the entire screen from the form and its model. It takes no input from the controls, so
// it can be called after any change, failed or not.
void TfrmConfigScreen::Refresh() {
    SetTitle(W(m_form.Caption));
    OptionsButton->Show(m_form.OptionsButtonVisible);
    AutodetectButton->Enable(m_form.AutodetectEnabled);
    RangeList->SetSelection(m_form.RangeIndex);
    const ConfigScreenModel& model = m_form.Model();
    wxArrayString chips;
    for (const std::string& chip : model.ChipList) chips.Add(W(chip));
    // The list is rebuilt only when its strings differ, since this method runs after each event.
    // Setting the strings drops the selection, so SetSelection has to come after it.
    if (ChipList->GetStrings() != chips) ChipList->Set(chips);
    ChipList->SetSelection(model.SelectedChip);
    // The model may hold fewer than 13 texts. With 10 of them, Info[10] to Info[12] are blanked,
    // so no line of the earlier chip stays behind.
    for (int k = 0; k < 13; ++k)
        Info[k]->SetLabel(k < static_cast<int>(model.InfoTexts.size()) ? W(model.InfoTexts[static_cast<size_t>(k)])
                                                                       : wxString());
    Modes[static_cast<int>(model.Mode)]->SetValue(true);
    for (int i = 0; i < MAX_CONFIG_FIELDS; ++i) {
        const ConfigFieldRow& row = m_form.Rows[static_cast<size_t>(i)];
        RowLabels[i]->Show(row.visible);
        Rows[i]->Show(row.visible);
        // A hidden row keeps its old label and items, which are replaced when a chip makes the row
        // visible again.
        if (!row.visible) continue;
        RowLabels[i]->SetLabel(W(row.label));
        wxArrayString items;
        for (const std::string& item : row.items) items.Add(W(item));
        if (Rows[i]->GetStrings() != items) Rows[i]->Set(items);
        Rows[i]->SetSelection(row.selection);
        Rows[i]->SetToolTip(W(row.hint));
    }
    for (int k = 0; k < MAX_CONFIG_WORDS; ++k) {
        const ConfigWordButton& b = m_form.Buttons[static_cast<size_t>(k)];
        WordLabels[k]->Show(b.visible);
        WordButtons[k]->Show(b.visible);
        WordLabels[k]->SetLabel(W(b.label));
        WordButtons[k]->SetLabel(W(b.text));
        WordLabels[k]->Enable(b.enabled);
        WordButtons[k]->Enable(b.enabled);
    }
    // Showing and hiding rows changes how much room they need, so the sizers are run again before
    // the scrolled areas are measured.
    Layout();
    // The field area has no member variable and is found by the window name given in the
    // constructor; the two texts have to stay the same. FitInside recomputes the scroll range,
    // which would otherwise still be that of the earlier chip's rows.
    if (wxWindow* area = FindWindow("FieldArea")) area->FitInside();
    m_registerList->FitInside();
}

// Asks for a new value with the button's present text as the default, so the user edits the word
// in the display mode on show. Cancel changes nothing; an answer that the form rejects with an
// exception is reported, and Refresh then shows the value it holds.
void TfrmConfigScreen::EditWord(int button) {
    std::optional<std::string> answer =
        m_host.InputBox("Vantrel PICmicro Programmer", "Enter new config value:", U(WordButtons[button]->GetLabel()));
    if (!answer) return;
    Guarded([&] { m_form.EditRegister(button, *answer); });
    Refresh();
}

void TfrmConfigScreen::PressOK() {
    // OK's result stands even when storing fails part way.
    Guarded([&] { m_form.Store(); });
    // The return code stays readable after the dialog has closed: the HEX viewer's configScreen
    // hook compares it with wxID_OK to learn how the visit ended.
    EndModal(wxID_OK);
}

// The same dialog object is used for each visit, so the form is loaded and the controls redrawn
// before it is shown. A failure to load is reported first, and the screen opens even so.
int TfrmConfigScreen::Run() {
    Guarded([&] { m_form.Show(); });
    Refresh();
    return ShowModal();
}

// --- Simple configuration screen -----------------------------------------------------------------

TfrmSimpleConfig::TfrmSimpleConfig(wxWindow* parent, SimpleConfigForm& form, QLPHost& host,
                                   std::function<void()> expert, std::function<void()> options,
                                   std::function<void()> about, std::function<void(int)> help)
    : wxDialog(parent, wxID_ANY, "PICmicro Configuration (simple)"),
      m_form(form),
      m_host(host),
      m_help(std::move(help)) {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* chipRow = new wxBoxSizer(wxHORIZONTAL);
    chipRow->Add(new wxStaticText(this, wxID_ANY, "Select chip:"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    ChipList =
        new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator, "ChipList");
    chipRow->Add(ChipList, 1, wxRIGHT, 4);
    AutodetectButton = new wxButton(this, wxID_ANY, "Autodetect");
    chipRow->Add(AutodetectButton);
    outer->Add(chipRow, 0, wxEXPAND | wxALL, 6);

    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    auto* osc = new wxStaticBoxSizer(wxVERTICAL, this, "Oscillator");
    auto* watch = new wxStaticBoxSizer(wxVERTICAL, this, "Watchdog timer");
    // The texts stand in the order of SimpleConfigForm::Choice, because the index of a button is
    // cast to that type. The list needs at least kChoiceCount entries.
    const char* names[] = {"RC", "XTAL", "Internal", "On", "Off"};
    for (int k = 0; k < SimpleConfigForm::kChoiceCount; ++k) {
        wxStaticBoxSizer* box = k < SimpleConfigForm::WatchOn ? osc : watch;
        // Two independent radio groups come out of one loop: a group begins at index 0 and another
        // at WatchOn. Without the second start, ticking a watchdog button would clear the
        // oscillator choice.
        const bool first = k == 0 || k == SimpleConfigForm::WatchOn;
        Choices[k] = new wxRadioButton(box->GetStaticBox(), wxID_ANY, names[k], wxDefaultPosition, wxDefaultSize,
                                       first ? wxRB_GROUP : 0);
        box->Add(Choices[k], 0, wxALL, 2);
        Choices[k]->Bind(wxEVT_RADIOBUTTON,
                         [this, k](wxCommandEvent&) { m_form.Choose(static_cast<SimpleConfigForm::Choice>(k)); });
    }
    groups->Add(osc, 1, wxEXPAND | wxRIGHT, 6);
    groups->Add(watch, 1, wxEXPAND);
    outer->Add(groups, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);

    ExpertButton = new wxButton(this, wxID_ANY, "Switch To Expert Config Screen");
    outer->Add(ExpertButton, 0, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* aboutButton = new wxButton(this, wxID_ANY, "About...");
    buttons->Add(aboutButton, 0, wxRIGHT, 4);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 4);
    OptionsButton = new wxButton(this, wxID_ANY, "Options...");
    buttons->Add(OptionsButton, 0, wxRIGHT, 4);
    auto* helpButton = new wxButton(this, wxID_HELP, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    buttons->Add(helpButton);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(outer);
    SetClientSize(wxSize(311, 217));
    SetMinClientSize(outer->GetMinSize());
    Centre();

    ChipList->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        {
            wxBusyCursor busy;
            // An error is reported here and Refresh still follows, so a chip the form refused
            // doesn't stay selected in the list.
            Guarded([&] { m_form.ChangeChip(U(e.GetString())); });
        }
        Refresh();
    });
    AutodetectButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        {
            wxBusyCursor busy;
            Guarded([&] { m_form.Autodetect(); });
        }
        Refresh();
    });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOK(); });
    ExpertButton->Bind(wxEVT_BUTTON, [this, expert](wxCommandEvent&) {
        // The expert screen is modal, so this call returns after the user has closed it. The
        // simple screen then ends with Cancel whatever the outcome was, and its own Store is not
        // called.
        Guarded(expert);
        EndModal(wxID_CANCEL);
    });
    OptionsButton->Bind(wxEVT_BUTTON, [options](wxCommandEvent&) { options(); });
    aboutButton->Bind(wxEVT_BUTTON, [about](wxCommandEvent&) { about(); });
    BindHelp(this, helpButton, m_help, 1600);
}

void TfrmSimpleConfig::Guarded(const std::function<void()>& handler) {
    RunGuarded(m_host, handler);
}

// Redraws title, buttons, chip list and radio buttons from the form, so it has to follow each
// change that the form may answer by altering other choices.
void TfrmSimpleConfig::Refresh() {
    SetTitle(W(m_form.Caption));
    OptionsButton->Show(m_form.OptionsButtonVisible);
    AutodetectButton->Enable(m_form.AutodetectEnabled);
    wxArrayString chips;
    for (const std::string& chip : m_form.ChipList) chips.Add(W(chip));
    if (ChipList->GetStrings() != chips) ChipList->Set(chips);
    // The chip is picked by name here, whereas the expert screen selects by index. The list must
    // be filled first, or the name isn't found.
    ChipList->SetStringSelection(W(m_form.SelectedChip));
    for (int k = 0; k < SimpleConfigForm::kChoiceCount; ++k) {
        Choices[k]->Enable(m_form.Enabled[static_cast<size_t>(k)]);
        Choices[k]->SetValue(m_form.Checked[static_cast<size_t>(k)]);
    }
    Layout();
}

void TfrmSimpleConfig::PressOK() {
    // OK's result stands even when storing fails part way.
    Guarded([&] { m_form.Store(); });
    EndModal(wxID_OK);
}

// Loads the form before drawing, for the same reason as in the expert screen: the dialog is kept
// and reopened, and old entries must not reappear.
int TfrmSimpleConfig::Run() {
    Guarded([&] { m_form.Show(); });
    Refresh();
    return ShowModal();
}

// --- Developer console ---------------------------------------------------------------------------

TfrmDebugScreen::TfrmDebugScreen(wxWindow* parent, TQLPMainForm& form, QLPHost& host)
    : wxDialog(parent, wxID_ANY, "QLP v3 - Debug Screen", wxDefaultPosition, wxSize(640, 480),
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_form(form),
      m_host(host),
      m_console(std::make_unique<DebugConsole>(form)) {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    BuildPanels(outer);
    memoDebug = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxVSCROLL,
                               wxDefaultValidator, "memoDebug");
    memoDebug->SetFont(wxFont(8, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Courier New"));
    outer->Add(memoDebug, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Adds one button to the row and runs its action inside Guarded. The action is copied into the
    // handler, while the row is reached by reference, which is fine because the helper is used
    // only during construction.
    auto button = [&](const char* caption, const char* name, std::function<void()> action) {
        auto* b = new wxButton(this, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
        b->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { Guarded(action); });
        buttons->Add(b, 0, wxRIGHT, 4);
    };
    button("Clear Memo", "btnClearMemo", [this] { ClearMemo(); });
    button("Copy Memo", "btnCopyMemo", [this] { CopyMemo(); });
    button("Check Cfg File", "btnCheckCfgFile", [this] { CheckCfgFile(); });
    button("Erase with Vdd", "btnEraseWithVdd", [this] { EraseWithVdd(); });
    outer->Add(buttons, 0, wxALL, 6);
    SetSizerAndFit(outer);
    // Grows the window to at least 640 by 640 and leaves a larger fitted size alone: 700 by 500
    // becomes 700 by 640.
    wxSize size = GetSize();
    size.IncTo(wxSize(640, 640));
    SetSize(size);
    Centre();

    // Lines logged before the screen existed are copied first and the listener is set afterwards,
    // so the memo starts with the history and goes on with new lines in order. Setting the
    // listener makes the log refer to this window until the destructor takes it back.
    DebugLog& log = m_form.State().Log();
    for (const std::string& line : log.Lines()) memoDebug->AppendText(W(line) + "\n");
    log.SetListener([this](const std::string& line) { memoDebug->AppendText(W(line) + "\n"); });
    // The log is told about both showing and hiding, and the console's panels follow: PanelsShown
    // when the window appears, Closed when it goes. Since closing only hides the window, this is
    // where leaving the screen is noticed.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        m_form.State().Log().SetShown(e.IsShown());
        if (e.IsShown()) {
            PanelsShown();
        } else {
            m_console->Closed();
        }
        e.Skip();
    });
    // Closing only hides: the console lives as long as the main form.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // A close that can't be refused goes on to the default handler, which destroys the window.
        // An ordinary close is swallowed here and turned into Hide.
        if (!e.CanVeto()) return e.Skip();
        Hide();
    });
}

// The log's listener holds a pointer to this window, so it must be cleared before the memo is
// gone. Otherwise the next logged line would be written to a destroyed control. The log belongs to
// the form's state, which must still exist at this point.
TfrmDebugScreen::~TfrmDebugScreen() {
    m_form.State().Log().SetListener({});
    m_form.State().Log().SetShown(false);
}

void TfrmDebugScreen::Guarded(const std::function<void()>& handler) {
    RunGuarded(m_host, handler);
}

// The text is held twice, in the control and in the log. Both are emptied, as the stored lines
// would be shown again by a newly made screen.
void TfrmDebugScreen::ClearMemo() {
    memoDebug->Clear();
    m_form.State().Log().Clear();
}

void TfrmDebugScreen::CopyMemo() {
    memoDebug->SelectAll();
    if (wxTheClipboard->Open()) {
        // The clipboard takes over the data object, so it must not be deleted here. Flush asks
        // that the text stay available after the program has ended, and Close gives the clipboard
        // back to other programs.
        wxTheClipboard->SetData(new wxTextDataObject(memoDebug->GetValue()));
        wxTheClipboard->Flush();
        wxTheClipboard->Close();
    }
    m_host.ShowMessage("Text is now on clipboard.");
}

void TfrmDebugScreen::CheckCfgFile() {
    CheckChipFiles(m_form.State());
}

void TfrmDebugScreen::EraseWithVdd() {
    KtQLPComms& engine = m_form.Engine();
    // Flags left from an earlier operation are cleared first. Closing the main window or an
    // earlier cancel can leave CancelRequested set, and this erase must start without it.
    engine.CancelRequested = false;
    engine.Failed = false;
    engine.ShowV1Message(0, "");
    // A failed erase is caught here and not left to Guarded, so that the steps below, which reset
    // the progress, the status text and the engine's message, run after success and failure alike.
    try {
        engine.ErasePICWithVdd();
        m_host.ShowMessage("Erase successful");
    } catch (const EVantrel& e) {
        m_host.ShowMessage("Erase failed:\n\n" + e.BareMessage());
    }
    // Brings the main window's display back to rest, whichever of the two messages was shown.
    m_form.State().StartProgress(0);
    m_form.ShowStatus("Done");
    engine.ShowV1Message(2, "");
}

// --- HEX viewer ----------------------------------------------------------------------------------

namespace {

// A grid's cells straight from the model's text, so large images need no cell objects.
class HexGridTable : public wxGridTableBase {
public:
    // The tag, 1 to 4, chooses the model's grid and also the kind of headings. The table keeps a
    // reference to the model, which must outlive the wxGrid that owns the table.
    HexGridTable(HexViewModel& model, int tag) : m_model(model), m_tag(tag) {}
    // Looked up at each call instead of being stored, so the table always shows the model's
    // present grid.
    HexGrid& Grid() const { return *m_model.GridOfTag(m_tag); }
    // The size comes live from the model, while wxGrid remembers the one it was last told. The two
    // differ after the model changes until Reset has run.
    int GetNumberRows() override { return Grid().rows; }
    int GetNumberCols() override { return Grid().columns; }
    wxString GetValue(int row, int col) override {
        HexGrid& g = Grid();
        // A cell outside the present grid reads as empty, so a request made with the old size does
        // not reach beyond the model's data.
        if (row < 0 || col < 0 || row >= g.rows || col >= g.columns) return {};
        // The model takes the column first, the opposite of wxGrid's order.
        return W(g.Cell(col, row));
    }
    // Editing in place is switched off and this does nothing. Changes go through a double click to
    // TfrmHEXView::EditCell and from there to the model.
    void SetValue(int, int, const wxString&) override {}
    wxString GetRowLabelValue(int row) override {
        HexGrid& g = Grid();
        if (row >= 0 && row < static_cast<int>(g.rowLabels.size())) return W(g.rowLabels[static_cast<size_t>(row)]);
        // Without labels of its own, a configuration grid of two rows names them for the low and
        // the high part; other unlabelled rows stay blank.
        if (m_tag == 4 && g.rows == 2) return row == 0 ? "(L)" : "(H)";
        return {};
    }
    wxString GetColLabelValue(int col) override {
        // Configuration words and ID locations are counted from 1, so column 0 reads "CFG1" or
        // "ID1". The memory grids count from 0 in hexadecimal, so column 10 reads "A".
        if (m_tag == 4) return wxString::Format("CFG%d", col + 1);
        if (m_tag == 3) return wxString::Format("ID%d", col + 1);
        return wxString::Format("%X", col);
    }
    // Tells the grid that the model's size or text changed.
    void Reset(wxGrid* grid) {
        grid->BeginBatch();
        // These are the grid's remembered sizes, taken before any message changes them. Comparing
        // them with the table's tells what to report: from 32 rows to 20, the message says 12 rows
        // were deleted; from 20 to 32, that 12 were appended.
        int rows = grid->GetNumberRows(), cols = grid->GetNumberCols();
        if (rows > GetNumberRows()) {
            // The deleted rows are reported as the first ones, but no cell text is lost by this:
            // the values are read from the model again, so just the number matters.
            wxGridTableMessage m(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, rows - GetNumberRows());
            grid->ProcessTableMessage(m);
        } else if (rows < GetNumberRows()) {
            wxGridTableMessage m(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, GetNumberRows() - rows);
            grid->ProcessTableMessage(m);
        }
        if (cols > GetNumberCols()) {
            wxGridTableMessage m(this, wxGRIDTABLE_NOTIFY_COLS_DELETED, 0, cols - GetNumberCols());
            grid->ProcessTableMessage(m);
        } else if (cols < GetNumberCols()) {
            wxGridTableMessage m(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, GetNumberCols() - cols);
            grid->ProcessTableMessage(m);
        }
        grid->EndBatch();
        // Needed even when the size is unchanged, since the text of the cells may have changed
        // without any message having been sent.
        grid->ForceRefresh();
    }

private:
    HexViewModel& m_model;
    int m_tag;
};

}  // namespace

TfrmHEXView::TfrmHEXView(wxWindow* parent, HexViewModel& model, QLPHost& host, std::function<void(int)> help)
    : wxDialog(parent, wxID_ANY, "QLP v3 - HEX View", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_model(model),
      m_host(host),
      m_help(std::move(help)) {
    const char* titles[] = {"Program Memory:", "EEPROM Memory:", "ID Locations:", "Config Word(s):"};
    const char* names[] = {"gridProgMem", "gridEepromMem", "gridIdLocs", "gridConfigWords"};
    wxFont mono(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    // The four grids are made in tag order, and g + 1 is the tag used by the table, the model and
    // EditCell. The first two share the upper, growing row; the last two sit below at the size
    // that Refresh gives them.
    for (int g = 0; g < 4; ++g) {
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(new wxStaticText(this, wxID_ANY, titles[g]));
        Grids[g] = new wxGrid(this, wxID_ANY, wxDefaultPosition,
                              g < 2 ? wxSize(g == 0 ? 460 : 420, 260) : wxSize(-1, -1), wxWANTS_CHARS, names[g]);
        // The true hands the table over to the grid, which deletes it. Refresh relies on each of
        // these grids having a HexGridTable.
        Grids[g]->SetTable(new HexGridTable(m_model, g + 1), true, wxGrid::wxGridSelectCells);
        Grids[g]->SetDefaultCellFont(mono);
        Grids[g]->EnableEditing(false);
        Grids[g]->SetDefaultColSize(44);
        Grids[g]->SetDefaultRowSize(20);
        Grids[g]->SetRowLabelSize(g < 2 ? 56 : (g == 3 ? 40 : 0));
        Grids[g]->DisableDragGridSize();
        box->Add(Grids[g], 1, wxEXPAND | wxTOP, 2);
        (g < 2 ? top : bottom)->Add(box, g < 2 ? 1 : 0, wxEXPAND | wxALL, 4);
        // The event gives row and column, and the model wants column before row; the swap happens
        // in this call.
        Grids[g]->Bind(wxEVT_GRID_CELL_LEFT_DCLICK,
                       [this, g](wxGridEvent& e) { EditCell(g + 1, e.GetCol(), e.GetRow()); });
        // A right click in a cell arrives as an event of the grid, so it needs this binding
        // besides the dialog's own context menu event.
        Grids[g]->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this](wxGridEvent&) { ShowMenu(); });
    }
    column->Add(top, 1, wxEXPAND);
    auto* configButton = new wxButton(this, wxID_ANY, "Config Screen...", wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "btnConfig");
    bottom->Add(configButton, 0, wxALIGN_BOTTOM | wxALL, 4);
    column->Add(bottom, 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    ApplyButton =
        new wxButton(this, wxID_ANY, "Apply", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "btnOK");
    // Has the Cancel id, so Escape and this button leave in the same way. Neither applies pending
    // changes.
    auto* close =
        new wxButton(this, wxID_CANCEL, "Close", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "btnCancel");
    close->SetDefault();
    auto* save = new wxButton(this, wxID_ANY, "Save to file...", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "btnSave");
    auto* helpButton = new wxButton(this, wxID_HELP, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                    wxDefaultValidator, "btnHelp");
    for (wxButton* b : {ApplyButton, close, save, helpButton}) buttons->Add(b, 0, wxRIGHT, 4);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(column);
    Centre();

    ApplyButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Guarded([&] { m_model.ApplyChanges(); });
        Refresh();
    });
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Guarded([&] { m_model.SaveToFile(); });
        Refresh();
    });
    configButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Guarded([&] { m_model.ConfigScreen(); });
        Refresh();
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { ShowMenu(); });
    BindHelp(this, helpButton, m_help, 1300);
}

void TfrmHEXView::Guarded(const std::function<void()>& handler) {
    RunGuarded(m_host, handler);
}

// Brings title, Apply button, grids and window size in line with the model. Apply is offered only
// while the model says there are changes.
void TfrmHEXView::Refresh() {
    SetTitle(W(m_model.Caption));
    ApplyButton->Enable(m_model.Modified);
    // The cast is valid because the constructor gave each grid a HexGridTable. The sizes must be
    // up to date before the widths below are computed from them.
    for (wxGrid* grid : Grids) static_cast<HexGridTable*>(grid->GetTable())->Reset(grid);
    for (int g = 2; g < 4; ++g) {
        wxGrid* grid = Grids[g];
        // Makes the two small grids just large enough for their contents, with one pixel per cell
        // for the line and 4 for the border. Two configuration columns of 44 pixels and row labels
        // of 40 give 2 * 45 + 4 + 40 = 134.
        int width = grid->GetNumberCols() * (grid->GetDefaultColSize() + 1) + 4 + grid->GetRowLabelSize();
        int height = grid->GetNumberRows() * (grid->GetDefaultRowSize() + 1) + 4 + grid->GetColLabelSize();
        grid->SetMinSize(wxSize(width, height));
    }
    Layout();
    Fit();
}

// The change is made by the model and the view is redrawn afterwards, also if the edit failed or
// was given up.
void TfrmHEXView::EditCell(int tag, int column, int row) {
    Guarded([&] { m_model.Edit(tag, column, row); });
    Refresh();
}

// Runs the menu command with exactly this text and tells whether there was one. It is separate
// from ShowMenu, so a command can be run by its name without a menu on the screen.
bool TfrmHEXView::RunMenuCommand(const std::string& caption) {
    // The texts serve as keys and must be unique. "EEPROM memory" clears that memory, while
    // "EEPROM memory " with a space at the end fills it with test data, and "program memory" and
    // "Program memory" differ in the same way by one letter's case. Tidying such a text would run
    // the wrong command.
    const std::vector<std::pair<std::string, std::function<void()>>> commands = {
        {"&Save to file...", [this] { m_model.SaveToFile(); }},
        {"&Apply changes", [this] { m_model.ApplyChanges(); }},
        {"Close", [this] { EndModal(wxID_CANCEL); }},
        {"Clear HEX file", [this] { m_model.ClearHexFile(); }},
        {"program memory", [this] { m_model.ClearProgram(); }},
        {"EEPROM memory", [this] { m_model.ClearEEPROM(); }},
        {"Config memory", [this] { m_model.ClearConfig(); }},
        {"ID locations", [this] { m_model.ClearIds(); }},
        {m_model.ConvertAllCaption(), [this] { m_model.ConvertAllProgram(); }},
        {m_model.ConvertLatterCaption(), [this] { m_model.ConvertLatterProgram(); }},
        {"All 0xFF in EEPROM memory", [this] { m_model.ConvertEEPROM(); }},
        {"All",
         [this] {
             m_model.FillTestProgramData();
             m_model.FillTestEepromData();
         }},
        {"Program memory", [this] { m_model.FillTestProgramData(); }},
        {"EEPROM memory ", [this] { m_model.FillTestEepromData(); }},
    };
    for (const auto& [name, run] : commands) {
        if (name != caption) continue;
        Guarded(run);
        // The Close command has ended the modal state by now, so the view is redrawn only if the
        // dialog is still open.
        if (IsModal()) Refresh();
        return true;
    }
    return false;
}

// Builds the menu anew for each showing, because the captions of two convert commands come from
// the model and may change with the chip or image.
void TfrmHEXView::ShowMenu() {
    wxMenu menu;
    int id = wxID_HIGHEST + 500;
    std::vector<std::string> captions;
    // Gives each item the next id and stores its command at the same position. The third item,
    // "Close", gets wxID_HIGHEST + 502 and captions[2]. The text shown and the command are
    // separate, so that two items may look the same.
    auto add = [&](wxMenu* to, const std::string& caption, const std::string& command) {
        to->Append(id++, W(caption));
        captions.push_back(command);
    };
    auto* file = new wxMenu;
    add(file, "&Save to file...", "&Save to file...");
    add(file, "&Apply changes", "&Apply changes");
    add(file, "Close", "Close");
    auto* edit = new wxMenu;
    add(edit, "Clear HEX file", "Clear HEX file");
    auto* clear = new wxMenu;
    for (const char* c : {"program memory", "EEPROM memory", "Config memory", "ID locations"}) add(clear, c, c);
    // A submenu belongs to the menu it is added to, so destroying the outer menu on the stack
    // frees all of them.
    edit->AppendSubMenu(clear, "Clear...");
    auto* convert = new wxMenu;
    add(convert, m_model.ConvertAllCaption(), m_model.ConvertAllCaption());
    add(convert, m_model.ConvertLatterCaption(), m_model.ConvertLatterCaption());
    add(convert, "All 0xFF in EEPROM memory", "All 0xFF in EEPROM memory");
    edit->AppendSubMenu(convert, "Con&vert to blank");
    auto* debug = new wxMenu;
    auto* fill = new wxMenu;
    add(fill, "All", "All");
    add(fill, "Program memory", "Program memory");
    // Shown without the space, but run under the key that has it, which sets it apart from the
    // clear command of the same look.
    add(fill, "EEPROM memory", "EEPROM memory ");
    debug->AppendSubMenu(fill, "&Fill test data");
    menu.AppendSubMenu(file, "&File");
    menu.AppendSubMenu(edit, "&Edit");
    menu.AppendSubMenu(debug, "&Debug");
    const int first = wxID_HIGHEST + 500;
    int chosen = GetPopupMenuSelectionFromUser(menu);
    // Dismissing the menu gives an id outside this range, and then nothing is run. The upper end
    // is the number of items actually added.
    if (chosen >= first && chosen < first + static_cast<int>(captions.size()))
        RunMenuCommand(captions[static_cast<size_t>(chosen - first)]);
}

// Shows an image and returns when the viewer is closed. The model keeps a pointer to the image, so
// the image has to stay alive for the whole modal run.
int TfrmHEXView::Run(KtHexFile& image, const std::string& chipName) {
    m_model.Image = &image;
    m_model.ChipName = chipName;
    // Image and chip name are set beforehand because the model prepares its grids from them;
    // Refresh then carries the result to the controls.
    m_model.Show();
    Refresh();
    // The viewer is reused, so the big grids may still be scrolled to where the last image was
    // left. An empty grid has no cell 0, 0 and is passed over.
    for (int g = 0; g < 2; ++g)
        if (Grids[g]->GetNumberRows() > 0) Grids[g]->MakeCellVisible(0, 0);
    return ShowModal();
}

// --- Splash --------------------------------------------------------------------------------------

TfrmQLPSplash::TfrmQLPSplash(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "Vantrel PICmicro Programmer", wxDefaultPosition, wxSize(360, 200),
              wxBORDER_SIMPLE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW) {
    SetBackgroundColour(wxColour(0, 51, 102));
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, "QLP", wxDefaultPosition, wxDefaultSize, 0, "Picture");
    title->SetForegroundColour(*wxWHITE);
    title->SetFont(wxFontInfo(36).Bold());
    auto* version = new wxStaticText(this, wxID_ANY, "V3", wxDefaultPosition, wxDefaultSize, 0, "Caption");
    version->SetForegroundColour(*wxWHITE);
    version->SetFont(wxFontInfo(20).Bold());
    auto* click =
        new wxStaticText(this, wxID_ANY, "Click to close", wxDefaultPosition, wxDefaultSize, 0, "ClickToClose");
    click->SetForegroundColour(*wxWHITE);
    column->AddStretchSpacer();
    column->Add(title, 0, wxALIGN_CENTRE);
    column->Add(version, 0, wxALIGN_CENTRE);
    column->AddStretchSpacer();
    column->Add(click, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizer(column);
    Layout();
    CentreOnScreen();
    // Mouse events don't travel from a label to its parent, so the frame and its three labels each
    // need the handler. The splash is hidden, not destroyed, because the main window keeps its
    // pointer for ShowSplash.
    for (wxWindow* w : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(title), static_cast<wxWindow*>(version),
                        static_cast<wxWindow*>(click)})
        w->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Hide(); });
}

// --- Main window ---------------------------------------------------------------------------------

std::string QLPMainWindow::WebsiteAddress() {
    // An address in the registry takes precedence over the built-in one. A missing key, a missing
    // value or an empty text leads to the default, so the result is never empty.
    vcl::TRegistry reg;
    if (reg.OpenKeyReadOnly("Software\\Vantrelco\\QLPv3") && reg.ValueExists("Website")) {
        std::string address = reg.ReadString("Website");
        if (!address.empty()) return address;
    }
    return "https://www.vantrel.example/";
}

QLPMainWindow::QLPMainWindow(TQLPMainForm& form, QLPDialogHost& host)
    : wxFrame(nullptr, wxID_ANY, "QLP v3 - Vantrel PICmicro Programmer", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      m_form(form),
      m_host(host),
      m_timer(this) {
    auto id = [](QLPAction a) { return QLPActionId(a); };
    auto* file = new wxMenu;
    file->Append(id(QLPAction::Open), "&Open...\tCtrl+O");
    file->Append(id(QLPAction::Send), "&Send to PICmicro");
    file->Append(id(QLPAction::SendFuses), "S&end fuse data");
    file->Append(id(QLPAction::Erase), "E&rase PICmicro");
    file->Append(id(QLPAction::Exit), "E&xit\tAlt+F4");
    auto* view = new wxMenu;
    view->Append(id(QLPAction::ViewHex), "&View HEX file");
    view->Append(id(QLPAction::ViewPic), "V&iew PICmicro");
    view->Append(id(QLPAction::DebugScreen), "&Open debug screen");
    auto* options = new wxMenu;
    options->Append(id(QLPAction::Configure), "&Configure PICmicro...");
    options->Append(id(QLPAction::Options), "&Options");
    options->AppendSeparator();
    options->Append(id(QLPAction::UpdateFirmware), "&Update Firmware...");
    auto* help = new wxMenu;
    help->Append(id(QLPAction::HelpContents), "&Contents\tF1");
    help->Append(id(QLPAction::About), "&About");
    help->AppendSeparator();
    help->Append(id(QLPAction::VisitWebsite), "&Visit our website...");
    auto* bar = new wxMenuBar;
    // The positions count: SetAction reaches the View menu as number 1 and the Options menu as
    // number 2. A menu put in before them would need those numbers changed.
    bar->Append(file, "F&ile");
    bar->Append(view, "&View");
    bar->Append(options, "O&ptions");
    bar->Append(help, "H&elp");
    SetMenuBar(bar);

    wxToolBar* tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
    tools->AddTool(id(QLPAction::Open), "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR), "Open");
    tools->AddTool(id(QLPAction::Send), "Send to PICmicro", wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_TOOLBAR),
                   "Send to PICmicro");
    tools->AddTool(id(QLPAction::Configure), "Configure PICmicro",
                   wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR), "Configure PICmicro");
    // Tools added to a wxToolBar take effect with Realize, so it comes after the last AddTool and
    // before the height is used below.
    tools->Realize();

    auto* panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_fileLabel = new wxStaticText(panel, wxID_ANY, "Filename: <none>", wxDefaultPosition, wxDefaultSize,
                                   wxST_NO_AUTORESIZE, "lblFileName");
    column->Add(m_fileLabel, 0, wxEXPAND | wxALL, 4);
    auto* progressRow = new wxBoxSizer(wxHORIZONTAL);
    m_progress = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 16), wxGA_HORIZONTAL,
                             wxDefaultValidator, "ProgressBar");
    m_cancel = new wxButton(panel, kCancelId, "Cancel", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                            wxDefaultValidator, "btnCancel");
    progressRow->Add(m_progress, 1, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    progressRow->Add(m_cancel);
    column->Add(progressRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    auto* advert = new wxBoxSizer(wxHORIZONTAL);
    auto* picture = new wxStaticBitmap(panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX));
    picture->SetCursor(wxCursor(wxCURSOR_HAND));
    picture->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { m_form.VisitWebsite(); });
    advert->Add(picture, 0, wxALL, 4);
    auto* words = new wxBoxSizer(wxVERTICAL);
    auto* caption = new wxStaticText(
        panel, wxID_ANY, "Please visit our website for more info on our wide range of educational equipment:");
    caption->SetFont(caption->GetFont().Bold());
    caption->Wrap(250);
    words->Add(caption);
    auto* link =
        new wxStaticText(panel, wxID_ANY, W(WebsiteAddress()), wxDefaultPosition, wxDefaultSize, 0, "lblWebsite");
    wxFont linkFont = link->GetFont();
    linkFont.SetUnderlined(true);
    link->SetFont(linkFont);
    link->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
    link->SetCursor(wxCursor(wxCURSOR_HAND));
    link->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { m_form.VisitWebsite(); });
    words->Add(link, 0, wxTOP, 2);
    advert->Add(words, 1, wxALL, 4);
    column->Add(advert, 1, wxEXPAND);
    panel->SetSizer(column);
    CreateStatusBar(1);
    // The toolbar's height is added to the content's 174, so the bar doesn't take its space from
    // the labels and the progress row.
    SetClientSize(FromDIP(wxSize(324, 174)) + wxSize(0, tools->GetSize().y));
    wxSize fitted = GetBestSize();
    // Wide enough for the whole title beside a window manager's buttons.
    fitted.IncTo(wxSize(GetTextExtent(GetTitle()).x + kTitleBarRoom, 0));
    SetSize(wxSize(std::max(GetSize().x, fitted.x), std::max(GetSize().y, fitted.y)));
    Centre();

    // A menu item and its toolbar button have the same id, so one handler serves both.
    Bind(wxEVT_MENU, &QLPMainWindow::OnCommand, this);
    Bind(wxEVT_TOOL, &QLPMainWindow::OnCommand, this);
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_form.Cancel(); });
    Bind(wxEVT_TIMER, &QLPMainWindow::OnTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &QLPMainWindow::OnClose, this);
    Bind(wxEVT_SHOW, &QLPMainWindow::OnShowEvent, this);

    auto helpAt = [this](int context) { m_form.HelpContext(context); };
    // These three are plain pointers: they are children of this window and wxWidgets destroys them
    // with it. The dialogs kept in unique_ptr are children too, but go first, with the members,
    // and a child that is destroyed takes itself off its parent's list.
    m_splash = new TfrmQLPSplash(this);
    m_about = new TAboutBox(this, m_form.Engine(), [this] { m_form.VisitWebsite(); });
    m_selectPic = new SelectPicDialog(this, helpAt);
    m_form.Engine().SetSelectPicPresenter(m_selectPic);
    // Made before the dialog, which keeps a reference to it. The dynamic_cast gives null if the
    // transport is not a KtQLPComms_LPT.
    m_optionsModel = std::make_unique<OptionsScreenModel>(m_form.State(), m_form.Engine(),
                                                          dynamic_cast<KtQLPComms_LPT*>(m_form.Engine().LptTransport()),
                                                          m_form.Registry());
    m_options = std::make_unique<TfrmOptions>(this, *m_optionsModel, helpAt);
    m_form.Upgrade().SetHost(&m_host);
    // Comes last, because from here on the form may call the view's methods, and these use the
    // menus, labels and dialogs made above.
    m_form.SetView(this);
}

// Takes back the three pointers given out in the constructor, since the engine, the upgrade object
// and the form would otherwise keep pointers to a destroyed window. The form has to outlive this
// window.
QLPMainWindow::~QLPMainWindow() {
    m_timer.Stop();
    m_form.Engine().SetSelectPicPresenter(nullptr);
    m_form.Upgrade().SetHost(nullptr);
    m_form.SetView(nullptr);
}

void QLPMainWindow::RunAction(QLPAction action) {
    // While a command runs, the engine's pump dispatches input: another command that talks to
    // the board or opens a form waits until it has ended.
    const bool aside =
        action == QLPAction::About || action == QLPAction::HelpContents || action == QLPAction::VisitWebsite;
    // A refused choice is dropped and not queued: with Send running, Erase does nothing and has to
    // be chosen again, while About still opens.
    if (m_running > 0 && !aside) return;
    RunCommand([this, action] { RunActionNow(action); });
}

void QLPMainWindow::RunCommand(const std::function<void()>& command) {
    // Counts nested runs, as About may start on top of Send and raise the count to 2. The command
    // must handle its own errors, as both callers see to for vcl::Exception, because the count
    // goes down only on a normal return.
    ++m_running;
    command();
    --m_running;
    // A close asked for while the command ran takes effect now that it has returned.
    if (m_running == 0 && m_closeAfterRun) {
        m_closeAfterRun = false;
        Close(true);
    }
}

// Passes the action to the form. A vcl::Exception is caught here, which also lets RunCommand lower
// its count after a failed command.
void QLPMainWindow::RunActionNow(QLPAction action) {
    try {
        switch (action) {
            case QLPAction::Open:
                m_form.Open();
                break;
            case QLPAction::Send:
                m_form.Send();
                break;
            case QLPAction::SendFuses:
                m_form.SendFuseData();
                break;
            case QLPAction::Erase:
                m_form.Erase();
                break;
            case QLPAction::Exit:
                m_form.Exit();
                break;
            case QLPAction::ViewHex:
                m_form.ViewHexFile();
                break;
            case QLPAction::ViewPic:
                m_form.ViewPICmicro();
                break;
            case QLPAction::DebugScreen:
                m_form.OpenDebugScreen();
                break;
            case QLPAction::Configure:
                m_form.ConfigurePICmicro();
                break;
            case QLPAction::Options:
                m_form.Options();
                break;
            case QLPAction::UpdateFirmware:
                m_form.UpdateFirmware();
                break;
            case QLPAction::HelpContents:
                m_form.HelpContents();
                break;
            case QLPAction::About:
                m_form.About();
                break;
            case QLPAction::VisitWebsite:
                m_form.VisitWebsite();
                break;
        }
    } catch (const vcl::Exception& e) {
        // The application's standard error display.
        m_host.ShowMessage(e.Message());
    }
}

// Menu events with ids outside the action range are skipped, so that other handlers can have them.
// The test makes the cast below valid.
void QLPMainWindow::OnCommand(wxCommandEvent& event) {
    int index = event.GetId() - kFirstActionId;
    if (index < 0 || index >= kQLPActionCount) {
        event.Skip();
        return;
    }
    RunAction(static_cast<QLPAction>(index));
}

void QLPMainWindow::ShowStatus(const std::string& text) {
    SetStatusText(W(text));
}

// The gauge needs a range of at least 1 and a value within it, so both are limited: a maximum of 0
// with position 5 gives range 1 and value 1, and a negative position shows as 0.
void QLPMainWindow::ShowProgress(int maximum, int position) {
    m_progress->SetRange(std::max(maximum, 1));
    m_progress->SetValue(std::min(std::max(position, 0), std::max(maximum, 1)));
}

void QLPMainWindow::SetFileLabel(const std::string& text) {
    m_fileLabel->SetLabel(W(text));
}

// Shortens a path to the width of the file label. A path that fits comes back unchanged; otherwise
// the end of the folder is cut, so "/home/me/projects/demo.hex" may become
// "/home/me/pro.../demo.hex".
std::string QLPMainWindow::FitPath(const std::string& path) {
    wxClientDC dc(m_fileLabel);
    dc.SetFont(m_fileLabel->GetFont());
    // The room is the window's width less the fixed text around the name and 8 pixels for the
    // label's margins, 4 on each side.
    int width = GetClientSize().x - dc.GetTextExtent("Filename: <>").x - 8;
    wxString shown = W(path);
    if (dc.GetTextExtent(shown).x <= width) return path;
    // Keep the file's own name and as much of the folder's start as fits.
    std::filesystem::path p(path);
    wxString name = W(p.filename().string());
    wxString folder = W(p.parent_path().string());
    // Removes one character at a time and measures the whole candidate again, since letters differ
    // in width. The loop ends at the latest when the folder is empty.
    while (!folder.empty()) {
        wxString candidate = folder + "..." + "/" + name;
        if (dc.GetTextExtent(candidate).x <= width) return U(candidate);
        folder.RemoveLast();
    }
    // With no room for any part of the folder the file name is kept whole, so this last form may
    // be wider than the label.
    return U("..." + wxString("/") + name);
}

// Sets an action's enabled state in both the menu and the toolbar. Visibility is followed for two
// actions only; for the others state.visible has no effect.
void QLPMainWindow::SetAction(QLPAction action, QLPActionState state) {
    int id = QLPActionId(action);
    // The item may be absent, if it was removed by an earlier call, so the result is tested.
    if (wxMenuItem* item = GetMenuBar()->FindItem(id)) item->Enable(state.enabled);
    // A hidden item leaves its menu and comes back at its end.
    if (action == QLPAction::DebugScreen || action == QLPAction::UpdateFirmware) {
        wxMenuBar* bar = GetMenuBar();
        int menuIndex = action == QLPAction::DebugScreen ? 1 : 2;
        wxMenu* menu = bar->GetMenu(menuIndex);
        wxMenuItem* item = menu->FindItem(id);
        if (!state.visible && item) {
            // Remove takes the item out of the menu without freeing it, so it is deleted here. The
            // next call then finds nothing and can tell that the item is hidden.
            menu->Remove(item);
            delete item;
        } else if (state.visible && !item) {
            if (action == QLPAction::DebugScreen) {
                menu->Append(id, "&Open debug screen");
            } else {
                menu->Append(id, "&Update Firmware...");
            }
            // A newly added item is enabled by default, and the call at the top didn't find it, so
            // its state has to be set here.
            menu->Enable(id, state.enabled);
        }
    }
    // Few actions have a toolbar button; the others are passed over by FindById.
    if (wxToolBar* tools = GetToolBar(); tools && tools->FindById(id)) tools->EnableTool(id, state.enabled);
}

std::optional<std::string> QLPMainWindow::ChooseHexFile() {
    wxFileDialog dialog(this, wxEmptyString, wxEmptyString, wxEmptyString, kHexFilter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return U(dialog.GetPath());
}

// The viewer and its model are made at the first use and kept. The title is handed on as the
// model's ChipName.
void QLPMainWindow::ShowHexViewer(KtHexFile& image, const std::string& title) {
    if (!m_hexView) {
        // The hooks let the model reach the form, the dialogs and this window without knowing
        // them. They capture this, which is valid as the model is held by this window.
        HexViewHooks hooks;
        hooks.fitPath = [this](const std::string& path) { return FitPath(path); };
        hooks.setFileName = [this](const std::string& name) { m_form.SetFileName(name); };
        hooks.saveHexFile = [this](KtHexFile& i) { return m_form.SaveHEXFile(i); };
        hooks.saveFileName = [this] { return m_host.SaveHexFileName(); };
        hooks.configScreen = [this] {
            ShowConfigScreen();
            // True only if the configuration screen was left with OK, so that the viewer can tell
            // an accepted configuration from a cancelled one.
            return m_configScreen && m_configScreen->GetReturnCode() == wxID_OK;
        };
        m_hexModel = std::make_unique<HexViewModel>(m_form.State(), m_form.Engine(), std::move(hooks));
        m_hexView = std::make_unique<TfrmHEXView>(this, *m_hexModel, m_host,
                                                  [this](int context) { m_form.HelpContext(context); });
    }
    m_hexView->Run(image, title);
}

void QLPMainWindow::ShowConfigScreen() {
    if (!m_configScreen) {
        // The form's configuration screen has to exist before ConfigScreen() is dereferenced in
        // the next statement.
        m_form.CreateConfigScreen();
        m_configForm = std::make_unique<ConfigScreenForm>(m_form.State(), *m_form.ConfigScreen(), m_form.Engine(),
                                                          m_form.Registry());
        // The callbacks are kept by the dialog's buttons. About is asked for as a modal box here,
        // since it opens from a dialog that is itself modal.
        m_configScreen = std::make_unique<TfrmConfigScreen>(
            this, *m_configForm, m_host, [this] { ShowOptions(); }, [this] { ShowAbout(true); },
            [this](int context) { m_form.HelpContext(context); });
    }
    m_configScreen->Run();
}

// Made once and reused, like the expert screen. Its expert callback is ShowConfigScreen, so both
// paths share one expert dialog.
void QLPMainWindow::ShowSimpleConfigScreen() {
    if (!m_simpleScreen) {
        m_form.CreateConfigScreen();
        m_simpleForm = std::make_unique<SimpleConfigForm>(m_form.State(), *m_form.ConfigScreen(), m_form.Engine(),
                                                          m_form.Registry());
        m_simpleScreen = std::make_unique<TfrmSimpleConfig>(
            this, *m_simpleForm, m_host, [this] { ShowConfigScreen(); }, [this] { ShowOptions(); },
            [this] { ShowAbout(true); }, [this](int context) { m_form.HelpContext(context); });
    }
    m_simpleScreen->Run();
}

void QLPMainWindow::ShowOptions() {
    m_options->Run();
}

void QLPMainWindow::ShowAbout(bool modal) {
    m_about->CentreOnScreen();
    if (modal) {
        m_about->ShowModal();
    } else {
        m_about->Show();
    }
}

void QLPMainWindow::ShowDebugScreen() {
    // Kept as a plain pointer because it is a child window. Closing it merely hides it, so the
    // pointer stays valid and the memo keeps its text for the next showing.
    if (!m_debugScreen) m_debugScreen = new TfrmDebugScreen(this, m_form, m_host);
    m_debugScreen->Show();
    m_debugScreen->Raise();
}

void QLPMainWindow::ShowSplash(bool show) {
    m_splash->Show(show);
}

void QLPMainWindow::StartTimer(int tag, int milliseconds) {
    (void)tag;
    // There is one timer for all tags, and StartOnce on a running timer restarts it: a second
    // request replaces the first.
    m_timer.StartOnce(milliseconds);
}

void QLPMainWindow::Minimise() {
    Iconize(true);
}
void QLPMainWindow::HideWindow() {
    Hide();
}
void QLPMainWindow::CloseWindow() {
    Close(true);
}

void QLPMainWindow::OpenHelp(const std::string& file, int context) {
    // Without a help file nothing is opened.
    if (file.empty()) return;
    OpenWithDesktop(QLPHelpAddress(file, context));
}

void QLPMainWindow::OpenWebsite() {
    OpenWithDesktop(WebsiteAddress());
}

void QLPMainWindow::OnTimer(wxTimerEvent&) {
    // The form's start-up work counts as a command, so menu actions are held off and a close is
    // postponed while it runs. The guard is inside, so after a vcl::Exception the count is lowered
    // as usual.
    RunCommand([this] { RunGuarded(m_host, [this] { m_form.OnStartupTimer(); }); });
}

void QLPMainWindow::OnShowEvent(wxShowEvent& event) {
    event.Skip();
    // The form's OnShow is run for the first showing only; hiding the window and showing it again
    // doesn't repeat it.
    if (!event.IsShown() || m_shown) return;
    m_shown = true;
    // After the window is on screen, as its show event runs.
    CallAfter([this] { RunGuarded(m_host, [this] { m_form.OnShow(); }); });
}

void QLPMainWindow::OnClose(wxCloseEvent& event) {
    // Set before anything else, so that a running operation sees the request at its next check.
    m_form.Engine().CancelRequested = true;
    if (m_running > 0) {
        // A command is on the stack below this event: it stops at its next check, and the
        // window closes when it has returned.
        m_closeAfterRun = true;
        if (event.CanVeto()) event.Veto();
        // Without Skip the default handler, which would destroy the window, does not run. This
        // matters for a close that can't be vetoed, such as the one from CloseWindow inside a
        // command: it too waits for RunCommand.
        return;
    }
    // Nothing is running, so the timer is stopped to keep the start-up work from beginning in a
    // closing window, and the default handler may destroy it.
    m_timer.Stop();
    event.Skip();
}

// --- The program ---------------------------------------------------------------------------------

namespace {

class QLPApp : public wxApp {
public:
    QLPApp(std::vector<std::string> args, QLPMainFormSetup setup, QLPDialogHost* host)
        : m_args(std::move(args)), m_setup(std::move(setup)), m_host(host) {}

    bool OnInit() override {
        SetAppName("QLPv3");
        SetAppDisplayName("Vantrel PICmicro Programmer");
        // A host given by the caller stays the caller's and must outlive the application; without
        // one, the application makes and owns its own.
        if (!m_host) {
            m_ownHost = std::make_unique<QLPDialogHost>();
            m_host = m_ownHost.get();
        }
        if (!m_setup.runtime) m_setup.runtime = &m_runtime;
        try {
            // The form is made first because the window refers to it and connects itself to it. A
            // vcl::Exception at any of these steps is shown, and false then ends the program
            // before its main loop.
            m_form = std::make_unique<TQLPMainForm>(m_args, m_setup, m_host);
            m_form->CreateConfigScreen();
            m_window = new QLPMainWindow(*m_form, *m_host);
            SetTopWindow(m_window);
            m_window->Show();
        } catch (const vcl::Exception& e) {
            m_host->ShowMessage(e.Message());
            return false;
        }
        return true;
    }
    int OnRun() override {
        wxApp::OnRun();
        // The form's exit code is returned instead of the main loop's result, so the form decides
        // what the process reports.
        return m_form ? m_form->ExitCode() : 1;
    }
    int OnExit() override {
        // Releases the form after the main loop has ended. The main window's destructor calls into
        // the form, so the window has to be gone by now.
        m_form.reset();
        return wxApp::OnExit();
    }

private:
    std::vector<std::string> m_args;
    QLPMainFormSetup m_setup;
    QLPDialogHost* m_host;
    std::unique_ptr<QLPDialogHost> m_ownHost;
    // Declared before m_form, as is the owned host. Members are destroyed in reverse order, so the
    // form, which was given pointers to both, goes before them.
    QLPWindowRuntime m_runtime;
    std::unique_ptr<TQLPMainForm> m_form;
    QLPMainWindow* m_window = nullptr;
};

}  // namespace

// Sets up folders and environment, starts the application and returns its exit code. The caller
// may leave the program folder empty and the host null; both are then filled in.
int RunProgrammer(int argc, char** argv, QLPMainFormSetup setup, QLPDialogHost* host) {
    std::vector<std::string> args(argv, argv + argc);
    // Found before the path work below, which needs a folder to start from.
    if (setup.programFolder.empty()) setup.programFolder = plat::ToUtf8(plat::ProgramFolder());
    // The programmer's folder lies inside the installation's program folder, whose machine
    // root of the registry (the installer's defaults) it shares.
    std::filesystem::path own = std::filesystem::path(setup.programFolder).lexically_normal();
    // A path with a slash at its end has no file name, and its parent is just the same folder
    // without the slash. So "/opt/suite/qlp/" is first cut to "/opt/suite/qlp"; the next line then
    // gets "/opt/suite", as it would for a path without the slash.
    if (!own.has_filename()) own = own.parent_path();
    plat::SetProgramFolder(plat::FromPath(own.parent_path()));
    // Has to come before wxEntry, which starts the toolkit.
    plat::ui::PrepareGuiEnvironment();
    // Setting the instance makes wxEntry use this object instead of creating one, and wxWidgets
    // deletes it at the end. The setup is moved, so it must not be read after this line.
    wxApp::SetInstance(new QLPApp(args, std::move(setup), host));
    return wxEntry(argc, argv);
}
