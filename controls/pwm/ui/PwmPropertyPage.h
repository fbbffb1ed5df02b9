#pragma once
// Properties, the PWM control's page: the channel, the period register (a box and a scroll bar
// that runs opposite to it), the prescaler divider of the target's list, the alternative pin,
// the label under the graph and whether the graph shows while simulating; it shows the clock
// and the resulting period and frequency. Its widgets carry their names as window names.
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cstdint>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class PwmPropertyPage : public ControlPropertyPage {
public:
    explicit PwmPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }
    // The period and frequency labels from the copies.
    void Calc_Period_Freq();

    wxStaticText *lblVersion, *Label4, *lblPWMCount, *Label6, *Label5, *lblPeriodRegister, *lblPrescalerDiv,
        *lblClockSource, *Label3, *lblClockSpeed, *Label1, *Lbl_period, *Label2, *Lbl_frequency;
    wxStaticBox *Frame1, *Frame2;
    pagewidgets::ComboBox *cboPwmChannel, *cboPrescalerDiv, *cboClockSource;
    pagewidgets::CheckBox *chkUseAltPin, *chkShowSim;
    pagewidgets::TextBox *edtLabel1, *txt_Pr2;
    pagewidgets::ScrollBar* VScroll1;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void Pr2Changed();
    void ScrollChanged();
    std::wstring EntryAtIndex() const;
    // The user's edits mark the page changed (not the page's own setting up).
    void Mark() {
        if (m_ready) Edited();
    }

    LONG m_clock = 0;
    std::int16_t m_count = 0, m_divider = 0, m_index = 0, m_channel = 1, m_pr2 = 0;
    std::wstring m_prescaler = L"1", m_list;
    bool m_hasAlt = false, m_useAlt = false, m_showSim = false, m_ready = false;
};
