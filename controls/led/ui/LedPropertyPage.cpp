/*
 * Edits an LED's look and shows the result in a preview as the choices change. The constructor
 * creates the widgets and hands the shape, colour and size widgets to the shared lamp page, so
 * SelectionChanged and ApplyChanges here deal with the sizes, picture paths and polarity. Dropped
 * files wait in m_paths until ApplyChanges writes them to the control. UpdatePreview decides from
 * the current choices which widgets and which preview picture are visible.
 */
#include "controls/led/ui/LedPropertyPage.h"

#include <algorithm>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/lamps/LampPictures.h"
#include "controls/framework/lamps/ui/LampSizes.h"
#include "controls/led/LedTexts.h"
#include "platform/sys/Sys.h"

using pagekit::At;
using pagekit::Size;

namespace {

constexpr UINT kInformation = 0x40;  // the information icon

}  // namespace

LedPropertyPage::LedPropertyPage(wxWindow* parent)
    : LampPage(parent, Size(5295, 4380), pagekit::LibraryPath(L"LED"), led::StringTable) {
    lblVersion =
        Label(120, 120, 1005, 225, pagekit::VersionText(led::kVersionMajor, led::kVersionMinor, led::kVersionRevision));
    ucComboShape = LabelledList(lblShape, L"LED Shape:", {113, L"Shape"}, 120, 465, 2415, 2640, 360, 2535);
    ucComboColour = LabelledList(lblColour, L"LED Colour:", {27, L"Color"}, 120, 960, 2415, 2640, 840, 2535);
    ucComboPolarity = LabelledList(lblPolarity, L"LED Polarity:", {79, L"Polarity"}, 120, 1440, 2415, 2640, 1320, 2535);
    lblSize = Label(120, 2070, 2175, 255, L"LED Size:", wxALIGN_RIGHT, {116, L"Size"});
    lblSizeX = Label(2520, 2040, 735, 255, L"", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    Label1 = Label(3315, 2085, 90, 225, L"x");
    lblSizeY = Label(3480, 2040, 615, 255, L"", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    scrollSizeX = new pagewidgets::ScrollBar(this, wxID_ANY, At(2400, 3360), Size(1710, 255), wxSB_HORIZONTAL, 10, 40);
    scrollSizeY = new pagewidgets::ScrollBar(this, wxID_ANY, At(4275, 2160), Size(255, 1395), wxSB_VERTICAL, 10, 40);
    // The nine previews share one place on the page, and UpdatePreview shows one of them at a
    // time.
    for (int i = 0; i < 9; ++i) {
        const int left = i < 4 ? 3075 : 3120;
        aicAlphaImage[static_cast<size_t>(i)] = new pagekit::PictureBox(this, At(left, 2640), Size(600, 600));
        aicAlphaImage[static_cast<size_t>(i)]->SetName("aicAlphaImage" + std::to_string(i));
    }
    for (int c = 0; c < 4; ++c) {
        // Each colour fills two boxes four apart, so colour 2 has its round picture in box 2 and
        // its square one in box 6.
        aicAlphaImage[static_cast<size_t>(c)]->LoadFile(lamps::PicturePath(LibraryPath(), lamps::RoundLampFile(c)));
        aicAlphaImage[static_cast<size_t>(c + 4)]->LoadFile(
            lamps::PicturePath(LibraryPath(), lamps::SquareLampFile(c)));
    }
    lblCstmImg = Label(120, 2640, 2415, 255, L"Custom Images", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE,
                       {149, L"Custom Images"});
    aicAlphaImage1[0] = new pagekit::PictureBox(this, At(600, 3000), Size(705, 750), wxBORDER_SIMPLE);
    aicAlphaImage1[1] = new pagekit::PictureBox(this, At(1320, 3000), Size(705, 735), wxBORDER_SIMPLE);
    for (int box = 0; box < 2; ++box) {
        aicAlphaImage1[static_cast<size_t>(box)]->SetName("aicAlphaImage1_" + std::to_string(box));
        aicAlphaImage1[static_cast<size_t>(box)]->AcceptFiles();
        // The box number is captured by value because the loop variable is gone by the time a file
        // is dropped.
        aicAlphaImage1[static_cast<size_t>(box)]->Dropped = [this, box](const std::vector<std::wstring>& files) {
            DropFiles(box, files);
        };
    }
    lblCstmOff = Label(360, 3840, 975, 255, L"OFF", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, {153, L"OFF"});
    lblCstmOn = Label(1320, 3840, 975, 255, L"ON", wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, {151, L"ON"});
    chkKeepSize = new pagewidgets::CheckBox(this, wxID_ANY, At(2400, 3840), Size(255, 255));
    lblKeepImgSize = Label(2760, 3840, 2415, 255, L"Keep image size", 0, {150, L"Keep image size"});
    QV_NAME_WINDOWS(ucComboShape, ucComboColour, ucComboPolarity, scrollSizeX, scrollSizeY, chkKeepSize, lblVersion,
                    lblSizeX, lblSizeY, lblCstmImg, lblKeepImgSize);

    // Initialised: captions, fonts and lists.
    m_caption = m_language.Caption(56, L"LED");
    SetUpLists(ucComboShape, 5, ucComboColour);
    // Text 4, Active Low, is added before 3, Active High, so the row equals the stored polarity: 0
    // low, 1 high. Reading and writing the property both rely on this order.
    for (int offset : {4, 3}) ucComboPolarity->AddItem(m_language.Item(offset));

    ucComboPolarity->Click = [this] { Edited(); };
    SetUpSizes(ucComboShape, scrollSizeX, scrollSizeY, lblSizeX, lblSizeY);
    // The choice also decides whether the size widgets are shown, so the preview is refreshed
    // along with marking the page changed.
    chkKeepSize->Click = [this] {
        UpdatePreview();
        SetChanged();
    };
    Bind(chkKeepSize, L"CstmKeepSize");
    // Comes after the widgets are created, since it uses widgets from all over the page.
    UpdatePreview();
}

void LedPropertyPage::DropFiles(int box, const std::vector<std::wstring>& files) {
    // Drops count only while the custom shape, row 4, is chosen. Of several files only the first
    // is used.
    if (ucComboShape->ListIndex() != 4 || files.empty() || box < 0 || box > 1) return;
    if (!aicAlphaImage1[static_cast<size_t>(box)]->LoadFile(files[0])) {
        ControlMessageBox(L"Could not load that file", kInformation);
        return;
    }
    // Stored only after the file has loaded, so a file that fails leaves the former path to be
    // applied.
    m_paths[static_cast<size_t>(box)] = files[0];
    // The large preview stands for the lit LED, so a new OFF picture does not touch it.
    if (box == 1) aicAlphaImage[8]->LoadFile(files[0]);
    UpdatePreview();
    SetChanged();
}

void LedPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    Sizes().Read(c);
    for (int box = 0; box < 2; ++box) {
        const std::wstring path = vb::GetStringProperty(c, box == 0 ? L"CstmImgPathOff" : L"CstmImgPathOn");
        // The path is kept even if its picture fails to load below, so applying other edits writes
        // it back instead of erasing it.
        m_paths[static_cast<size_t>(box)] = path;
        // Cleared first, so that an empty path or a failed load does not leave the previously
        // selected control's picture in the box.
        aicAlphaImage1[static_cast<size_t>(box)]->ClearPicture();
        if (!path.empty() && !aicAlphaImage1[static_cast<size_t>(box)]->LoadFile(path))
            ControlMessageBox(L"Could not load custom file", kInformation);
    }
    // Any polarity but 0 shows as Active High, and applying the page then stores it as 1.
    ucComboPolarity->SetListIndex(vb::GetLongProperty(c, L"LEDPolarity") == 0 ? 0 : 1);
    UpdatePreview();
    SetChanged();
}

void LedPropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    vb::PutProperty(c, L"LEDSizeX", plat::ComVariant::Double(Sizes().Number(true)));
    vb::PutProperty(c, L"LEDSizeY", plat::ComVariant::Double(Sizes().Number(false)));
    vb::PutStringProperty(c, L"CstmImgPathOff", m_paths[0]);
    vb::PutStringProperty(c, L"CstmImgPathOn", m_paths[1]);
    vb::PutLongProperty(c, L"LEDPolarity", ucComboPolarity->ListIndex());
    SetChanged(false);
}

