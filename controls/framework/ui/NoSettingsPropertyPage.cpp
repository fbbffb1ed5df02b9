/*
 * Carries two numbers from the control through the page and back unchanged; since no widget shows
 * them, a click on the text is what marks the page changed and lets an apply go through.
 */
#include "controls/framework/ui/NoSettingsPropertyPage.h"

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"

NoSettingsPropertyPage::NoSettingsPropertyPage(wxWindow* parent, int major, int minor, int revision)
    : ControlPropertyPage(parent, pagekit::Size(5940, 3675)) {
    lblVersion = pagekit::Label(this, 120, 120, 1935, 255, pagekit::VersionText(major, minor, revision));
    Label1 = pagekit::Label(this, 1920, 1320, 1815, 495, L"There are no properties for this component");
    QV_NAME_WINDOWS(lblVersion, Label1);
    // A label may have no window of its own: a click on it then reaches the page.
    Label1->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        SetChanged();
        event.Skip();
    });
    // Here the position is relative to the page, as is the label's rectangle, so the two compare
    // directly. Skipping the event leaves the normal click handling in place.
    wxEvtHandler::Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        if (Label1->GetRect().Contains(event.GetPosition())) SetChanged();
        event.Skip();
    });
}

void NoSettingsPropertyPage::SelectionChanged() {
    m_values[0] = vb::GetIntegerProperty(Object(), L"sValue1");
    m_values[1] = vb::GetIntegerProperty(Object(), L"sValue2");
}

void NoSettingsPropertyPage::ApplyChanges() {
    vb::PutIntegerProperty(Object(), L"sValue1", m_values[0]);
    vb::PutIntegerProperty(Object(), L"sValue2", m_values[1]);
}
