#pragma once
// ppgADC, the analogue-input control's property page: type, style, sizes, converter
// settings, label and custom pictures, with a live preview. Its widgets carry their names
// as window names, so that the window tree can be read from outside the plug-in.
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include <array>
#include <string>

#include "controls/framework/Language.h"
#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class AdcPropertyPage : public ControlPropertyPage {
public:
    explicit AdcPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return m_caption; }

    // A file dropped on drop picture 3, 7, 11 or 15.
    void DropFile(int picture, const std::wstring& path);

    // The widgets, by their names.
    pagewidgets::TextBox *txtAcqTime, *txtVRefVolts;
    pagewidgets::ComboBox *ucComboConvSpeed, *ucComboVrefOpt, *ucComboType, *ucComboStyle, *txtLabel;
    pagewidgets::CheckBox *chkShowVal, *chkFixRatio;
    pagewidgets::ScrollBar *hscPotSize, *vscPotSize, *hscSlideSize, *vscSlideSize;
    wxStaticText *lblVersion, *lblAcqTime, *lblAcqTimeUnits, *lblConvSpeed, *lblVRefOpt, *lblVRefVolts, *lblVRefUnits,
        *lblType, *lblStyle, *lblLabel, *lblShowVal, *lblSizeX, *lblSizeXval, *lblSizeY, *lblSizeYval, *lblSlideSizeX,
        *lblSlideSizeXval, *lblSlideSizeY, *lblSlideSizeYval, *lblFixRatio, *lblControlR, *lblScaleR, *lblControlS,
        *lblScaleS;
    wxWindow* preview;
    // Drop pictures 3, 7, 11, 15 (index 0 to 3).
    std::array<wxWindow*, 4> dropPictures{};

    // The preview's pictures as laid out: foreground and background rectangles (pixels in
    // the preview) and their numbers.
    struct PreviewLayout {
        int foreground = 0, background = 4;
        wxRect foregroundRect, backgroundRect;
    };
    PreviewLayout Preview() const;
    const std::wstring& CustomPath(int slot) const { return m_paths[static_cast<size_t>(slot)]; }

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    void UpdatePreview();
    void PaintPreview(wxPaintEvent& event);
    void PaintDrop(wxWindow* window, int slot);
    void ComputeRatios();
    void NumericTyping(pagewidgets::TextBox* box, const wchar_t* reset);
    void NumericLeaving(pagewidgets::TextBox* box, int fallback);
    wxImage PictureImage(int n) const;
    bool LoadCustom(int slot, const std::wstring& path, bool intoDrop);
    std::wstring LabelText(int offset, const wchar_t* fallback) const;

    Language m_language;
    std::wstring m_caption;
    std::array<std::wstring, 4> m_paths;  // 0 knob foreground, 1 knob scale, 2 thumb, 3 slider scale
    std::array<wxImage, 4> m_custom, m_drops;
    std::wstring m_label, m_acqTimeRead;
    float m_widthRatio = 1, m_heightRatio = 1;
};
