#pragma once
// RGBppg, the RGB LED control's property page: shape, polarity and size, with a preview at
// the chosen size. Its widgets carry their names as window names.
#include <wx/stattext.h>

#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"

class RgbPropertyPage : public ControlPropertyPage {
public:
    explicit RgbPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return m_caption; }

    pagewidgets::ComboBox *ucComboShape, *ucComboPolarity;
    pagewidgets::ScrollBar *scrollSizeX, *scrollSizeY;
    wxStaticText *lblVersion, *lblShape, *lblPolarity, *lblSize, *lblSizeX, *Label1, *lblSizeY;
    pagekit::PictureBox* aicAlphaImage;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void UpdatePreview();
    void SizeChanged(bool width);
    void Edited() {
        if (!m_reading) SetChanged();
    }

    pagekit::PageLanguage m_language;
    std::wstring m_caption;
    bool m_reading = false;
};
