#pragma once
// RGBppg, the RGB LED control's property page: shape, polarity and size, with a preview at
// the chosen size. Its widgets carry their names as window names.
#include <wx/stattext.h>

#include <string>

#include "controls/framework/lamps/ui/LampPage.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"

class RgbPropertyPage : public lamps::LampPage {
public:
    explicit RgbPropertyPage(wxWindow* parent);

    pagewidgets::ComboBox *ucComboShape, *ucComboPolarity;
    pagewidgets::ScrollBar *scrollSizeX, *scrollSizeY;
    wxStaticText *lblVersion, *lblShape, *lblPolarity, *lblSize, *lblSizeX, *Label1, *lblSizeY;
    pagekit::PictureBox* aicAlphaImage;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void UpdatePreview() override;
};
