/*
 * Shows an RF control's stored settings for editing and writes them back. SelectionChanged loads
 * the properties into the widgets and the m_ fields, user events update those fields and call
 * Edited(), and ApplyChanges stores the result. The band, SPI mode, data mode and sync byte live
 * in fields that mirror their buttons and boxes; the frequency, the lists and the extended sync
 * tick are read from their widgets when applied. Option and list positions are themselves the
 * stored values, so their order is part of the saved data.
 */
#include "controls/rf/ui/RFPropertyPage.h"

#include <cstdio>

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/rf/RFTexts.h"

using pagekit::At;
using pagekit::Size;

namespace {

// The button's parent is the page, not the frame drawn around it, so the frame's corner (left,
// top) is added to the offset (x, y). With first set, wxRB_GROUP starts a new exclusive group,
// which the buttons created after it join until another one starts a group.
wxRadioButton* RfOption(wxWindow* page, int left, int top, int x, int y, int w, const wchar_t* caption,
                        bool first = false) {
    return new wxRadioButton(page, wxID_ANY, caption, At(left + x, top + y), Size(w, 255), first ? wxRB_GROUP : 0);
}

// The text set at the end is a placeholder such as "Gain" and matches no entry, so ListValue gives
// -1 until an entry is chosen.
pagewidgets::ComboBox* RfList(wxWindow* page, int left, int top, int width, const wchar_t* text,
                              std::initializer_list<const wchar_t*> entries) {
    auto* box = new pagewidgets::ComboBox(page, wxID_ANY, At(left, top), Size(width, 315), true);
    for (const wchar_t* entry : entries) box->AddItem(entry);
    box->SetValue(text);
    return box;
}

// The chosen entry, -1 when the user typed another text over it.
std::int16_t ListValue(const pagewidgets::ComboBox* box) {
    const int index = box->ListIndex();
    // The sign test has to come first: cast to unsigned, -1 would become a huge index.
    if (index < 0 || box->GetValue() != box->GetString(static_cast<unsigned>(index))) return -1;
    return static_cast<std::int16_t>(index);
}

// A stored index without an entry chooses none.
void ShowListValue(pagewidgets::ComboBox* box, int value) {
    box->SetListIndex(value >= 0 && value < box->ListCount() ? value : -1);
}

// Each window of an array named after its group and index.
template <typename Array>
void NameIndexed(const char* group, const Array& windows) {
    for (size_t i = 0; i < windows.size(); ++i) windows[i]->SetName(group + std::to_string(i));
}

}  // namespace

// The result is 10 * c1 * (c2 + word / 4000). Band 0 with word 2000 gives 43.5 * 10 * 1 = 435,
// printed as 435.00005 and cut to "435.0000".
std::wstring CentreFrequencyText(int band, int word) {
    float c1 = 0, c2 = 0;
    if (band == 0) c1 = 1, c2 = 43;
    if (band == 1) c1 = 2, c2 = 43;
    if (band == 2) c1 = 3, c2 = 30;
    const float fraction = static_cast<float>(word) / 4000.0f;
    // Storing each step in a float rounds it to single precision; merging the steps or computing
    // them in double can change the last digits shown.
    const float sum = c2 + fraction;
    const float tens = sum * 10.0f;
    const float mhz = tens * c1;
    char text[64];
    // The added 0.00005 makes the cut after the fourth decimal round to nearest. It also keeps the
    // decimals of a whole number, which %.15g would otherwise print as a bare "435".
    std::snprintf(text, sizeof text, "%.15g", static_cast<double>(mhz) + 0.00005);
    const std::string shown = std::string(text).substr(0, 8);
    return std::wstring(shown.begin(), shown.end());
}

