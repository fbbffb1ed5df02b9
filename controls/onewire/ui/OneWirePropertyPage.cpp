/*
 * Builds the one-wire control's page in its constructor: three widgets placed at fixed positions,
 * of which the check box is tied to the control's UseCRC property and the version label is filled
 * from the library's version constants.
 */
#include "controls/onewire/ui/OneWirePropertyPage.h"

#include "controls/framework/ui/PageKit.h"
#include "controls/onewire/One_WireTexts.h"

using pagekit::At;
using pagekit::Size;

OneWirePropertyPage::OneWirePropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(5205, 2625)) {
    const std::wstring version = L"v" + std::to_wstring(onewire::kVersionMajor) + L"." +
                                 std::to_wstring(onewire::kVersionMinor) + L"." +
                                 std::to_wstring(onewire::kVersionRevision);
    lblVersion = new wxStaticText(this, wxID_ANY, version, At(120, 120), Size(1935, 255));
    lblErrorDetect = new wxStaticText(this, wxID_ANY, L"Error detection", At(1200, 840), Size(3135, 255));
    chkUseCRC = new pagewidgets::CheckBox(this, wxID_ANY, At(1920, 1320), Size(1575, 255));
    chkUseCRC->SetLabel(L"Use CRC");
    pagekit::NameWindows({{lblVersion, "lblVersion"}, {lblErrorDetect, "lblErrorDetect"}, {chkUseCRC, "chkUseCRC"}});
    chkUseCRC->Click = [this] { Edited(); };
    // This text has to match the name under which One_Wire lists m_useCRC in its property table.
    Bind(chkUseCRC, L"UseCRC");
}
