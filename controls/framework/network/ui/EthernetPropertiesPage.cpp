/*
 * Shows an Ethernet control's addresses, board variant, address lines and bus for editing, for the
 * web server and the module alike. The constructor builds the widgets and connects their handlers,
 * SelectionChanged fills them from the control, and ApplyChanges writes them back. In between, a
 * changed octet is checked at once, and the variant and software mode switch the widgets that
 * depend on them. The variant to be written is kept in hwVersion, not read from the option
 * buttons, because a stored value may have no button of its own.
 */
#include "controls/framework/network/ui/EthernetPropertiesPage.h"

#include <cwctype>
#include <initializer_list>
#include <vector>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

namespace {

// Left edges in twips of up to six boxes; the rows of four use the first four.
const int kOctetX[] = {240, 960, 1680, 2400, 3105, 3840};

std::wstring OctetProperty(const wchar_t* stem, size_t i) {
    return std::wstring(stem) + L"_" + std::to_wstring(i);
}

}  // namespace

// Accepts digits with blanks around them and leaves value untouched when it returns false. " 12 "
// gives 12, while an empty text, "-1" and "1.5" are refused. The limit of 255 is left to the
// caller, because ApplyChanges must also take larger stored values.
bool EthernetPropertiesPage::ParseOctet(const std::wstring& text, long& value) {
    size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    // Five digits at most keep the sum at 99999 or below, so it cannot overflow a long.
    if (first == last || last - first > 5) return false;
    long v = 0;
    for (size_t i = first; i < last; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        v = v * 10 + (text[i] - L'0');
    }
    value = v;
    return true;
}

