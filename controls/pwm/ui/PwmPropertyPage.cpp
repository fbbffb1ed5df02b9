/*
 * Lets the user edit a PWM output's settings and shows the period and frequency they give.
 * SelectionChanged reads the control's properties into member copies and widgets, the handlers set
 * in the constructor keep the copies in step with the user's edits, and ApplyChanges writes them
 * back. The period register is held in three places, the text box, the scroll bar and m_pr2, which
 * Pr2Changed and ScrollChanged bring together. Calc_Period_Freq works from the copies and the
 * prescaler list, so both must be set before its labels mean anything.
 */
#include "controls/pwm/ui/PwmPropertyPage.h"

#include <string>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/pwm/PWMTexts.h"

using pagekit::At;
using pagekit::Size;

// Builds the widgets, then attaches the handlers, then sets starting values. The channel and
// prescaler lists stay empty until SelectionChanged fills them from the control.
PwmPropertyPage::PwmPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(6345, 3330)) {
    lblVersion = pagekit::Label(this, 60, 0, 1245, 315, L"");
    Label4 = pagekit::Label(this, 255, 435, 1275, 225, L"PWM Count = ", wxALIGN_RIGHT);
    lblPWMCount = pagekit::Label(this, 1575, 390, 630, 300, L"", wxBORDER_SIMPLE);
    Label6 = pagekit::Label(this, 255, 825, 1275, 225, L"PWM Channel = ", wxALIGN_RIGHT);
    cboPwmChannel = new pagewidgets::ComboBox(this, wxID_ANY, At(1560, 780), Size(900, 315 + 90), false);
    chkUseAltPin = new pagewidgets::CheckBox(this, wxID_ANY, At(585, 1200), Size(3000, 390));
    chkUseAltPin->SetLabel(L"Use alternative pin");
    Label5 = pagekit::Label(this, 2925, 480, 675, 225, L"Label:", wxALIGN_RIGHT);
    edtLabel1 = new pagewidgets::TextBox(this, wxID_ANY, At(3765, 435), Size(2415, 315 + 90));
    chkShowSim = new pagewidgets::CheckBox(this, wxID_ANY, At(3765, 990), Size(2580, 315));
    chkShowSim->SetLabel(L"Show simulation");
    Frame2 = new wxStaticBox(this, wxID_ANY, L"Settings", At(0, 1680), Size(3015, 1515));
    // The widgets in a frame are children of the page, not of the frame, so each position is the
    // frame's corner plus an offset. Moving a frame means changing its 1680 or 3045 in each of
    // them too.
    lblPeriodRegister = pagekit::Label(this, 210, 1680 + 390, 1260, 345, L"Period register = ", wxALIGN_RIGHT);
    txt_Pr2 = new pagewidgets::TextBox(this, wxID_ANY, At(1515, 1680 + 345), Size(495, 315 + 90));
    // The bar runs to 32767 although the register needs only 0 to 255; ScrollChanged brings
    // positions beyond 255 back.
    VScroll1 =
        new pagewidgets::ScrollBar(this, wxID_ANY, At(2025, 1680 + 345), Size(255, 480), wxSB_VERTICAL, 0, 32767);
    lblPrescalerDiv = pagekit::Label(this, 210, 1680 + 885, 1650, 345, L"Prescaler divide = ", wxALIGN_RIGHT);
    cboPrescalerDiv = new pagewidgets::ComboBox(this, wxID_ANY, At(1980, 1680 + 840), Size(900, 315 + 90), false);
    lblClockSource = pagekit::Label(this, 165, 1680 + 1110, 1260, 345, L"Clock source = ", wxALIGN_RIGHT);
    cboClockSource = new pagewidgets::ComboBox(this, wxID_ANY, At(1470, 1680 + 1065), Size(1365, 315 + 90), false);
    // The clock source pair stays hidden: SelectionChanged enables or disables it but does not
    // show it.
    lblClockSource->Hide();
    cboClockSource->Hide();
    Frame1 = new wxStaticBox(this, wxID_ANY, L"PWM period", At(3045, 1680), Size(3195, 1515));
    Label3 = pagekit::Label(this, 3045 + 105, 1680 + 360, 930, 195, L"Clock speed:", wxALIGN_RIGHT);
    lblClockSpeed = pagekit::Label(this, 3045 + 1230, 1680 + 330, 1860, 300, L"", wxBORDER_SIMPLE);
    Label1 = pagekit::Label(this, 3045 + 540, 1680 + 750, 495, 195, L"Period:", wxALIGN_RIGHT);
    Lbl_period = pagekit::Label(this, 3045 + 1230, 1680 + 720, 1860, 300, L"", wxBORDER_SIMPLE);
    Label2 = pagekit::Label(this, 3045 + 240, 1680 + 1080, 795, 195, L"Frequency:", wxALIGN_RIGHT);
    Lbl_frequency = pagekit::Label(this, 3045 + 1230, 1680 + 1080, 1860, 300, L"", wxBORDER_SIMPLE);
    pagekit::NameWindows({{lblVersion, "lblVersion"},
                          {Label4, "Label4"},
                          {lblPWMCount, "lblPWMCount"},
                          {Label6, "Label6"},
                          {cboPwmChannel, "cboPwmChannel"},
                          {chkUseAltPin, "chkUseAltPin"},
                          {Label5, "Label5"},
                          {edtLabel1, "edtLabel1"},
                          {chkShowSim, "chkShowSim"},
                          {Frame2, "Frame2"},
                          {lblPeriodRegister, "lblPeriodRegister"},
                          {txt_Pr2, "txt_Pr2"},
                          {VScroll1, "VScroll1"},
                          {lblPrescalerDiv, "lblPrescalerDiv"},
                          {cboPrescalerDiv, "cboPrescalerDiv"},
                          {lblClockSource, "lblClockSource"},
                          {cboClockSource, "cboClockSource"},
                          {Frame1, "Frame1"},
                          {Label3, "Label3"},
                          {lblClockSpeed, "lblClockSpeed"},
                          {Label1, "Label1"},
                          {Lbl_period, "Lbl_period"},
                          {Label2, "Label2"},
                          {Lbl_frequency, "Lbl_frequency"}});

    cboPwmChannel->Click = [this] {
        // Channels count from 1, list entries from 0.
        m_channel = static_cast<std::int16_t>(cboPwmChannel->ListIndex() + 1);
        Mark();
    };
    cboPrescalerDiv->Click = [this] {
        m_index = static_cast<std::int16_t>(cboPrescalerDiv->ListIndex());
        Calc_Period_Freq();
        Mark();
    };
    chkUseAltPin->Click = [this] {
        m_useAlt = chkUseAltPin->Value();
        Mark();
    };
    chkShowSim->Click = [this] {
        m_showSim = chkShowSim->Value();
        Mark();
    };
    // The label has no member copy; ApplyChanges reads it straight from the box.
    edtLabel1->Change = [this] { Mark(); };
    txt_Pr2->Change = [this] {
        Pr2Changed();
        Mark();
    };
    VScroll1->Change = [this] {
        ScrollChanged();
        Mark();
    };

    m_prescaler = L"1";
    m_useAlt = false;
    // Position 255 stands for a register value of 0, since the bar holds 255 minus the register.
    VScroll1->SetValue(255);
    if (txt_Pr2->Text().empty()) txt_Pr2->SetText(L"0");
    edtLabel1->SetText(L"CCP1");
    lblVersion->SetLabel(pagekit::VersionText(pwm::kVersionMajor, pwm::kVersionMinor, pwm::kVersionRevision));
    // Set last, because Mark does nothing until then: handlers that run while the page is being
    // built do not mark it as edited.
    m_ready = true;
}

