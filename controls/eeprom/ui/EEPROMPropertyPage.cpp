/*
 * Builds the property page and carries settings between its widgets and the control.
 * SelectionChanged reads the control's properties into the widgets, and ApplyChanges writes the
 * widgets back through the same property names. In between, the click handlers report edits to the
 * base page. The manual box also decides whether the lists can be used.
 */
#include "controls/eeprom/ui/EEPROMPropertyPage.h"

#include "controls/eeprom/EepromTexts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

EEPROMPropertyPage::EEPROMPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(5925, 3495)) {
    lblVersion =
        pagekit::Label(this, 120, 120, 2775, 255,
                       pagekit::VersionText(eeprom::kVersionMajor, eeprom::kVersionMinor, eeprom::kVersionRevision));
    chkView = new pagewidgets::CheckBox(this, wxID_ANY, At(120, 360), Size(375, 375));
    lblviewHex = pagekit::Label(this, 480, 480, 2700, 240, L"View Hexadecimal");
    chkManual = new pagewidgets::CheckBox(this, wxID_ANY, At(120, 840), Size(375, 375));
    lblmanualSelect = pagekit::Label(this, 480, 960, 2700, 240, L"Manually select EEPROM settings");
    lblkt_ee_size = pagekit::Label(this, 120, 1320, 2700, 240, L"EEPROM size:");
    cmboSize = new pagewidgets::ComboBox(this, wxID_ANY, At(120, 1560), Size(2655, 315 + 90), false);
    lblkt_ee = pagekit::Label(this, 120, 2040, 2700, 240, L"kt_ee:");
    chkShowSim = new pagewidgets::CheckBox(this, wxID_ANY, At(3120, 2040), Size(2175, 255));
    chkShowSim->SetLabel(L"Show Simulation");
    cmboKt_ee = new pagewidgets::ComboBox(this, wxID_ANY, At(120, 2280), Size(2655, 315 + 90), false);
    lblkt_ee_type = pagekit::Label(this, 120, 2760, 2700, 240, L"kt_ee_type:");
    cmboType = new pagewidgets::ComboBox(this, wxID_ANY, At(120, 3000), Size(2655, 315 + 90), false);
    QV_NAME_WINDOWS(lblVersion, chkView, lblviewHex, chkManual, lblmanualSelect, lblkt_ee_size, cmboSize, lblkt_ee,
                    chkShowSim, cmboKt_ee, lblkt_ee_type, cmboType);
    // The hidden lists are still filled and selected, because ApplyChanges takes kt_ee and
    // kt_ee_type from them.
    lblkt_ee->Hide();
    cmboKt_ee->Hide();
    lblkt_ee_type->Hide();
    cmboType->Hide();

    cmboSize->Clear();
    // The order is tied to SizeOfEntry, which works out the size from the position and never reads
    // the text; a new entry must keep to the doubling.
    for (const wchar_t* entry : {L"0", L"16", L"32", L"64", L"128", L"256", L"512", L"1024", L"2048", L"4096"})
        cmboSize->AddItem(entry);
    cmboKt_ee->Clear();
    for (const wchar_t* entry : {L"False", L"True"}) cmboKt_ee->AddItem(entry);
    cmboType->Clear();
    // The position in this list is itself the kt_ee_type value, 0 to 3, so reordering the entries
    // would change what is stored.
    for (const wchar_t* entry : {L"Type 1", L"Type 2", L"Type 62x", L"Type 67x"}) cmboType->AddItem(entry);

    chkManual->Click = [this] {
        EnableLists(chkManual->Value());
        BoxClicked();
    };
    chkView->Click = [this] { BoxClicked(); };
    chkShowSim->Click = [this] { BoxClicked(); };
    for (pagewidgets::ComboBox* list : {cmboSize, cmboKt_ee, cmboType}) list->Click = [this] { Edited(); };
    // The lists stay disabled until SelectionChanged has read manualSelect.
    EnableLists(false);
}

// Entry 1 gives 1 << 4 = 16 and entry 9 gives 1 << 12 = 4096. No selection (-1) counts as 0, which
// also keeps the shift from being used for it.
int EEPROMPropertyPage::SizeOfEntry(int entry) {
    return entry <= 0 ? 0 : 1 << (entry + 3);
}

// Boxes can change while the page is loading its values, so the base page's Reading state picks
// which notification is sent.
void EEPROMPropertyPage::BoxClicked() {
    if (Reading())
        ChangedByReading();
    else
        Edited();
}

void EEPROMPropertyPage::EnableLists(bool enabled) {
    for (pagewidgets::ComboBox* list : {cmboSize, cmboKt_ee, cmboType}) list->Enable(enabled);
}

void EEPROMPropertyPage::SelectionChanged() {
    IDispatch* control = Object();
    m_typeRead = vb::GetIntegerProperty(control, L"kt_ee_type");
    // A type outside the list selects nothing, and m_typeRead keeps the number for ApplyChanges: a
    // 7 read here is written back as 7 unless the user picks an entry.
    cmboType->SetListIndex(m_typeRead >= 0 && m_typeRead < cmboType->ListCount() ? m_typeRead : -1);
    const int size = vb::GetIntegerProperty(control, L"kt_ee_size");
    // The first entry is the fallback when no entry matches the size read.
    cmboSize->SetListIndex(0);
    for (int k = 0; k < cmboSize->ListCount(); ++k)
        if (SizeOfEntry(k) == size) cmboSize->SetListIndex(k);
    cmboKt_ee->SetListIndex(vb::GetIntegerProperty(control, L"kt_ee") == 0 ? 0 : 1);
    // Only the lowest bit counts, so both -1 and 1 tick the box, while for kt_ee above any value
    // but 0 means True.
    chkView->SetValue((vb::GetIntegerProperty(control, L"viewHex") & 1) != 0);
    chkManual->SetValue((vb::GetIntegerProperty(control, L"manualSelect") & 1) != 0);
    chkShowSim->SetValue(vb::GetBooleanProperty(control, L"ShowSim"));
    EnableLists(chkManual->Value());
}

void EEPROMPropertyPage::ApplyChanges() {
    IDispatch* control = Object();
    const int type = cmboType->ListIndex();
    vb::PutIntegerProperty(control, L"kt_ee_type", type >= 0 ? static_cast<std::int16_t>(type) : m_typeRead);
    vb::PutIntegerProperty(control, L"kt_ee_size", static_cast<std::int16_t>(SizeOfEntry(cmboSize->ListIndex())));
    // True is written as -1, the form the controls' language uses, whose lowest bit is set as the
    // reading expects.
    vb::PutIntegerProperty(control, L"kt_ee", cmboKt_ee->ListIndex() > 0 ? -1 : 0);
    vb::PutIntegerProperty(control, L"viewHex", chkView->Value() ? -1 : 0);
    vb::PutIntegerProperty(control, L"manualSelect", chkManual->Value() ? -1 : 0);
    vb::PutBooleanProperty(control, L"ShowSim", chkShowSim->Value());
}