EthernetPropertiesPage::EthernetPropertiesPage(wxWindow* parent, bool webServer, const std::wstring& version)
    : ControlPropertyPage(parent, Size(8115, webServer ? 3750 : 3495)) {
    lblVersion = webServer ? pagekit::Label(this, 120, 120, 1935, 255, version)
                           : pagekit::Label(this, 0, 120, 1575, 255, version);
    // The web server's row sits higher to leave room for the page count: its boxes start at 2640 +
    // 240 = 2880 and end at 3210, above the row at 3360.
    const int hardwareRow = webServer ? 2640 : 2760;
    // Generic over the array, so it serves rows of four and of six boxes. The page is their parent
    // and deletes them with itself.
    auto octets = [this](auto& boxes, int y, const std::string& stem) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            boxes[i] = new pagewidgets::TextBox(this, wxID_ANY, At(kOctetX[i], y), Size(660, 330));
            boxes[i]->SetName(stem + "_" + std::to_string(i));
        }
    };
    lblGAR_0 = pagekit::Label(this, 240, 480, 2820, 240, L"Gateway Address:");
    octets(txtGAR, 720, "txtGAR");
    lblSMR_0 = pagekit::Label(this, 240, 1200, 2820, 240, L"Subnet Mask :");
    octets(txtSMR, 1440, "txtSMR");
    lblSIPR_0 = pagekit::Label(this, 240, 1920, 2820, 240, L"IP Address:");
    octets(txtSIPR, 2160, "txtSIPR");
    lblSHAR_0 = pagekit::Label(this, 240, hardwareRow, 2820, 240, L"Hardware Address:");
    octets(txtSHAR, hardwareRow + 240, "txtSHAR");
    // Moves the fifth box 15 twips right of its place in kOctetX, on the module's page only.
    if (!webServer) txtSHAR[4]->SetPosition(At(3120, hardwareRow + 240));

    frmSPI = new wxStaticBox(this, wxID_ANY, L"Hardware Version", At(3270, 420), Size(4665, 750));
    // wxRB_GROUP starts a new group and the next button joins it, so the two exclude each other
    // and no other button.
    optHwVer[0] =
        new wxRadioButton(this, wxID_ANY, L"TK711-1 (NM7010A)", At(3270 + 240, 420 + 360), Size(1965, 255), wxRB_GROUP);
    optHwVer[1] = new wxRadioButton(this, wxID_ANY, L"TK711-2 (WIZ810MJ)", At(3270 + 2580, 420 + 360), Size(1965, 255));
    optHwVer[0]->SetName("optHwVer(0)");
    optHwVer[1]->SetName("optHwVer(1)");

    frmAddress = new wxStaticBox(this, wxID_ANY, L"Address Setup", At(3270, 1320), Size(2235, 1380));
    auto row = [this](wxStaticBox*& frame, wxStaticText*& label, wxRadioButton*& one, wxRadioButton*& zero, int y,
                      const wchar_t* caption) {
        // The frames and buttons are children of the page, not of the surrounding box, so that
        // box's corner is added to each position.
        const int x = 3270 + 240, top = 1320 + y;
        frame = new wxStaticBox(this, wxID_ANY, L"", At(x, top), Size(1575, 400));
        label = pagekit::Label(this, x + 120, top + 120, 375, 255, caption);
        // Each row needs its own group; without it a choice for A9 would clear the one for A8.
        one = new wxRadioButton(this, wxID_ANY, L"1", At(x + 600, top + 120), Size(375, 255), wxRB_GROUP);
        zero = new wxRadioButton(this, wxID_ANY, L"0", At(x + 1080, top + 120), Size(375, 255));
    };
    row(frmA8, lblA8, A81, A80, 180, L"A8");
    row(frmA9, lblA9, A91, A90, 540, L"A9");
    row(frmA10, lblA10, A101, A100, 900, L"A10");

    frmUART_HW = new wxStaticBox(this, wxID_ANY, L"UART", At(5625, 1320), Size(2310, 1380));
    chkSW = new pagewidgets::CheckBox(this, wxID_ANY, At(5625 + 120, 1320 + 360), Size(1815, 255));
    chkSW->SetLabel(L"Software mode");
    lblHwChannel = pagekit::Label(this, 5625 + 120, 1320 + 795, 1215, 255, L"HW Channel:");
    cboHwChannel = new pagewidgets::ComboBox(this, wxID_ANY, At(5625 + 1215, 1320 + 750), Size(1005, 315), true);

    // These two widgets exist only on the web server's page, so the other methods test
    // cmboMAX_PAGES before using it.
    if (webServer) {
        Label1 = pagekit::Label(this, 240, 3360, 2415, 255, L"Maximum number of Web pages:");
        cmboMAX_PAGES = new pagewidgets::ComboBox(this, wxID_ANY, At(2640, 3360), Size(1815, 315), false);
        QV_NAME_WINDOWS(Label1, cmboMAX_PAGES);
        // List index n - 1 stands for n pages; reading and writing both rely on this order.
        for (int n = 1; n <= 4; ++n) cmboMAX_PAGES->AddItem(std::to_wstring(n) + (n == 1 ? L" page" : L" pages"));
        cmboMAX_PAGES->Click = [this] { SetChanged(); };
    }
    QV_NAME_WINDOWS(lblVersion, lblGAR_0, lblSMR_0, lblSIPR_0, lblSHAR_0, lblHwChannel, lblA8, lblA9, lblA10, frmSPI,
                    frmUART_HW, frmAddress, frmA8, frmA9, frmA10, A81, A80, A91, A90, A101, A100, chkSW, cboHwChannel);
    for (int n = 1; n <= 4; ++n) cboHwChannel->AddItem(std::to_wstring(n));

    auto checks = [this](auto& boxes, const wchar_t* stem) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            pagewidgets::TextBox* box = boxes[i];
            const std::wstring property = OctetProperty(stem, i);
            // The handler runs long after this loop, so it keeps its own copies of the box pointer
            // and the property name.
            box->Change = [this, box, property] { CheckOctet(box, property); };
        }
    };
    checks(txtGAR, L"GAR");
    checks(txtSMR, L"SMR");
    checks(txtSIPR, L"SIPR");
    checks(txtSHAR, L"SHAR");
    for (size_t i = 0; i < 2; ++i) {
        const int index = static_cast<int>(i);
        optHwVer[i]->Bind(wxEVT_RADIOBUTTON, [this, index](wxCommandEvent&) { ChooseVariant(index); });
    }
    for (wxRadioButton* b : {A81, A80, A91, A90, A101, A100})
        b->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetChanged(); });
    chkSW->Click = [this] {
        UpdateChannel();
        SetChanged();
    };
    pagekit::FitChoiceBoxes(this);
}

// A refused text shows the box and puts the control's stored value back (a change again,
// checked again; the same text again is no change).
void EthernetPropertiesPage::CheckOctet(pagewidgets::TextBox* box, const std::wstring& property) {
    long value = 0;
    // The range is tested here, on a change of text: "255" marks the page as changed, "256" brings
    // up the message.
    if (ParseOctet(box->Text(), value) && value <= 255) {
        SetChanged();
        return;
    }
    ControlMessageBox(L"Invalid value\nPlease enter a value between 0 and 255");
    // With no control attached there is no value to restore, and the refused text stays in the
    // box.
    if (Object()) box->SetText(std::to_wstring(vb::GetIntegerProperty(Object(), property)));
}

void EthernetPropertiesPage::ChooseVariant(int index) {
    // Set before the update, which reads hwVersion to decide what to enable.
    hwVersion = index;
    SetChanged();
    UpdateHWVersionControls();
}

// The address lines can be set only for variant 0; any other value disables them and turns the
// frame's caption from I2C to SPI.
void EthernetPropertiesPage::UpdateHWVersionControls() {
    const bool first = hwVersion == 0;
    frmUART_HW->SetLabel(first ? L"I2C" : L"SPI");
    for (wxWindow* w : std::initializer_list<wxWindow*>{frmAddress, frmA8, A80, A81, lblA8, frmA9, A91, A90, lblA9,
                                                        frmA10, A101, A100, lblA10})
        w->Enable(first);
}