// Takes a typed register value into m_pr2 and moves the scroll bar to match. The bar gets the
// complement, so 199 puts it at 56, and ScrollChanged turns 56 back into 199; whole numbers
// therefore settle instead of chasing each other.
void PwmPropertyPage::Pr2Changed() {
    const std::wstring text = txt_Pr2->Text();
    if (!text.empty()) {
        const bool number = vb::IsNumeric(text);
        // Text that is no number becomes 256, just outside the range, so the one test below
        // rejects it too.
        const double v = number ? vb::Val(text) : 256;
        if (v > 255 || v < 0) {
            ControlMessageBox(L" Invalid Data ...\r\n Data range between 0 and 255");
            txt_Pr2->SetText(L"0");
            txt_Pr2->SetFocus();
            return;
        }
    }
    // An empty box, as in the middle of retyping, is accepted quietly and leaves m_pr2 and the
    // labels at their last values.
    if (text.empty()) return;
    m_pr2 = vb::CInt(vb::Val(text));
    VScroll1->SetValue(255 - m_pr2);
    Calc_Period_Freq();
}

// Carries the bar's position into the box as 255 minus the position, then reads m_pr2 back from
// the box.
void PwmPropertyPage::ScrollChanged() {
    const int v = 255 - VScroll1->Value();
    if (v >= 0) {
        txt_Pr2->SetText(std::to_wstring(v));
    } else {
        // A position above 255 would give a negative register, so both widgets return to the
        // register value 0.
        txt_Pr2->SetText(L"0");
        VScroll1->SetValue(255);
    }
    m_pr2 = vb::CInt(vb::Val(txt_Pr2->Text()));
    Calc_Period_Freq();
}