// Widgets are created first, then named, and the handlers are bound last, when all the widgets
// they touch exist. The settings themselves arrive later through SelectionChanged.
RFPropertyPage::RFPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(9270, 5565)) {
    lblVersion = pagekit::Label(this, 120, 120, 1455, 255,
                                pagekit::VersionText(rf::kVersionMajor, rf::kVersionMinor, rf::kVersionRevision));
    Label1 = pagekit::Label(this, 4440, 120, 495, 375, L"RF");
    Label1->SetFont(wxFont(wxFontInfo(13.5).FaceName("MS Sans Serif")));
    frmModuleFreq = new wxStaticBox(this, wxID_ANY, L"Module Frequency", At(120, 720), Size(4335, 855));
    optBaseFreq[0] = RfOption(this, 120, 720, 240, 360, 1095, L"433MHz", true);
    optBaseFreq[1] = RfOption(this, 120, 720, 1680, 360, 1095, L"868MHz");
    optBaseFreq[2] = RfOption(this, 120, 720, 3240, 360, 975, L"915MHz");
    frmSPI = new wxStaticBox(this, wxID_ANY, L"SPI Communications", At(6000, 720), Size(2775, 855));
    optSPI[0] = RfOption(this, 6000, 720, 240, 360, 1095, L"Software", true);
    optSPI[1] = RfOption(this, 6000, 720, 1560, 360, 1095, L"Hardware");
    Line3 = new wxStaticLine(this, wxID_ANY, At(0, 1800), Size(9120, 15));
    lblCtrFreqLbl = pagekit::Label(this, 600, 2040, 1815, 255, L"CENTRE FREQUENCY:");
    lblCtrFreqVal = pagekit::Label(this, 2520, 2040, 855, 255, L"xxxx");
    lblMHz = pagekit::Label(this, 3480, 2040, 495, 255, L"MHz");
    // The limits 97 and 3902 are repeated in SelectionChanged and must change together. In band 0
    // they give 430.2425 to 439.755 MHz; one step is 2.5 kHz there, 5 kHz in band 1 and 7.5 kHz in
    // band 2.
    sldCentreFreq =
        new wxSlider(this, wxID_ANY, 2000, 97, 3902, At(240, 2400), Size(4095, 555), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    sldCentreFreq->SetTickFreq(250);
    sldCentreFreq->SetLineSize(1);
    sldCentreFreq->SetPageSize(5);
    Line1 = new wxStaticLine(this, wxID_ANY, At(4920, 1920), Size(15, 3480), wxLI_VERTICAL);
    Line2 = new wxStaticLine(this, wxID_ANY, At(7080, 1920), Size(15, 3480), wxLI_VERTICAL);
    frmDataMode = new wxStaticBox(this, wxID_ANY, L"Data Mode", At(240, 3600), Size(2895, 735));
    // Index 1 is created before index 0 because the FSEL button stands first and opens the group.
    // The index is still the stored mode: 0 data buffer, 1 FSEL pin.
    optData[1] = RfOption(this, 240, 3600, 240, 360, 1215, L"FSEL pin", true);
    optData[0] = RfOption(this, 240, 3600, 1560, 360, 1215, L"Data buffer");
    lblBaud = pagekit::Label(this, 3360, 3360, 855, 255, L"Baud rate", wxALIGN_CENTRE_HORIZONTAL);
    cboBaud = RfList(this, 3240, 3600, 1095, L"Baudrate", {L"4800", L"9600", L"19200", L"38400", L"76800", L"115200"});
    lblSync = pagekit::Label(this, 2520, 4440, 1095, 255, L"Sync pattern", wxALIGN_CENTRE_HORIZONTAL);
    chkExtSync = new pagewidgets::CheckBox(this, wxID_ANY, At(120, 4560), Size(1455, 375));
    chkExtSync->SetLabel(L"Use extended sync pattern");
    // The array index is the bit number, while the boxes run from the most significant bit on the
    // left: bit 7 lands at 1680 and bit 0 at 1680 + 360 * 7 = 4200.
    for (int i = 7; i >= 0; --i) {
        const int left = 1680 + 360 * (7 - i);
        lblSyncBit[static_cast<size_t>(i)] =
            pagekit::Label(this, left, 4800, 255, 255, std::to_wstring(i), wxALIGN_CENTRE_HORIZONTAL);
        chkSyncPattern[static_cast<size_t>(i)] =
            new pagewidgets::CheckBox(this, wxID_ANY, At(left, 5040), Size(255, 255));
    }
    Label2 = pagekit::Label(this, 5280, 2160, 1455, 255, L"Receiver settings", wxALIGN_CENTRE_HORIZONTAL);
    Label4 = pagekit::Label(this, 5400, 2640, 1215, 255, L"Bandwidth");
    cboBandwidth =
        RfList(this, 5400, 2880, 1215, L"BW", {L"400KHz", L"340KHz", L"270KHz", L"200KHz", L"134KHz", L"67KHz"});
    Label5 = pagekit::Label(this, 5400, 3360, 1215, 255, L"Gain");
    cboGain = RfList(this, 5400, 3600, 1215, L"Gain", {L"0dB", L"-6dB", L"-14dB", L"-20dB"});
    Label6 = pagekit::Label(this, 5400, 4200, 1215, 255, L"Threshold");
    cboThreshold =
        RfList(this, 5400, 4440, 1215, L"Thresh", {L"-103dB", L"-97dB", L"-91dB", L"-85dB", L"-79dB", L"-73dB"});
    Label3 = pagekit::Label(this, 7440, 2160, 1575, 255, L"Transmitter settings", wxALIGN_CENTRE_HORIZONTAL);
    Label7 = pagekit::Label(this, 7560, 2640, 1575, 255, L"Frequency deviation");
    cboFreqDev = RfList(this, 7560, 2880, 1335, L"FreqDev",
                        {L"15KHz", L"30KHz", L"45KHz", L"60KHz", L"75KHz", L"90KHz", L"105KHz", L"120KHz", L"135KHz",
                         L"150KHz", L"165KHz", L"180KHz", L"195KHz", L"210KHz", L"225KHz", L"240KHz"});
    Label8 = pagekit::Label(this, 7560, 3360, 1335, 255, L"Power");
    cboPower = RfList(this, 7560, 3600, 1335, L"Power",
                      {L"0dB", L"-2.5dB", L"-5dB", L"-7.5dB", L"-10.5dB", L"-12.5dB", L"-15dB", L"-17.5dB"});

    QV_NAME_WINDOWS(lblVersion, Label1, lblCtrFreqLbl, lblCtrFreqVal, lblMHz, lblBaud, lblSync, Label2, Label3, Label4,
                    Label5, Label6, Label7, Label8, frmModuleFreq, frmSPI, frmDataMode, Line1, Line2, Line3,
                    sldCentreFreq, cboBaud, cboBandwidth, cboGain, cboThreshold, cboFreqDev, cboPower, chkExtSync);
    pagekit::FitChoiceBoxes(this);
    NameIndexed("optBaseFreq", optBaseFreq);
    NameIndexed("optSPI", optSPI);
    NameIndexed("optData", optData);
    NameIndexed("lblSyncBit", lblSyncBit);
    NameIndexed("chkSyncPattern", chkSyncPattern);

    for (int i = 0; i < 3; ++i)
        optBaseFreq[static_cast<size_t>(i)]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            // The band is stored before the label is refreshed, since the label is computed from
            // m_band and not from the buttons.
            m_band = static_cast<std::int16_t>(i);
            UpdateCentreFreqLabel();
            Edited();
        });
    for (int i = 0; i < 2; ++i) {
        optSPI[static_cast<size_t>(i)]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            m_spi = static_cast<std::int16_t>(i);
            Edited();
        });
        optData[static_cast<size_t>(i)]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            m_dataMode = static_cast<std::int16_t>(i);
            ShowDataMode();
            Edited();
        });
    }
    // The slider event and the scroll events have different classes, so the handler takes their
    // common base wxEvent. One movement may run it more than once, which does no harm as it just
    // reads the slider's current position again.
    auto slid = [this](wxEvent&) {
        UpdateCentreFreqLabel();
        Edited();
    };
    sldCentreFreq->Bind(wxEVT_SLIDER, slid);
    sldCentreFreq->Bind(wxEVT_SCROLL_CHANGED, slid);
    sldCentreFreq->Bind(wxEVT_SCROLL_THUMBTRACK, slid);
    chkExtSync->Click = [this] { Edited(); };
    for (pagewidgets::CheckBox* box : chkSyncPattern)
        box->Click = [this] {
            // The byte is rebuilt from all eight boxes instead of flipping one bit, so it cannot
            // drift from what is shown. Ticks on 0, 2, 4 and 6 give 1 + 4 + 16 + 64 = 85.
            int sync = 0;
            for (size_t i = 0; i < 8; ++i)
                if (chkSyncPattern[i]->Value()) sync += 1 << i;
            m_sync = static_cast<std::int16_t>(sync);
            Edited();
        };
    for (pagewidgets::ComboBox* list : {cboBaud, cboBandwidth, cboGain, cboThreshold, cboFreqDev, cboPower}) {
        list->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
            Edited();
            // Skip lets the event go on to other handlers of the list.
            e.Skip();
        });
        list->Click = [this] { Edited(); };
    }
}

