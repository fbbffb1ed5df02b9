/*
 * Builds the FAT16 control's settings page and carries four values between its widgets and the
 * control's properties. SelectionChanged fills the widgets from the properties and ApplyChanges
 * writes them back. The click handlers and SelectSystem meet in Touched, which reports a change
 * differently while the page is reading. The chosen file system is held in m_system, which has to
 * stay in step with the radio buttons because ApplyChanges saves that number and not the buttons'
 * state.
 */
#include "controls/fat16/ui/FAT16PropertyPage.h"

#include <string>

#include "controls/fat16/FAT16Texts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

FAT16PropertyPage::FAT16PropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(4980, 2835)) {
    lblVersion =
        pagekit::Label(this, 120, 120, 2655, 255,
                       pagekit::VersionText(fat16::kVersionMajor, fat16::kVersionMinor, fat16::kVersionRevision));
    frmUART_HW = new wxStaticBox(this, wxID_ANY, L"SPI", At(195, 555), Size(2310, 1305));
    chkSW = new pagewidgets::CheckBox(this, wxID_ANY, At(195 + 120, 555 + 360), Size(1815, 255));
    chkSW->SetLabel(L"Software mode");
    lblHwChannel = pagekit::Label(this, 195 + 120, 555 + 795, 1215, 255, L"HW Channel:");
    cboHwChannel = new pagewidgets::ComboBox(this, wxID_ANY, At(195 + 1215, 555 + 750), Size(1005, 315 + 90), false);
    frmFATSelect = new wxStaticBox(this, wxID_ANY, L"System", At(2715, 555), Size(1695, 1455));
    const wchar_t* systems[] = {L"FAT16", L"FAT32", L"Auto detect"};
    const int widths[] = {855, 855, 1215};
    for (int i = 0; i < 3; ++i)
        optFatSelect[static_cast<size_t>(i)] =
            new wxRadioButton(this, wxID_ANY, systems[i], At(2715 + 120, 555 + 360 + 360 * i), Size(widths[i], 255),
                              i == 0 ? wxRB_GROUP : 0);
    // Without wxRB_GROUP this button joins the group the first option opened, so setting it clears
    // the three visible ones.
    m_none = new wxRadioButton(this, wxID_ANY, L"", At(0, 0), Size(15, 15));
    m_none->Hide();
    chkAllowExt = new pagewidgets::CheckBox(this, wxID_ANY, At(240, 2190), Size(2295, 255));
    chkAllowExt->SetLabel(L"Allow extended file names");
    chkAllowExt->Hide();
    QV_NAME_WINDOWS(lblVersion, frmUART_HW, chkSW, lblHwChannel, cboHwChannel, frmFATSelect, chkAllowExt);
    for (size_t i = 0; i < optFatSelect.size(); ++i) optFatSelect[i]->SetName("optFatSelect" + std::to_string(i));
    pagekit::FitChoiceBoxes(this);

    for (const wchar_t* t : {L"1", L"2", L"3", L"4"}) cboHwChannel->AddItem(t);
    // wxWidgets sends this event for a user's click but not for SetValue, which is why
    // SelectSystem sets m_system and calls Touched itself.
    for (size_t i = 0; i < optFatSelect.size(); ++i)
        optFatSelect[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            m_system = static_cast<int>(i);
            Touched();
        });
    chkAllowExt->Click = [this] { Touched(); };
    chkSW->Click = [this] {
        cboHwChannel->Enable(!chkSW->Value());
        lblHwChannel->Enable(!chkSW->Value());
        Touched();
    };
    cboHwChannel->Click = [this] { Touched(); };
}

void FAT16PropertyPage::Touched() {
    if (Reading())
        ChangedByReading();
    else
        Edited();
}

// A value of no option chooses none; choosing one runs its click as the user's would.
void FAT16PropertyPage::SelectSystem(int index) {
    if (index < 0 || index >= static_cast<int>(optFatSelect.size())) {
        m_none->SetValue(true);
        m_system = -1;
        return;
    }
    // Both the button and m_system must already agree for the choice to count as unchanged;
    // reading the same value twice then reports a change the first time at most.
    const bool was = optFatSelect[static_cast<size_t>(index)]->GetValue() && m_system == index;
    optFatSelect[static_cast<size_t>(index)]->SetValue(true);
    m_system = index;
    if (!was) Touched();
}

void FAT16PropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    SelectSystem(vb::GetIntegerProperty(c, L"sValue1"));
    chkAllowExt->SetValue(vb::GetIntegerProperty(c, L"sValue2") != 0);
    const bool software = vb::GetIntegerProperty(c, L"prop_bSW") != 0;
    chkSW->SetValue(software);
    cboHwChannel->Enable(!software);
    lblHwChannel->Enable(!software);
    const std::int16_t channel = vb::GetIntegerProperty(c, L"prop_iHW_Channel");
    // List index 0 stands for channel 1, so channel 3 selects index 2; a stored value outside 1 to
    // 4 shows as channel 1.
    cboHwChannel->SetListIndex(channel >= 1 && channel <= 4 ? channel - 1 : 0);
}

void FAT16PropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    // With no system chosen, m_system is -1 and 0 (FAT16) is saved, so applying the page replaces
    // an out-of-range stored value.
    vb::PutIntegerProperty(c, L"sValue1", static_cast<std::int16_t>(m_system < 0 ? 0 : m_system));
    vb::PutIntegerProperty(c, L"sValue2", chkAllowExt->Value() ? 1 : 0);
    vb::PutIntegerProperty(c, L"prop_bSW", chkSW->Value() ? 1 : 0);
    vb::PutIntegerProperty(
        c, L"prop_iHW_Channel",
        static_cast<std::int16_t>((cboHwChannel->ListIndex() < 0 ? 0 : cboHwChannel->ListIndex()) + 1));
}
