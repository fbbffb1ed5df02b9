// The developer console's panels: "USB comms", "LPT comms", "PIC-18" and the new-firmware
// link's buttons. Each control carries its name as its window name; the console logic reads
// nothing but the values handed to it here.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "programmer/forms/DebugConsole.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/ui/QLPWindows.h"

namespace {

wxString PanelText(const std::string& text) {
    return wxString::FromUTF8(text);
}
std::string PanelString(const wxString& text) {
    return std::string(text.utf8_str());
}

// A combo box whose text starts as its own name, as an untouched list box of the console does.
wxComboBox* NamedCombo(wxWindow* parent, const char* name, const std::vector<std::string>& items, int width) {
    wxArrayString choices;
    for (const std::string& item : items) choices.Add(PanelText(item));
    return new wxComboBox(parent, wxID_ANY, name, wxDefaultPosition, wxSize(width, -1), choices, wxCB_DROPDOWN,
                          wxDefaultValidator, name);
}

}  // namespace

void TfrmDebugScreen::PanelGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const vcl::Exception& e) {
        m_form.State().ShowMessage(e.Message());
    }
}

wxButton* TfrmDebugScreen::PanelButton(wxWindow* parent, wxSizer* sizer, const char* caption, const char* name,
                                       std::function<void()> action) {
    auto* b = new wxButton(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    b->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { PanelGuarded(action); });
    sizer->Add(b, 0, wxEXPAND | wxALL, 2);
    return b;
}

