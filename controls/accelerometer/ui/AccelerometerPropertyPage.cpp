/*
 * Lays out the accelerometer page at fixed positions and carries five integer properties between
 * its widgets and the selected control. SelectionChanged fills the widgets from the control,
 * ApplyChanges writes all five properties back, and the Click handlers set in the constructor call
 * Edited() after a change by the user. Data rate and scale are stored as list indexes, so the
 * order of the list entries is part of the stored format and must not change.
 */
#include "controls/accelerometer/ui/AccelerometerPropertyPage.h"

#include <algorithm>

#include "controls/accelerometer/AccelerometerTexts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

AccelerometerPropertyPage::AccelerometerPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(6615, 2625)) {
    lblVersion = pagekit::Label(this, 120, 120, 2655, 255,
                                pagekit::VersionText(accelerometer::kVersionMajor, accelerometer::kVersionMinor,
                                                     accelerometer::kVersionRevision));
    Label2 = pagekit::Label(this, 120, 960, 1455, 255, L"Data Rate:", wxALIGN_RIGHT);
    cboDataRate = new pagewidgets::ComboBox(this, wxID_ANY, At(1680, 960), Size(1455, 315 + 90), true);
    Label3 = pagekit::Label(this, 120, 1680, 1455, 255, L"Scale:", wxALIGN_RIGHT);
    cboScale = new pagewidgets::ComboBox(this, wxID_ANY, At(1680, 1680), Size(1455, 315 + 90), true);
    chkSPI = new pagewidgets::CheckBox(this, wxID_ANY, At(4080, 885), Size(1000, 315));
    chkSPI->SetLabel(L"SPI");
    chkI2C = new pagewidgets::CheckBox(this, wxID_ANY, At(5220, 900), Size(1000, 315));
    chkI2C->SetLabel(L"I2C");
    chkSW = new pagewidgets::CheckBox(this, wxID_ANY, At(4080, 1340), Size(2200, 315));
    chkSW->SetLabel(L"Software mode");
    Label4 = pagekit::Label(this, 3585, 1740, 1215, 255, L"HW Channel:", wxALIGN_RIGHT);
    cboHwChannel = new pagewidgets::ComboBox(this, wxID_ANY, At(4905, 1695), Size(1005, 315 + 90), true);
    pagekit::NameWindows({{lblVersion, "lblVersion"},
                          {Label2, "Label2"},
                          {cboDataRate, "cboDataRate"},
                          {Label3, "Label3"},
                          {cboScale, "cboScale"},
                          {chkSPI, "chkSPI"},
                          {chkI2C, "chkI2C"},
                          {chkSW, "chkSW"},
                          {Label4, "Label4"},
                          {cboHwChannel, "cboHwChannel"}});
    for (const wchar_t* t : {L"40Hz", L"160Hz", L"640Hz", L"2560Hz"}) cboDataRate->AddItem(t);
    for (const wchar_t* t : {L"+/- 2G", L"+/- 6G"}) cboScale->AddItem(t);
    for (const wchar_t* t : {L"1", L"2", L"3", L"4"}) cboHwChannel->AddItem(t);
    cboDataRate->Click = [this] { Edited(); };
    cboScale->Click = [this] { Edited(); };
    cboHwChannel->Click = [this] { Edited(); };
    // The channel has no use in software mode, so its list is greyed out. Its selection stays, and
    // ApplyChanges still writes it.
    chkSW->Click = [this] {
        cboHwChannel->Enable(!chkSW->Value());
        Edited();
    };
    // The two boxes act as a radio pair: each click gives the other box the opposite value, so
    // clearing SPI ticks I2C. This is why ApplyChanges reads chkSPI alone.
    chkSPI->Click = [this] {
        chkI2C->SetValue(!chkSPI->Value());
        Edited();
    };
    chkI2C->Click = [this] {
        chkSPI->SetValue(!chkI2C->Value());
        Edited();
    };
}

void AccelerometerPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    const std::int16_t rate = vb::GetIntegerProperty(c, L"sValue1");
    const std::int16_t scale = vb::GetIntegerProperty(c, L"sValue2");
    const std::int16_t mode = vb::GetIntegerProperty(c, L"sValue3");
    const std::int16_t spi = vb::GetIntegerProperty(c, L"prop_SPI");
    const std::int16_t hw = vb::GetIntegerProperty(c, L"prop_HW");
    cboDataRate->SetListIndex(rate >= 0 && rate < cboDataRate->ListCount() ? rate : 0);
    // A scale outside the list shows the first entry, as the data rate does.
    cboScale->SetListIndex(scale >= 0 && scale < cboScale->ListCount() ? scale : 0);
    // Only 1 means software mode. Another stored value, such as 2, shows as hardware and is
    // written back as 0.
    chkSW->SetValue(mode == 1);
    cboHwChannel->Enable(mode != 1);
    chkSPI->SetValue(spi == 1);
    // Derived from the same value as chkSPI, so exactly one of the two is ticked whatever was
    // stored.
    chkI2C->SetValue(spi != 1);
    // prop_HW counts from 1 and the list from 0: a stored 3 selects index 2, the entry "3". A
    // value outside 1 to 4 shows the first entry.
    cboHwChannel->SetListIndex(hw >= 1 && hw <= 4 ? hw - 1 : 0);
}

// A typed text that names no entry writes the first entry's value.
void AccelerometerPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    auto index = [](const pagewidgets::ComboBox* box) {
        return static_cast<std::int16_t>(std::max(box->ListIndex(), 0));
    };
    vb::PutIntegerProperty(c, L"sValue1", index(cboDataRate));
    vb::PutIntegerProperty(c, L"sValue2", index(cboScale));
    vb::PutIntegerProperty(c, L"sValue3", chkSW->Value() ? 1 : 0);
    vb::PutIntegerProperty(c, L"prop_SPI", chkSPI->Value() ? 1 : 0);
    // Back to counting from 1: index 2 is stored as 3.
    vb::PutIntegerProperty(c, L"prop_HW", static_cast<std::int16_t>(index(cboHwChannel) + 1));
}
