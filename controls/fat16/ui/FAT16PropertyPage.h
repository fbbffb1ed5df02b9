#pragma once
// Property, the FAT16 control's page: software SPI or a hardware channel, the file system, and
// a hidden box for extended file names. Its widgets carry their names as window names
// ("optFatSelect1").
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <array>
#include <cstdint>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class FAT16PropertyPage : public ControlPropertyPage {
public:
    explicit FAT16PropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *lblHwChannel;
    wxStaticBox *frmUART_HW, *frmFATSelect;
    pagewidgets::CheckBox *chkSW, *chkAllowExt;
    pagewidgets::ComboBox* cboHwChannel;
    std::array<wxRadioButton*, 3> optFatSelect{};

    // The index of the chosen file system, -1 for none.
    int FatSelection() const { return m_system; }

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    // A handler ran: the page is changed, also when its own reading ran it.
    void Touched();
    void SelectSystem(int index);

    // Chosen while no file system is: the toolkit's option group always holds one.
    wxRadioButton* m_none = nullptr;
    int m_system = -1;
};
