#pragma once
// PropertyPage1, the EEPROM control's page: the hexadecimal view, the manual size and whether
// the grid stays visible in a run, with the library's version; the lists of kt_ee and
// kt_ee_type are there but hidden. Its widgets carry their names as window names.
#include <wx/stattext.h>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class EEPROMPropertyPage : public ControlPropertyPage {
public:
    explicit EEPROMPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"EEPROM Properties"; }

    // Entry k of the size list: 0 for the first, else 2 to the power k + 3.
    static int SizeOfEntry(int entry);

    wxStaticText *lblVersion, *lblviewHex, *lblmanualSelect, *lblkt_ee_size, *lblkt_ee, *lblkt_ee_type;
    pagewidgets::CheckBox *chkView, *chkManual, *chkShowSim;
    pagewidgets::ComboBox *cmboSize, *cmboKt_ee, *cmboType;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    // A box's state changed: by the user an edit, by the page's reading one too.
    void BoxClicked();
    void EnableLists(bool enabled);
    // kt_ee_type as read when the list has no entry of it.
    std::int16_t m_typeRead = 1;
};