// The prescaler entry chosen by m_index, or an empty string when the index lies outside the list.
// Calc_Period_Freq takes the empty string as a reason to leave its labels alone.
std::wstring PwmPropertyPage::EntryAtIndex() const {
    if (m_index < 0 || m_index >= cboPrescalerDiv->ListCount()) return std::wstring();
    return cboPrescalerDiv->GetString(static_cast<unsigned>(m_index)).ToStdWstring();
}

void PwmPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    m_clock = vb::GetLongProperty(c, L"ClockSpeed");
    const LONG max = vb::GetLongProperty(c, L"MaxPwm");
    // MaxPwm packs two numbers: the low byte is the channel count, the rest the divider. For
    // example 1026 gives 1026 & 255 = 2 channels and 1024 / 256 = a divider of 4.
    m_count = static_cast<std::int16_t>(max & 255);
    m_divider = static_cast<std::int16_t>((max & -256) / 256);
    m_prescaler = std::to_wstring(vb::GetIntegerProperty(c, L"Prescaler"));
    m_hasAlt = vb::GetIntegerProperty(c, L"HasAltPin") != 0;
    m_useAlt = vb::GetBooleanProperty(c, L"UseAltPin");
    m_showSim = vb::GetBooleanProperty(c, L"ShowSim");
    edtLabel1->SetText(vb::GetStringProperty(c, L"Label1"));
    m_list = vb::GetStringProperty(c, L"PrescalerList");
    m_index = vb::GetIntegerProperty(c, L"PrescalerIdx");
    m_channel = vb::GetIntegerProperty(c, L"PwmChannel");
    // Without a PWM channel there is nothing to set, so the whole page is disabled and the lists
    // are left unfilled.
    if (m_count < 1) {
        for (wxWindow* w : std::initializer_list<wxWindow*>{
                 cboPwmChannel,  chkShowSim,      Frame1,         Lbl_frequency,   Lbl_period,        Label2,
                 Label1,         Label3,          lblClockSpeed,  Frame2,          txt_Pr2,           VScroll1,
                 cboClockSource, cboPrescalerDiv, lblClockSource, lblPrescalerDiv, lblPeriodRegister, edtLabel1,
                 chkUseAltPin,   Label6,          Label5,         lblVersion,      lblPWMCount,       Label4})
            w->Enable(false);
        return;
    }
    lblPWMCount->SetLabel(std::to_wstring(m_count));
    // The mask keeps the value within the 0 to 255 that Pr2Changed accepts. This method does not
    // assign m_pr2 itself; only the handlers of the box and the bar do.
    txt_Pr2->SetText(std::to_wstring(vb::GetIntegerProperty(c, L"Pr2") & 255));
    cboPrescalerDiv->Clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = m_list.find(L',', start);
        const std::wstring field =
            m_list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        // Empty fields are skipped, so "1,4,,16" gives three entries, and PrescalerIdx counts the
        // entries kept, not the commas.
        if (!field.empty()) cboPrescalerDiv->AddItem(field);
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    // An empty list still offers a divider of 1, so index 0 is valid below.
    if (cboPrescalerDiv->ListCount() == 0) cboPrescalerDiv->AddItem(L"1");
    // An index outside the list chooses the first entry.
    if (m_index < 0 || m_index >= cboPrescalerDiv->ListCount()) m_index = 0;
    cboPrescalerDiv->SetListIndex(m_index);
    cboPwmChannel->Clear();
    for (int n = 1; n <= m_count; ++n) cboPwmChannel->AddItem(std::to_wstring(n));
    // The count is at least 1 here, so the two limits leave a channel from 1 to m_count.
    if (m_channel > m_count) m_channel = m_count;
    if (m_channel < 1) m_channel = 1;
    cboPwmChannel->SetListIndex(m_channel - 1);
    // The box is set without its handler, so the copy keeps what was read.
    const bool useAlt = m_useAlt;
    chkUseAltPin->SetValue(false);
    m_useAlt = useAlt;
    chkShowSim->SetValue(m_showSim);
    if (m_hasAlt) {
        chkUseAltPin->Enable(true);
        if (m_useAlt) chkUseAltPin->SetValue(true);
    } else {
        // The box shows unticked, but m_useAlt keeps the value read, and ApplyChanges writes that
        // value back.
        chkUseAltPin->Enable(false);
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{txt_Pr2, VScroll1, cboClockSource, edtLabel1, cboPrescalerDiv,
                                                        lblPrescalerDiv})
        w->Enable(true);
    Calc_Period_Freq();
}

