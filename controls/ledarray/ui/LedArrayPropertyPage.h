#pragma once
// ppgLEDarray, the LED array control's property page: shape, colour and size of the LEDs
// with a live preview, their number, direction and orientation, whether connections and
// labels are drawn, and the eight labels. Its widgets carry their names as window names.
#include <wx/stattext.h>

#include <array>
#include <string>

#include "controls/framework/lamps/ui/LampPage.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"

class LedArrayPropertyPage : public lamps::LampPage {
public:
    explicit LedArrayPropertyPage(wxWindow* parent);
    // The working copy of label i.
    const std::wstring& LabelText(int i) const { return m_labels[static_cast<size_t>(i)]; }

    pagewidgets::ComboBox *ucComboShape, *ucComboColour, *ucComboNumber, *ucComboDirection, *ucComboOrient;
    pagewidgets::TextBox *txtSizeX, *txtSizeY;
    pagewidgets::ScrollBar *scrollSizeX, *scrollSizeY;
    pagewidgets::CheckBox *chkShowLabels, *chkShowConnect;
    std::array<pagewidgets::ComboBox*, 8> txtLabels{};
    wxStaticText *lblVersion, *lblShape, *lblColour, *lblSize, *Label1, *lblNumLEDs, *lblDirection, *lblOrient;
    std::array<wxStaticText*, 8> lblLabel{};
    // Preview pictures: 0..3 round, 4..7 square, colour i mod 4.
    std::array<pagekit::PictureBox*, 8> aicAlphaImage{};

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void UpdatePreview() override;

    std::array<std::wstring, 8> m_labels;
};
