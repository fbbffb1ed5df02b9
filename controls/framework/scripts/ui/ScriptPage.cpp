/*
 * Shows one script of the control in a box of lines and writes the box back when changes are
 * applied, both through Property(). ScriptLines and ScriptText convert the line ends on the way in
 * and out, so "AT\r\nOK" is shown as "AT\nOK" and stored again as it was.
 */
#include "controls/framework/scripts/ui/ScriptPage.h"

#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

namespace {

// The box's lines end in a line feed, the script's in carriage return and line feed.
std::wstring ScriptLines(const std::wstring& script) {
    std::wstring out;
    for (size_t i = 0; i < script.size(); ++i) {
        // Only a carriage return directly before a line feed is dropped; a lone one, or one that
        // ends the script, stays.
        if (script[i] == L'\r' && i + 1 < script.size() && script[i + 1] == L'\n') continue;
        out += script[i];
    }
    return out;
}

std::wstring ScriptText(const std::wstring& lines) {
    std::wstring out;
    for (const wchar_t c : lines) {
        // The carriage return goes in ahead of its line feed, so a script stored with bare line
        // feeds comes back with both.
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

}  // namespace

ScriptPage::ScriptPage(wxWindow* parent, int number, const std::wstring& heading)
    : ControlPropertyPage(parent, Size(5925, 3495)), m_number(number) {
    lblScript = pagekit::Label(this, 90, 120, 2700, 240, heading);
    txtScript = new pagewidgets::TextBox(this, wxID_ANY, At(100, 400), Size(5700, 2600),
                                         wxTE_MULTILINE | wxHSCROLL | wxVSCROLL);
    Label1 = pagekit::Label(this, 120, 3120, 5295, 255, L"Note: Use Ctrl+Enter to go to the next line.");
    const std::string n = std::to_string(number);
    const std::string label = "lblBLU_SCRIPT_" + n, box = "txtBLU_SCRIPT_" + n;
    pagekit::NameWindows({{lblScript, label.c_str()}, {txtScript, box.c_str()}, {Label1, "Label1"}});
}

void ScriptPage::SelectionChanged() {
    txtScript->SetText(ScriptLines(vb::GetStringProperty(Object(), Property())));
}

void ScriptPage::ApplyChanges() {
    vb::PutStringProperty(Object(), Property(), ScriptText(txtScript->Text()));
}