void PwmPropertyPage::Calc_Period_Freq() {
    const std::wstring s = EntryAtIndex();
    if (s.empty()) return;
    const std::int16_t p = vb::CInt(vb::Val(s));
    // Microseconds per clock cycle; the fixed value avoids a division by zero when the clock speed
    // is 0.
    const float t = m_clock != 0 ? 1000000.0f / static_cast<float>(m_clock) : 0.050862f;
    double c = m_clock;
    const std::int16_t n = vb::CInt(static_cast<double>((static_cast<LONG>(m_pr2) + 1) * m_divider));
    float period;
    if (p > 0) {
        period = static_cast<float>(n) * t * static_cast<float>(p) * 2.0f;
    } else {
        // An entry of 0 or less counts in whole microseconds, without clock or prescaler, so the
        // clock label shows the matching 1 MHz.
        period = static_cast<float>(n) * 2.0f;
        c = 1000000;
    }
    // With the period in microseconds, 1000 / period is in kilohertz.
    const float frequency = period > 0 ? 1000.0f * (1.0f / period) : 0.0f;
    lblClockSpeed->SetLabel(c >= 1000000 ? vb::Format(c / 1000000.0, L"0.0##### MHz")
                                         : vb::Format(c / 1000.0, L"0.0##### kHz"));
    // Below 1 kHz both labels change units together: 4000 us gives 0.25, shown as 4.0 ms and 250.0
    // Hz.
    if (frequency >= 1) {
        Lbl_period->SetLabel(vb::Format(period, L"0.0##### us"));
        Lbl_frequency->SetLabel(vb::Format(frequency, L"0.0##### KHz"));
    } else {
        Lbl_period->SetLabel(vb::Format(period / 1000.0, L"0.0##### ms"));
        Lbl_frequency->SetLabel(vb::Format(frequency * 1000.0, L"0.0##### Hz"));
    }
}

void PwmPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    // Prescaler gets the chosen entry's text and PrescalerIdx its place in the list; both come
    // from m_index, so they agree.
    m_prescaler = EntryAtIndex();
    vb::PutProperty(c, L"Prescaler", plat::ComVariant::String(m_prescaler));
    // Sent as the box's text, not from m_pr2.
    vb::PutProperty(c, L"Pr2", plat::ComVariant::String(txt_Pr2->Text()));
    vb::PutBooleanProperty(c, L"UseAltPin", m_useAlt);
    vb::PutBooleanProperty(c, L"ShowSim", m_showSim);
    vb::PutStringProperty(c, L"Label1", edtLabel1->Text());
    vb::PutIntegerProperty(c, L"PrescalerIdx", m_index);
    vb::PutIntegerProperty(c, L"PwmChannel", m_channel);
}