wxCheckBox* TfrmDebugScreen::PanelCheck(wxWindow* parent, wxSizer* sizer, const char* caption, const char* name,
                                        std::function<void(bool)> action) {
    auto* c = new wxCheckBox(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    c->Bind(wxEVT_CHECKBOX, [this, c, action](wxCommandEvent&) { PanelGuarded([&] { action(c->GetValue()); }); });
    sizer->Add(c, 0, wxALL, 2);
    return c;
}

ConsoleFamily TfrmDebugScreen::TickedFamily() const {
    for (size_t i = 0; i < ConsoleFamilies().size(); ++i)
        if (FamilyRadios[i]->GetValue()) return ConsoleFamilies()[i].family;
    return ConsoleFamily::Vantrel;
}

std::string TfrmDebugScreen::TickedItem() const {
    for (size_t i = 0; i < ConsoleFamilies().size(); ++i)
        if (FamilyRadios[i]->GetValue()) return PanelString(FamilyLists[i]->GetValue());
    return {};
}

void TfrmDebugScreen::BuildPanels(wxSizer* outer) {
    auto* panels = new wxBoxSizer(wxHORIZONTAL);
    DebugConsole* console = m_console.get();

    // "USB comms": the five command families, their lists and the "Data:" box.
    auto* usb = new wxStaticBoxSizer(wxVERTICAL, this, "USB comms");
    wxWindow* usbBox = usb->GetStaticBox();
    auto* families = new wxFlexGridSizer(2, 2, 2);
    for (size_t i = 0; i < ConsoleFamilies().size(); ++i) {
        const ConsoleFamilyInfo& info = ConsoleFamilies()[i];
        FamilyRadios[i] = new wxRadioButton(usbBox, wxID_ANY, info.caption, wxDefaultPosition, wxDefaultSize,
                                            i == 0 ? wxRB_GROUP : 0, wxDefaultValidator, info.radioName);
        FamilyLists[i] = NamedCombo(usbBox, info.listName, info.items, 210);
        wxRadioButton* radio = FamilyRadios[i];
        FamilyLists[i]->Bind(wxEVT_COMBOBOX, [radio](wxCommandEvent&) { radio->SetValue(true); });
        families->Add(FamilyRadios[i], 0, wxALIGN_CENTER_VERTICAL);
        families->Add(FamilyLists[i], 0);
    }
    FamilyRadios[0]->SetValue(true);
    families->Add(new wxStaticText(usbBox, wxID_ANY, "Data:"), 0, wxALIGN_CENTER_VERTICAL);
    edtCmdLoadData = new wxTextCtrl(usbBox, wxID_ANY, "0", wxDefaultPosition, wxSize(80, -1), 0, wxDefaultValidator,
                                    "edtCmdLoadData");
    families->Add(edtCmdLoadData, 0);
    usb->Add(families, 0, wxALL, 2);
    // Editing the data ticks "Load" (the Load family's radio).
    edtCmdLoadData->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { FamilyRadios[3]->SetValue(true); });
    PanelButton(usbBox, usb, "Send", "btnSendCommand", [this, console] {
        console->Send(TickedFamily(), TickedItem(), PanelString(edtCmdLoadData->GetValue()));
    });
    PanelCheck(usbBox, usb, "Prog Mode", "chkProgMode", [console](bool on) { console->ProgMode(on); });
    chkNewFirmware = PanelCheck(usbBox, usb, "New Firmware", "chkNewFirmware",
                                [console](bool on) { console->SelectNewFirmware(on); });
    btnUSBTimeout = PanelButton(usbBox, usb, "USB timeout = 100 ms", "btnUSBTimeout", [this, console] {
        const std::string caption = console->ChangeUsbTimeout();
        if (!caption.empty()) btnUSBTimeout->SetLabel(PanelText(caption));
    });
    PanelButton(usbBox, usb, "Get Vpp", "btnADC", [console] { console->GetVpp(); });
    PanelButton(usbBox, usb, "Read USB Registry", "btnReadUSBReg", [this, console] {
        console->ReadUsbRegistry([this](const std::string& line) { memoDebug->AppendText(PanelText(line) + "\n"); });
    });
    panels->Add(usb, 0, wxALL, 4);

    // "LPT comms": the five latched data lines and the port's byte exchanges.
    auto* lpt = new wxStaticBoxSizer(wxVERTICAL, this, "LPT comms");
    wxWindow* lptBox = lpt->GetStaticBox();
    for (int bit = 0; bit < 5; ++bit) {
        auto* pair = new wxBoxSizer(wxHORIZONTAL);
        const std::string d = "D" + std::to_string(bit);
        auto* on = new wxRadioButton(lptBox, wxID_ANY, PanelText(d + " on"), wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP, wxDefaultValidator, PanelText("btn" + d + "On"));
        LatchOff[bit] = new wxRadioButton(lptBox, wxID_ANY, PanelText(d + " off"), wxDefaultPosition, wxDefaultSize, 0,
                                          wxDefaultValidator, PanelText("btn" + d + "Off"));
        LatchOff[bit]->SetValue(true);
        on->Bind(wxEVT_RADIOBUTTON,
                 [this, console, bit](wxCommandEvent&) { PanelGuarded([&] { console->LatchBit(bit, true); }); });
        LatchOff[bit]->Bind(wxEVT_RADIOBUTTON, [this, console, bit](wxCommandEvent&) {
            PanelGuarded([&] { console->LatchBit(bit, false); });
        });
        pair->Add(on, 0, wxALL, 2);
        pair->Add(LatchOff[bit], 0, wxALL, 2);
        lpt->Add(pair, 0);
    }
    PanelCheck(lptBox, lpt, "Prog Mode", "chkLPTProgramMode", [console](bool on) { console->LptProgMode(on); });
    PanelButton(lptBox, lpt, "Send Byte", "btnSendByte", [console] { console->SendByte(); });
    PanelButton(lptBox, lpt, "Read Byte", "btnReadByte", [console] { console->ReadByte(); });
    panels->Add(lpt, 0, wxALL, 4);

    // "PIC-18": in-circuit commands on the engine's transport.
    auto* pic = new wxStaticBoxSizer(wxVERTICAL, this, "PIC-18");
    wxWindow* picBox = pic->GetStaticBox();
    chkDevBoard = PanelCheck(picBox, pic, "K-Tiles", "chkDevBoard", [console](bool on) { console->KTiles(on); });
    PanelCheck(picBox, pic, "18F?", "chk18F", [console](bool on) { console->Use18F(on); });
    auto* reads = new wxGridSizer(2, 0, 0);
    PanelButton(picBox, reads, "Read ID", "btnReadID", [console] { console->ReadId(); });
    PanelButton(picBox, reads, "Read Config", "btnReadConfig", [console] { console->ReadRange(0x300000, 0x30000D); });
    PanelButton(picBox, reads, "Read Boot", "btnReadBoot", [console] { console->ReadRange(0x000000, 0x00003F); });
    PanelButton(picBox, reads, "Read Block0", "btnReadBlock0", [console] { console->ReadRange(0x000200, 0x00023F); });
    PanelButton(picBox, reads, "Read Mem", "btnReadMem", [console] { console->ReadMem(); });
    PanelButton(picBox, reads, "LED Flash", "btnLEDFlash", [console] { console->LedFlash(); });
    pic->Add(reads, 0, wxEXPAND);
    cbxAddress = NamedCombo(picBox, "cbxAddress", ConsoleSfrItems(), 150);
    pic->Add(cbxAddress, 0, wxALL, 2);
    auto* sfr = new wxBoxSizer(wxHORIZONTAL);
    edtData =
        new wxTextCtrl(picBox, wxID_ANY, "0x00", wxDefaultPosition, wxSize(60, -1), 0, wxDefaultValidator, "edtData");
    PanelButton(picBox, sfr, "Read SFR", "btnReadSFR", [this, console] {
        edtData->SetValue(PanelText(console->ReadSfr(PanelString(cbxAddress->GetValue()))));
    });
    PanelButton(picBox, sfr, "Write SFR", "btnWriteSFR", [this, console] {
        console->WriteSfr(PanelString(cbxAddress->GetValue()), PanelString(edtData->GetValue()));
    });
    sfr->Add(edtData, 0, wxALL, 2);
    pic->Add(sfr, 0);
    cbxProgCmd = NamedCombo(picBox, "cbxProgCmd", ConsoleProgCmdItems(), 200);
    pic->Add(cbxProgCmd, 0, wxALL, 2);
    auto* prog = new wxBoxSizer(wxHORIZONTAL);
    edtByte1 =
        new wxTextCtrl(picBox, wxID_ANY, "0", wxDefaultPosition, wxSize(50, -1), 0, wxDefaultValidator, "edtByte1");
    edtByte2 =
        new wxTextCtrl(picBox, wxID_ANY, "0", wxDefaultPosition, wxSize(50, -1), 0, wxDefaultValidator, "edtByte2");
    prog->Add(edtByte1, 0, wxALL, 2);
    prog->Add(edtByte2, 0, wxALL, 2);
    PanelButton(picBox, prog, "Prog Cmd", "btnProgCmd", [this, console] {
        const std::string read = console->ProgCmd(PanelString(cbxProgCmd->GetValue()),
                                                  PanelString(edtByte1->GetValue()), PanelString(edtByte2->GetValue()));
        if (!read.empty()) edtByte1->SetValue(PanelText(read));
    });
    pic->Add(prog, 0);
    panels->Add(pic, 0, wxALL, 4);

    // The new-firmware link (a panel without a title).
    auto* link = new wxStaticBoxSizer(wxVERTICAL, this, "");
    wxWindow* linkBox = link->GetStaticBox();
    auto* grid = new wxGridSizer(2, 0, 0);
    PanelButton(linkBox, grid, "Device check", "btnCheckForDevices", [console] { console->CheckForDevices(); });
    PanelButton(linkBox, grid, "Open Device", "Button7", [console] { console->OpenDevice(); });
    PanelButton(linkBox, grid, "Close Device", "Button8", [console] { console->CloseDevice(); });
    PanelButton(linkBox, grid, "Enter PM", "btnEnterPM", [console] { console->EnterPM(); });
    PanelButton(linkBox, grid, "Leave PM", "btnLeavePM", [console] { console->LeavePM(); });
    PanelButton(linkBox, grid, "EraseChip", "btnEraseChip", [console] { console->EraseChip(); });
    PanelButton(linkBox, grid, "Program", "btnProgram", [console] { console->ProgramTest18F(); });
    PanelButton(linkBox, grid, "Set Schemes", "btnSetSchemes", [console] { console->SetSchemes(); });
    PanelButton(linkBox, grid, "Scheme ID", "Button9", [console] { console->SchemeChipId(); });
    PanelButton(linkBox, grid, "readID", "Button5", [console] { console->ReadIdByCommands(); });
    PanelButton(linkBox, grid, "Send", "Button6", [this, console] {
        console->SendNew(TickedFamily(), TickedItem(), PanelString(edtCmdLoadData->GetValue()));
    });
    PanelButton(linkBox, grid, "Set Pins...", "Button1", [console] { console->SetPins(); });
    PanelButton(linkBox, grid, "ADC", "Button3", [console] { console->ReadAdc(); });
    PanelButton(linkBox, grid, "Status", "Button4", [console] { console->ReadStatus(); });
    PanelButton(linkBox, grid, "Program Test", "Button10", [console] { console->ThroughputTest(); });
    link->Add(grid, 0, wxEXPAND);
    panels->Add(link, 0, wxALL, 4);

    outer->Add(panels, 0, wxEXPAND);
}

void TfrmDebugScreen::PanelsShown() {
    m_console->Shown();
    btnUSBTimeout->SetLabel(PanelText(m_console->TimeoutCaption()));
    chkNewFirmware->SetValue(m_console->NewFirmwareSelected());
    for (wxRadioButton* off : LatchOff) off->SetValue(true);
}
