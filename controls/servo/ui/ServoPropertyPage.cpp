/*
 * Lets the user edit a servo control's channel count, its eight channel setting words and its
 * simulation flag. The constructor builds one row of lists per channel; SelectionChanged loads the
 * control's properties into the lists and into m_words, and ApplyChanges merges the lists back
 * into m_words before writing everything out. m_words links the two directions: it keeps the bits
 * and numbers that the lists cannot show, so it must be filled by SelectionChanged before
 * ApplyChanges runs.
 */
#include "controls/servo/ui/ServoPropertyPage.h"

#include <string>

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/servo/ServoTexts.h"

using pagekit::At;
using pagekit::Size;

ServoPropertyPage::ServoPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(4920, 5100)) {
    lblVersion =
        pagekit::Label(this, 120, 120, 1455, 255,
                       pagekit::VersionText(servo::kVersionMajor, servo::kVersionMinor, servo::kVersionRevision));
    lblNumChannels = pagekit::Label(this, 600, 960, 1575, 255, L"Number of channels:");
    cboServoCount = new pagewidgets::ComboBox(this, wxID_ANY, At(840, 1320), Size(855, 315 + 90), false);
    chkShowSim = new pagewidgets::CheckBox(this, wxID_ANY, At(480, 2280), Size(2100, 315));
    chkShowSim->SetLabel(L"Show Simulation");
    Label1 = pagekit::Label(this, 3840, 600, 855, 255, L"Trim", wxALIGN_CENTRE_HORIZONTAL);
    lblPort = pagekit::Label(this, 5400, 600, 735, 255, L"Port", wxALIGN_CENTRE_HORIZONTAL);
    lblPin = pagekit::Label(this, 6600, 600, 735, 375, L"Pin", wxALIGN_CENTRE_HORIZONTAL);
    // Entry 0 reads "1", so this list's index, and with it the ServoCount property, is the number
    // of channels less one.
    for (int n = 1; n <= 8; ++n) cboServoCount->AddItem(std::to_wstring(n));
    // The order matters: an entry's index is the trim number stored in the setting word, so 0
    // stands for +100us and 4 for no trim. Moving an entry would change the meaning of words
    // already stored.
    static const wchar_t* const kTrims[] = {L"+100us", L"+75us", L"+50us", L"+25us", L"0",
                                            L"-25us",  L"-50us", L"-75us", L"-100us"};
    for (size_t i = 0; i < 8; ++i) {
        const int top = 960 + 360 * static_cast<int>(i);
        lblChanID[i] = pagekit::Label(this, 2640, top, 855, 255, L"Channel " + std::to_wstring(i), wxALIGN_RIGHT);
        lineChannel[i] = new wxWindow(this, wxID_ANY, At(3600, top + 120), Size(240, 15));
        lineChannel[i]->SetBackgroundColour(*wxBLACK);
        cboTrim[i] = new pagewidgets::ComboBox(this, wxID_ANY, At(3840, top), Size(855, 315 + 90), false);
        cboPort[i] = new pagewidgets::ComboBox(this, wxID_ANY, At(5280, top), Size(975, 315 + 90), false);
        cboPin[i] = new pagewidgets::ComboBox(this, wxID_ANY, At(6480, top), Size(975, 315 + 90), false);
        for (const wchar_t* t : kTrims) cboTrim[i]->AddItem(t);
        for (const wchar_t* p : {L"Port A", L"Port B", L"Port C", L"Port D"}) cboPort[i]->AddItem(p);
        for (int b = 0; b < 8; ++b) cboPin[i]->AddItem(std::to_wstring(b));
        for (pagewidgets::ComboBox* box : {cboTrim[i], cboPort[i], cboPin[i]}) box->Click = [this] { Edited(); };
        const std::string n = std::to_string(i);
        // The name pointers come from temporary strings that last until the end of this statement,
        // so they are valid only during the call.
        pagekit::NameWindows({{lblChanID[i], ("lblChanID" + n).c_str()},
                              {lineChannel[i], ("lineChannel" + n).c_str()},
                              {cboTrim[i], ("cboTrim" + n).c_str()},
                              {cboPort[i], ("cboPort" + n).c_str()},
                              {cboPin[i], ("cboPin" + n).c_str()}});
    }
    pagekit::NameWindows({{lblVersion, "lblVersion"},
                          {lblNumChannels, "lblNumChannels"},
                          {cboServoCount, "cboServoCount"},
                          {chkShowSim, "chkShowSim"},
                          {Label1, "Label1"},
                          {lblPort, "lblPort"},
                          {lblPin, "lblPin"}});
    cboServoCount->Click = [this] {
        EnableChannelRows();
        Edited();
    };
    chkShowSim->Click = [this] { Edited(); };
}

void ServoPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    const std::int16_t count = vb::GetIntegerProperty(c, L"ServoCount");
    // The stored count is a list index: 2 selects "3". A value outside 0 to 7 falls back to entry
    // 7, all eight channels.
    cboServoCount->SetListIndex(count >= 0 && count < 8 ? count : 7);
    for (size_t i = 0; i < 8; ++i) m_words[i] = vb::GetIntegerProperty(c, L"ChannelData" + std::to_wstring(i));
    // Only the lowest bit counts, so both 1 and -1 (a true VARIANT_BOOL) tick the box.
    chkShowSim->SetValue((vb::GetIntegerProperty(c, L"ShowSim") & 1) != 0);
    ShowChannelData();
    // Has to follow the setting of the count list, whose index it reads.
    EnableChannelRows();
}

// Words whose numbers lie beyond the lists show no entry there.
void ServoPropertyPage::ShowChannelData() {
    auto show = [](pagewidgets::ComboBox* box, int index) { box->SetListIndex(index < box->ListCount() ? index : -1); };
    for (size_t i = 0; i < 8; ++i) {
        // A word packs the trim number in bits 0 to 3, the pin in bits 4 to 7 and the port in bits
        // 8 to 11. For example 564 (0x234) holds trim 4, pin 3 and port 2, shown as "0", "3" and
        // "Port C".
        const int w = m_words[i];
        show(cboTrim[i], w & 15);
        show(cboPin[i], (w & 240) / 16);
        show(cboPort[i], (w & 3840) / 256);
    }
}

// A list without an entry keeps the word's number.
void ServoPropertyPage::ReadChannelLists() {
    for (size_t i = 0; i < 8; ++i) {
        const int w = m_words[i];
        const int trim = cboTrim[i]->ListIndex() >= 0 ? cboTrim[i]->ListIndex() : (w & 15);
        const int pin = cboPin[i]->ListIndex() >= 0 ? cboPin[i]->ListIndex() : (w & 240) / 16;
        const int port = cboPort[i]->ListIndex() >= 0 ? cboPort[i]->ListIndex() : (w & 3840) / 256;
        // Bits 12 to 15 belong to no list and are carried over unchanged. Choosing +25us (index 3)
        // for the word 564 gives 3 + 16 x 3 + 256 x 2 = 563.
        m_words[i] = static_cast<std::int16_t>((w & ~4095) | trim | 16 * pin | 256 * port);
    }
}

void ServoPropertyPage::EnableChannelRows() {
    const int n = cboServoCount->ListIndex();
    for (size_t i = 0; i < 8; ++i) {
        // With index 2, rows 0 to 2 are in use. With no entry selected the index is -1 and every
        // row is disabled.
        const bool used = static_cast<int>(i) <= n;
        cboTrim[i]->Enable(used);
        cboPort[i]->Enable(used);
        cboPin[i]->Enable(used);
        lblChanID[i]->Enable(used);
        lineChannel[i]->Show(used);
    }
}

void ServoPropertyPage::ApplyChanges() {
    // Comes first because the words written below are taken from m_words, not from the lists.
    ReadChannelLists();
    IDispatch* c = Object();
    vb::PutIntegerProperty(c, L"ServoCount", static_cast<std::int16_t>(cboServoCount->ListIndex()));
    // All eight words are written, those of disabled rows included, so a channel keeps its
    // settings while the count is lowered.
    for (size_t i = 0; i < 8; ++i) vb::PutIntegerProperty(c, L"ChannelData" + std::to_wstring(i), m_words[i]);
    vb::PutBooleanProperty(c, L"ShowSim", chkShowSim->Value());
}
