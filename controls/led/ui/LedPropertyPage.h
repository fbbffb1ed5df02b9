#pragma once
// ppgLED, the LED control's property page: shape, colour, polarity and size with a live
// preview, and for the custom shape the OFF and ON pictures, chosen by dropping files on
// two boxes. Its widgets carry their names as window names.
#include <wx/stattext.h>

#include <array>
#include <string>
#include <vector>

#include "controls/framework/lamps/ui/LampPage.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"

class LedPropertyPage : public lamps::LampPage {
public:
    explicit LedPropertyPage(wxWindow* parent);

    // Files dropped on drop box 0 (OFF) or 1 (ON).
    void DropFiles(int box, const std::vector<std::wstring>& files);
    const std::wstring& OffPath() const { return m_paths[0]; }
    const std::wstring& OnPath() const { return m_paths[1]; }

    pagewidgets::ComboBox *ucComboShape, *ucComboColour, *ucComboPolarity;
    pagewidgets::ScrollBar *scrollSizeX, *scrollSizeY;
    pagewidgets::CheckBox* chkKeepSize;
    wxStaticText *lblVersion, *lblShape, *lblColour, *lblPolarity, *lblSize, *lblSizeX, *Label1, *lblSizeY, *lblCstmImg,
        *lblCstmOff, *lblCstmOn, *lblKeepImgSize;
    // Preview pictures 0..3 round, 4..7 square (colour i mod 4), 8 the custom ON picture.
    std::array<pagekit::PictureBox*, 9> aicAlphaImage{};
    // The OFF and ON drop boxes.
    std::array<pagekit::PictureBox*, 2> aicAlphaImage1{};

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void UpdatePreview() override;

    std::array<std::wstring, 2> m_paths;
};
