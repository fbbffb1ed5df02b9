#pragma once
// Property, the servo control's page: the number of channels, each channel's trim (and its pin
// and port numbers, kept in lists beyond the page's width), and whether the wheels stay shown
// while simulating. Its widgets carry their names as window names.
#include <wx/stattext.h>

#include <array>
#include <cstdint>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class ServoPropertyPage : public ControlPropertyPage {
public:
    explicit ServoPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *lblNumChannels, *Label1, *lblPort, *lblPin;
    pagewidgets::ComboBox* cboServoCount;
    pagewidgets::CheckBox* chkShowSim;
    std::array<wxStaticText*, 8> lblChanID;
    std::array<wxWindow*, 8> lineChannel;
    std::array<pagewidgets::ComboBox*, 8> cboTrim, cboPort, cboPin;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void ShowChannelData();
    void ReadChannelLists();
    void EnableChannelRows();

    std::array<std::int16_t, 8> m_words{};
};
