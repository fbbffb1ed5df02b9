#pragma once
// ppgLCDDisplay, the character LCD's property page: display size, text size and the two
// colours as lists, written back to the control's properties. Its widgets carry their names
// as window names.
#include <wx/stattext.h>

#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"

class LcdPropertyPage : public ControlPropertyPage {
public:
    explicit LcdPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return m_caption; }

    // The size list's positions (its order is not the codes'): a code outside 0..10 shows
    // as 16x2, nothing chosen is written as 16x2.
    static int LcdSizeToListIndex(int code);
    static int ListIndexToLcdSize(int index);

    pagewidgets::ComboBox *ucComboLcdSize, *ucComboTextSize, *ucComboTextCol, *ucComboBackCol;
    pagewidgets::CheckBox* chkDrawBorder;
    wxStaticText *lblVersion, *lblLcdSize, *lblTextSize, *lblTextColour, *lblBackColour;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    pagekit::PageLanguage m_language;
    std::wstring m_caption;
    // The text size read from the control, written back while the list shows none of its sizes.
    LONG m_textSize = 20;
};