// Matches the page to shape, colour and keep-size. It changes widgets only and neither reads nor
// writes the control.
void LedPropertyPage::UpdatePreview() {
    // A colour list with nothing chosen gives -1, which the clamp turns into 0 so that the picture
    // index stays valid.
    const int colour = std::clamp(ucComboColour->ListIndex(), 0, 3), shape = ucComboShape->ListIndex();
    const bool custom = shape == 4;
    const bool keep = chkKeepSize->Value();
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblCstmImg, lblCstmOff, lblCstmOn, aicAlphaImage1[0],
                                                        aicAlphaImage1[1], chkKeepSize, lblKeepImgSize})
        w->Show(custom);
    // Custom pictures bring their own colours, so the list has no effect for them.
    ucComboColour->Enable(!custom);
    // The size widgets disappear only when custom pictures keep their own size, because the scroll
    // values are then not used.
    const bool sizes = !custom || !keep;
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblSize, Label1, lblSizeX, lblSizeY, scrollSizeX, scrollSizeY})
        w->Show(sizes);
    // Shapes 2 and 3 take the square pictures, as in the control's own painting: shape 3 with
    // colour 1 shows box 5.
    const int index = custom ? 8 : (shape == 2 || shape == 3 ? colour + 4 : colour);
    if (custom && keep) {
        // A fixed 20 by 20 pixels, at 15 layout units to the pixel; the other branch takes the
        // scroll values directly as pixels.
        aicAlphaImage[8]->SetSize(Size(20 * 15, 20 * 15));
    } else {
        aicAlphaImage[static_cast<size_t>(index)]->SetSize(wxSize(scrollSizeX->Value(), scrollSizeY->Value()));
    }
    for (int i = 0; i < 9; ++i) aicAlphaImage[static_cast<size_t>(i)]->Show(i == index);
}