// The channel matters only while the bus is driven by hardware, so software mode greys out the
// list and its label.
void EthernetPropertiesPage::UpdateChannel() {
    const bool hardware = !chkSW->Value();
    cboHwChannel->Enable(hardware);
    lblHwChannel->Enable(hardware);
}

void EthernetPropertiesPage::SelectionChanged() {
    IDispatch* c = Object();
    if (!c) return;
    auto fill = [c](auto& boxes, const wchar_t* stem) {
        for (size_t i = boxes.size(); i-- > 0;)
            boxes[i]->SetText(std::to_wstring(vb::GetIntegerProperty(c, OctetProperty(stem, i))));
    };
    fill(txtGAR, L"GAR");
    fill(txtSMR, L"SMR");
    fill(txtSHAR, L"SHAR");
    fill(txtSIPR, L"SIPR");
    if (cmboMAX_PAGES) {
        const int pages = vb::GetIntegerProperty(c, L"MAX_PAGES");
        // Three pages select index 2; a count outside 1 to 4 selects nothing.
        cmboMAX_PAGES->SetListIndex(pages >= 1 && pages <= 4 ? pages - 1 : -1);
    }
    // A variant the page has no option for shows as the second board.
    const int stored = vb::GetIntegerProperty(c, L"prop_iHWVersion");
    const int variant = stored == 0 ? 0 : 1;
    optHwVer[static_cast<size_t>(variant)]->SetValue(true);
    // Setting a wxRadioButton from code sends no event, so the choice is carried out by hand here.
    ChooseVariant(variant);
    // Must follow ChooseVariant, which has just set hwVersion to 0 or 1. A stored 5 shows as the
    // second board and is still written back as 5 unless the user picks a button.
    hwVersion = stored;
    auto line = [this, c](const wchar_t* property, wxRadioButton* one, wxRadioButton* zero) {
        // The lowest bit decides, so a true stored as 1 and one stored as -1 both select "1".
        const bool set = (vb::GetIntegerProperty(c, property) & 1) != 0;
        (set ? one : zero)->SetValue(true);
        SetChanged();
    };
    line(L"WR_A8", A81, A80);
    line(L"WR_A9", A91, A90);
    line(L"WR_A10", A101, A100);
    const int software = vb::GetIntegerProperty(c, L"prop_bSW");
    chkSW->SetValue(software != 0);
    UpdateChannel();
    const int channel = vb::GetIntegerProperty(c, L"prop_iHW_Channel");
    // Channel 3 selects index 2; a channel outside 1 to 4 shows as the first.
    cboHwChannel->SetListIndex(channel >= 1 && channel <= 4 ? channel - 1 : 0);
    // A stored value the page shows otherwise (a channel beyond the list, a mode other than
    // 0 or 1) is written as shown by the next OK or Apply.
    if (software != 0 && software != 1) ChangedByReading();
    if (channel < 1 || channel > 4) ChangedByReading();
    UpdateHWVersionControls();
}

// Every value is written, those of disabled widgets too. A box holding a stored value the
// check refuses (one beyond 255) writes it back as it is.
void EthernetPropertiesPage::ApplyChanges() {
    IDispatch* c = Object();
    if (!c) return;
    auto take = [c](auto& boxes, const wchar_t* stem) {
        for (size_t i = boxes.size(); i-- > 0;) {
            long value = 0;
            // Text that is no number is skipped, and the control keeps its value for that octet.
            if (ParseOctet(boxes[i]->Text(), value))
                vb::PutIntegerProperty(c, OctetProperty(stem, i), static_cast<std::int16_t>(value));
        }
    };
    take(txtGAR, L"GAR");
    take(txtSMR, L"SMR");
    take(txtSHAR, L"SHAR");
    take(txtSIPR, L"SIPR");
    if (cmboMAX_PAGES)
        vb::PutIntegerProperty(c, L"MAX_PAGES", static_cast<std::int16_t>(cmboMAX_PAGES->ListIndex() + 1));
    // Putting the variant makes the control choose its code file again, and the put of prop_bSW
    // below names the pins once more, so the final names match both values.
    vb::PutIntegerProperty(c, L"prop_iHWVersion", static_cast<std::int16_t>(hwVersion));
    vb::PutBooleanProperty(c, L"WR_A8", A81->GetValue());
    vb::PutBooleanProperty(c, L"WR_A9", A91->GetValue());
    vb::PutBooleanProperty(c, L"WR_A10", A101->GetValue());
    vb::PutIntegerProperty(c, L"prop_bSW", chkSW->Value() ? 1 : 0);
    // Turns the list index back into a channel number: index 0 is channel 1.
    vb::PutIntegerProperty(c, L"prop_iHW_Channel", static_cast<std::int16_t>(cboHwChannel->ListIndex() + 1));
}