void RFPropertyPage::UpdateCentreFreqLabel() {
    lblCtrFreqVal->SetLabel(CentreFrequencyText(m_band, sldCentreFreq->GetValue()));
}

// The baud rate and the sync pattern belong to the data buffer.
void RFPropertyPage::ShowDataMode() {
    // Hiding changes no value: ApplyChanges still writes the baud rate and sync settings in FSEL
    // mode, so they are there when the user switches back.
    const bool buffer = m_dataMode == 0;
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblBaud, cboBaud, chkExtSync, lblSync}) w->Show(buffer);
    for (size_t i = 0; i < 8; ++i) {
        lblSyncBit[i]->Show(buffer);
        chkSyncPattern[i]->Show(buffer);
    }
}

// Takes the weights off from 128 downwards. For 212, bit 7 leaves 84, bit 6 leaves 20, bit 4
// leaves 4 and bit 2 leaves 0, so 7, 6, 4 and 2 are ticked. A negative value ticks none, one above
// 255 ticks all.
void RFPropertyPage::ShowSyncPattern() {
    int remainder = m_sync;
    for (int n = 7, weight = 128; n >= 0; --n, weight /= 2) {
        const bool ticked = remainder >= weight;
        if (ticked) remainder -= weight;
        chkSyncPattern[static_cast<size_t>(n)]->SetValue(ticked);
    }
}

void RFPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    // An index outside the group leaves the buttons as they were; the field keeps the stored
    // value, and ApplyChanges writes it back unless the user picks an option.
    auto choose = [](auto& options, int value) {
        if (value >= 0 && static_cast<size_t>(value) < options.size())
            options[static_cast<size_t>(value)]->SetValue(true);
    };
    m_band = vb::GetIntegerProperty(c, L"prop_iBaseFreq");
    choose(optBaseFreq, m_band);
    m_spi = vb::GetIntegerProperty(c, L"prop_iSPIMode");
    choose(optSPI, m_spi);
    const int word = vb::GetIntegerProperty(c, L"prop_iCentreFreq");
    // A word beyond the slider's range shows as the nearest limit, so 4000 becomes 3902, and that
    // is the value a later apply stores.
    sldCentreFreq->SetValue(word < 97 ? 97 : word > 3902 ? 3902 : word);
    UpdateCentreFreqLabel();
    m_dataMode = vb::GetIntegerProperty(c, L"prop_iDataMode");
    choose(optData, m_dataMode);
    ShowListValue(cboBaud, vb::GetIntegerProperty(c, L"prop_iBaud"));
    chkExtSync->SetValue(vb::GetBooleanProperty(c, L"prop_bSyncEn"));
    const std::int16_t sync = vb::GetIntegerProperty(c, L"prop_iSync");
    ShowDataMode();
    m_sync = sync;
    ShowSyncPattern();
    // Set again so that the stored byte stands even if ticking the boxes has run their Click
    // handlers, which would recompute it from a half-filled row.
    m_sync = sync;
    // The page has no widget for the duty; it is held here so that ApplyChanges can write it back
    // unchanged.
    m_duty = vb::GetIntegerProperty(c, L"prop_iDuty");
    ShowListValue(cboBandwidth, vb::GetIntegerProperty(c, L"prop_iBandwidth"));
    ShowListValue(cboGain, vb::GetIntegerProperty(c, L"prop_iRxGain"));
    ShowListValue(cboThreshold, vb::GetIntegerProperty(c, L"prop_iThresh"));
    ShowListValue(cboFreqDev, vb::GetIntegerProperty(c, L"prop_iFreqDev"));
    ShowListValue(cboPower, vb::GetIntegerProperty(c, L"prop_iTxPower"));
}

// A list whose text matches no chosen entry is stored as -1, which ShowListValue shows as no
// choice on the next load.
void RFPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    vb::PutIntegerProperty(c, L"prop_iBaseFreq", m_band);
    vb::PutIntegerProperty(c, L"prop_iSPIMode", m_spi);
    vb::PutLongProperty(c, L"prop_iCentreFreq", sldCentreFreq->GetValue());
    vb::PutIntegerProperty(c, L"prop_iDataMode", m_dataMode);
    vb::PutIntegerProperty(c, L"prop_iBaud", ListValue(cboBaud));
    vb::PutBooleanProperty(c, L"prop_bSyncEn", chkExtSync->Value());
    vb::PutIntegerProperty(c, L"prop_iSync", m_sync);
    vb::PutIntegerProperty(c, L"prop_iDuty", m_duty);
    vb::PutIntegerProperty(c, L"prop_iBandwidth", ListValue(cboBandwidth));
    vb::PutIntegerProperty(c, L"prop_iRxGain", ListValue(cboGain));
    vb::PutIntegerProperty(c, L"prop_iThresh", ListValue(cboThreshold));
    vb::PutIntegerProperty(c, L"prop_iFreqDev", ListValue(cboFreqDev));
    vb::PutIntegerProperty(c, L"prop_iTxPower", ListValue(cboPower));
}
