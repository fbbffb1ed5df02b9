/*
 * Builds the array's property page and carries values between its widgets and the selected
 * control. SelectionChanged loads the sizes, the LED number and the labels from the control, and
 * ApplyChanges writes them back, while direction, orientation and the two check boxes are tied to
 * their properties by Bind. Label edits go into m_labels first, so the control sees them when the
 * changes are applied. UpdatePreview shows one of eight stacked pictures for the chosen shape and
 * colour.
 */
#include "controls/ledarray/ui/LedArrayPropertyPage.h"

#include <algorithm>

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/lamps/LampPictures.h"
#include "controls/framework/lamps/ui/LampSizes.h"
#include "controls/ledarray/LedArrayTexts.h"
#include "platform/sys/Sys.h"

using pagekit::At;
using pagekit::Size;

// Creates the widgets first, then fills the lists and connects the handlers, because those steps
// use the widget pointers. The preview comes last, once lists and scroll bars exist.
LedArrayPropertyPage::LedArrayPropertyPage(wxWindow* parent)
    : LampPage(parent, Size(11055, 3915), pagekit::LibraryPath(L"LEDarray"), ledarray::StringTable) {
    lblVersion =
        Label(120, 120, 615, 225,
              pagekit::VersionText(ledarray::kVersionMajor, ledarray::kVersionMinor, ledarray::kVersionRevision));
    ucComboShape = LabelledList(lblShape, L"LED Shape:", {113, L"Shape"}, 120, 585, 2415, 2640, 480, 3015);
    ucComboColour = LabelledList(lblColour, L"LED Color:", {27, L"Color"}, 0, 960, 2535, 2640, 960, 3015);
    lblSize = Label(120, 1680, 2895, 255, L"LED Size:", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, {116, L"Size"});
    txtSizeX = new pagewidgets::TextBox(this, wxID_ANY, At(120, 2040), Size(1185, 225 + 120));
    Label1 = Label(1425, 2040, 105, 225, L"x");
    txtSizeY = new pagewidgets::TextBox(this, wxID_ANY, At(1680, 2040), Size(1425, 225 + 120));
    // The size boxes only display: sizes are chosen with the scroll bars, whose range of 10 to 40
    // therefore holds for the text as well.
    txtSizeX->SetEditable(false);
    txtSizeY->SetEditable(false);
    txtSizeX->SetText(L"24");
    txtSizeY->SetText(L"24");
    scrollSizeX = new pagewidgets::ScrollBar(this, wxID_ANY, At(495, 3450), Size(1710, 255), wxSB_HORIZONTAL, 10, 40);
    scrollSizeY = new pagewidgets::ScrollBar(this, wxID_ANY, At(2355, 2310), Size(255, 1395), wxSB_VERTICAL, 10, 40);
    // All eight pictures share one position, and UpdatePreview shows a single one. Picture 6 is
    // the square one of colour 6 % 4 = 2.
    for (int i = 0; i < 8; ++i) {
        auto* box = new pagekit::PictureBox(this, At(1155, 2760), Size(600, 600));
        box->SetName("aicAlphaImage" + std::to_string(i));
        const int colour = i % 4;
        box->LoadFile(
            lamps::PicturePath(LibraryPath(), i < 4 ? lamps::RoundLampFile(colour) : lamps::SquareLampFile(colour)));
        aicAlphaImage[static_cast<size_t>(i)] = box;
    }
    ucComboNumber =
        LabelledList(lblNumLEDs, L"Number of LEDs:", {73, L"Number of LEDs"}, 3240, 1560, 2775, 6120, 1560, 1215);
    ucComboDirection =
        LabelledList(lblDirection, L"Direction:", {40, L"Direction"}, 3240, 2040, 1935, 5280, 2040, 2055);
    ucComboOrient = LabelledList(lblOrient, L"Orientation:", {77, L"Orientation"}, 3240, 2520, 1935, 5280, 2520, 2055);
    for (int i = 0; i < 8; ++i) {
        lblLabel[static_cast<size_t>(i)] = Label(7800, 120 + 360 * i, 255, 255, std::to_wstring(i));
        auto* box = List(8160, 120 + 360 * i, 2775, true);
        box->SetName("txtLabels" + std::to_string(i));
        txtLabels[static_cast<size_t>(i)] = box;
    }
    chkShowLabels = new pagewidgets::CheckBox(this, wxID_ANY, At(8160, 3120), Size(2775, 255));
    chkShowLabels->SetLabel("Labels");
    chkShowConnect = new pagewidgets::CheckBox(this, wxID_ANY, At(8160, 3480), Size(2775, 255));
    chkShowConnect->SetLabel("Connections");
    QV_NAME_WINDOWS(ucComboShape, ucComboColour, ucComboNumber, ucComboDirection, ucComboOrient, txtSizeX, txtSizeY,
                    scrollSizeX, scrollSizeY, chkShowLabels, chkShowConnect, lblVersion);

    m_caption = m_language.Caption(62, L"LEDarray");
    for (pagewidgets::ComboBox* box : txtLabels) m_language.ApplyFont(box);
    SetUpLists(ucComboShape, 4, ucComboColour);
    // The order of the entries matters: their positions 0 and 1 stand for the values of LEDDir and
    // LEDOrient, with the default direction and the horizontal row first.
    for (int offset : {38, 99}) ucComboDirection->AddItem(m_language.Item(offset));
    for (int offset : {47, 138}) ucComboOrient->AddItem(m_language.Item(offset));
    // The entry shows the count while its position is the number of the last LED: "8" stands at
    // position 7, the value LEDNumber takes.
    for (int n = 1; n <= 8; ++n) ucComboNumber->AddItem(std::to_wstring(n));

    for (pagewidgets::ComboBox* box : {ucComboNumber, ucComboDirection, ucComboOrient})
        box->Click = [this] { Edited(); };
    // Both callbacks get true for the width and false for the height, and pick the text box
    // accordingly.
    SetUpSizes(
        ucComboShape, scrollSizeX, scrollSizeY, [this](bool x) { return (x ? txtSizeX : txtSizeY)->Text(); },
        [this](bool x, const std::wstring& text) { (x ? txtSizeX : txtSizeY)->SetText(text); });
    chkShowConnect->Click = [this] { SetChanged(); };
    chkShowLabels->Click = [this] { SetChanged(); };
    Bind(ucComboDirection, L"LEDDir");
    Bind(ucComboOrient, L"LEDOrient");
    Bind(chkShowConnect, L"ShowConnect");
    Bind(chkShowLabels, L"ShowLabels");
    for (int i = 0; i < 8; ++i) {
        pagewidgets::ComboBox* box = txtLabels[static_cast<size_t>(i)];
        // The handler captures box and i by value, as it outlives the loop.
        box->Bind(wxEVT_TEXT, [this, box, i](wxCommandEvent& e) {
            std::wstring text = m_language.Get().GetComboText(box);
            // Drops one closing null character, which would otherwise become part of the label.
            if (!text.empty() && text.back() == L'\0') text.pop_back();
            m_labels[static_cast<size_t>(i)] = text;
            Edited();
            // Lets wxWidgets go on with its own handling of the event.
            e.Skip();
        });
    }
    UpdatePreview();
}

void LedArrayPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    Sizes().Read(c);
    // LEDNumber counts from 0 like the list, so it serves as the position unchanged; the clamp
    // keeps it on one of the eight entries.
    ucComboNumber->SetListIndex(std::clamp<int>(vb::GetLongProperty(c, L"LEDNumber"), 0, 7));
    for (int i = 0; i < 8; ++i) {
        m_labels[static_cast<size_t>(i)] = vb::GetStringProperty(c, L"Label" + std::to_wstring(i));
        pagewidgets::ComboBox* box = txtLabels[static_cast<size_t>(i)];
        // The list is rebuilt with the label as its one entry, which is then selected so that the
        // box shows it.
        box->Clear();
        box->AddItem(m_labels[static_cast<size_t>(i)]);
        box->SetListIndex(0);
    }
    UpdatePreview();
    SetChanged();
}

// Writes the values that the constructor did not tie to a property with Bind. All eight labels are
// written whatever the number of LEDs, so a label beyond the last LED is still there when the
// array grows again. The control ignores a number outside 0 to 7.
void LedArrayPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    vb::PutStringProperty(c, L"LEDSizeX", txtSizeX->Text());
    vb::PutStringProperty(c, L"LEDSizeY", txtSizeY->Text());
    vb::PutLongProperty(c, L"LEDNumber", ucComboNumber->ListIndex());
    for (int i = 0; i < 8; ++i)
        vb::PutStringProperty(c, L"Label" + std::to_wstring(i), m_labels[static_cast<size_t>(i)]);
}

void LedArrayPropertyPage::UpdatePreview() {
    // The clamp turns a list without a selection, position -1, into colour 0, so the index below
    // stays within the array.
    const int colour = std::clamp(ucComboColour->ListIndex(), 0, 3), shape = ucComboShape->ListIndex();
    // Shapes 2 and 3 use the square pictures, the others the round ones: shape 2 with colour 3
    // gives picture 7.
    const int index = shape == 2 || shape == 3 ? colour + 4 : colour;
    aicAlphaImage[static_cast<size_t>(index)]->SetSize(wxSize(scrollSizeX->Value(), scrollSizeY->Value()));
    for (int i = 0; i < 8; ++i) aicAlphaImage[static_cast<size_t>(i)]->Show(i == index);
}
