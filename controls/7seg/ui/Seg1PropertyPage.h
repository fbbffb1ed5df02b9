#pragma once
// ppg7seg1, the single seven-segment display's property page: colour and size with a preview,
// and the polarity, common cathode or common anode.
#include <wx/radiobut.h>
#include <wx/statbox.h>

#include "controls/framework/segments/ui/SegmentPage.h"

class Seg1PropertyPage : public segments::SegmentPage {
public:
    explicit Seg1PropertyPage(wxWindow* parent);

    wxStaticText *lblPolarity, *lblCathode, *lblAnode;
    wxStaticBox* Line1;
    // 0 common cathode, 1 common anode.
    std::array<wxRadioButton*, 2> optPolarity{};

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    // 0 common cathode, anything else common anode.
    LONG m_polarity = 0;
};
