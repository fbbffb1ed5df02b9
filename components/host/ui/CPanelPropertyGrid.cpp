/*
 * Shows CPanelProperty entries as rows of a wxPropertyGridManager and carries the user's edits
 * back to them. Each row made here holds its entry as client data; MakeProperty chooses the wx row
 * type by the entry's kind, ShowValue copies entry to row, and OnChanged copies row to entry.
 * After an edit all rows are read again from their entries, since one change can alter others, and
 * m_inChange keeps such a pass from starting another. The entries are not deleted here, so they
 * have to live until RemoveAll or the end of the control.
 */
#include "components/host/ui/CPanelPropertyGrid.h"

#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>

#include <algorithm>
#include <cstdlib>

#include "components/host/CPanelItem.h"

namespace {

// Gives null for rows without an entry, such as the root or the sub-rows that wx adds under a
// font. Callers use that to pass over them.
CPanelProperty* EntryOf(const wxPGProperty* property) {
    return property ? static_cast<CPanelProperty*>(property->GetClientData()) : nullptr;
}

// A COLORREF has red in its lowest byte: 0x00FF8000 is red 0, green 128, blue 255.
wxColour ToWx(COLORREF c) {
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
COLORREF FromWx(const wxColour& c) {
    return static_cast<COLORREF>(c.Red() | (c.Green() << 8) | (c.Blue() << 16));
}

// Font heights are character heights in pixels (negative) at 96 pixels per inch.
wxFont ToWx(const LOGFONT& lf) {
    const int pixels = std::abs(lf.lfHeight);
    // Rounds to the nearest point: a height of -16 gives (16 * 72 + 48) / 96 = 12. A height of
    // zero has no size to convert and gives 10 points.
    const int points = pixels > 0 ? std::max(1, (pixels * 72 + 48) / 96) : 10;
    wxFontInfo info(points);
    info.FaceName(wxString(lf.lfFaceName)).Italic(lf.lfItalic != 0).Underlined(lf.lfUnderline != 0);
    info.Strikethrough(lf.lfStrikeOut != 0);
    // A weight of zero leaves the choice open, so wx's normal weight stays.
    if (lf.lfWeight > 0) info.Weight(static_cast<int>(lf.lfWeight));
    return wxFont(info);
}
// Fills in just the fields a wxFont can answer for; the others in lf keep what the caller put
// there.
void FromWx(const wxFont& font, LOGFONT& lf) {
    // The reverse of the conversion above: 12 points give (12 * 96 + 36) / 72 = 16, stored as -16
    // because a negative height means the character height.
    lf.lfHeight = -((font.GetPointSize() * 96 + 36) / 72);
    lf.lfWeight = font.GetNumericWeight();
    lf.lfItalic = font.GetStyle() != wxFONTSTYLE_NORMAL;
    lf.lfUnderline = font.GetUnderlined();
    lf.lfStrikeOut = font.GetStrikethrough();
    const std::wstring face = font.GetFaceName().ToStdWstring();
    // Longer face names are cut to leave room for the closing zero in the fixed array.
    const size_t n = std::min(face.size(), static_cast<size_t>(LF_FACESIZE - 1));
    std::copy_n(face.begin(), n, lf.lfFaceName);
    lf.lfFaceName[n] = 0;
}

// The file dialog's filter in wx form: pairs of text and pattern separated by "|", without
// the closing bars of the platform's form.
wxString Wildcard(const std::wstring& filter) {
    wxString w(filter);
    while (w.EndsWith("|")) w.RemoveLast();
    // "Text|*.txt||" has become "Text|*.txt" by now; an empty filter lets the dialog show all
    // files.
    return w.empty() ? wxString("*") : w;
}

// A button-like entry: its button reports a change of the entry; its text stays "...".
class ButtonProperty : public wxStringProperty {
public:
    ButtonProperty(const wxString& label, const wxString& name, const wxString& value)
        : wxStringProperty(label, name, value) {
        // This editor supplies the button whose click reaches OnEvent.
        SetEditor(wxPGEditor_TextCtrlAndButton);
    }
    // A click changes no text, so wx would report no change; the entry is told directly instead.
    // The rows are then read again, because the entry's handler may have changed other entries.
    // Returning false tells the grid that the row's own value is as before.
    bool OnEvent(wxPropertyGrid* grid, wxWindow* primary, wxEvent& event) override {
        if (event.GetEventType() == wxEVT_BUTTON) {
            if (CPanelProperty* entry = EntryOf(this)) {
                entry->NotifyChanged();
                if (auto* owner = dynamic_cast<CPanelPropertyGridCtrl*>(grid->GetParent())) owner->RefreshValues();
            }
            return false;
        }
        return wxStringProperty::OnEvent(grid, primary, event);
    }
};

// No values are given with the labels, so wx numbers the choices from 0 in this order. ShowValue
// relies on that when it selects by position.
wxArrayString Options(const CPanelProperty& entry) {
    wxArrayString out;
    for (const std::wstring& o : entry.GetOptions()) out.Add(o);
    return out;
}

}  // namespace

CPanelPropertyGridCtrl::CPanelPropertyGridCtrl(wxWindow* parent, wxWindowID id)
    // A size of its own from the start: the description area is laid out at creation.
    : wxPropertyGridManager(parent, id, wxDefaultPosition, wxSize(200, 300),
                            wxPG_DESCRIPTION | wxPG_SPLITTER_AUTO_CENTER | wxTAB_TRAVERSAL) {
    // Runs once for all grids of the program. The spin editor that MakeProperty uses for integers
    // does not exist before this registration.
    static const bool editors = [] {
        wxPropertyGrid::RegisterAdditionalEditors();
        return true;
    }();
    (void)editors;
    // The control works with this single page, which the other methods reach as page 0.
    AddPage();
    // The manager measures itself at its first size event; a header made before that lays the
    // description box out over a width not measured yet (a negative one).
    const wxSize client = GetClientSize();
    RecalculatePositions(std::max(client.x, 1), std::max(client.y, 1));
    ShowHeader(true);
    SetColumnTitle(0, "Property");
    SetColumnTitle(1, "Value");
    Bind(wxEVT_PG_CHANGED, &CPanelPropertyGridCtrl::OnChanged, this);
    Bind(wxEVT_CHAR_HOOK, &CPanelPropertyGridCtrl::OnKey, this);
    // Before the manager's own handler, which lays the children out at the new size.
    Bind(wxEVT_SIZE, &CPanelPropertyGridCtrl::OnSize, this);
}

void CPanelPropertyGridCtrl::OnSize(wxSizeEvent& event) {
    // Skipped first, so the manager still lays itself out after the box height is set here.
    event.Skip();
    const int height = GetClientSize().y;
    const int header = GetGrid()->GetPosition().y;  // the column titles above the grid
    const int row = GetGrid()->GetRowHeight();
    // Room for three lines of description plus a small border.
    const int lines = 3 * GetCharHeight() + 8;
    // Four rows, as much as a scroll bar beside them needs.
    const int grid = std::max(4 * row, 64);
    // The description gets what the grid leaves over, between nothing and three lines. With 120
    // high, a header of 22, a grid of 80 and a splitter of 5 it gets 13; in a lower window it
    // vanishes before the rows do. The false leaves the redraw to the layout that follows.
    SetDescBoxHeight(std::clamp(height - header - grid - m_splitterHeight, 0, lines), false);
}

void CPanelPropertyGridCtrl::OnKey(wxKeyEvent& key) {
    // The grid still has to see the key, as it commits a changed value itself.
    key.Skip();
    if (key.GetKeyCode() != WXK_RETURN && key.GetKeyCode() != WXK_NUMPAD_ENTER) return;
    // Enter in an entry's editor commits the edit; the grid itself reports only a changed
    // value, so an unchanged one is reported here.
    wxPropertyGrid* grid = GetGrid();
    wxWindow* editor = grid->GetEditorControl();
    wxPGProperty* property = grid->GetSelection();
    CPanelProperty* entry = EntryOf(property);
    // A modified editor is reported by the grid and reaches OnChanged; going on here would notify
    // the entry twice.
    if (!editor || !entry || grid->IsEditorsValueModified()) return;
    if (entry->GetKind() != CPanelProperty::Kind::kText && entry->GetKind() != CPanelProperty::Kind::kInteger) return;
    // The focus may be in a child of the editor, such as the text part of a spin control, so the
    // parents are searched up to the editor.
    wxWindow* focus = wxWindow::FindFocus();
    while (focus && focus != editor) focus = focus->GetParent();
    if (focus) CommitUnchanged(property);
}

// Tells the entry although its value is the same. The flag stops a change event raised by the
// entry's handler from being taken as another edit.
void CPanelPropertyGridCtrl::CommitUnchanged(wxPGProperty* property) {
    CPanelProperty* entry = EntryOf(property);
    if (!entry || m_inChange) return;
    m_inChange = true;
    entry->NotifyChanged();
    RefreshValues();
    m_inChange = false;
}

void CPanelPropertyGridCtrl::AddEntry(CPanelProperty* entry) {
    if (!entry) return;
    // The list keeps the order of adding, whatever the display mode, so Rebuild can restore that
    // order when sorting is turned off.
    m_entries.push_back(entry);
    Append(nullptr, entry, m_alphabetic);
    if (m_alphabetic) GetPage(0)->Sort();
    RefreshGrid();
}

void CPanelPropertyGridCtrl::RemoveAll() {
    // Forgets the entries without deleting them; clearing the page deletes the rows, which would
    // otherwise point at entries the caller may free.
    m_entries.clear();
    GetPage(0)->Clear();
}

void CPanelPropertyGridCtrl::Rebuild() {
    // Clears just the rows and not m_entries, from which they are made again.
    GetPage(0)->Clear();
    for (CPanelProperty* entry : m_entries) Append(nullptr, entry, m_alphabetic);
    if (m_alphabetic) GetPage(0)->Sort();
    RefreshGrid();
}

void CPanelPropertyGridCtrl::Append(wxPGProperty* parent, CPanelProperty* entry, bool flatten) {
    // In alphabetic mode a group gets no row and its members move up to the parent's level: a
    // group of three gives three rows instead of four. A value list is kept whole, since its
    // members make up one value.
    if (entry->IsGroup() && !entry->IsValueList() && flatten) {
        for (int i = 0; i < entry->GetSubItemsCount(); ++i) Append(parent, entry->GetSubItem(i), flatten);
        return;
    }
    wxPGProperty* property = MakeProperty(entry);
    property->SetClientData(entry);
    property->SetHelpString(entry->GetDescription());
    wxPGProperty* added = parent ? GetPage(0)->AppendIn(parent, property) : GetPage(0)->Append(property);
    // Flattening has been settled above, so what lies below a row that was made keeps its
    // structure.
    for (int i = 0; i < entry->GetSubItemsCount(); ++i) Append(added, entry->GetSubItem(i), false);
    // A value list shows its members' values as one text, edited only member by member.
    if (entry->IsValueList()) added->ChangeFlag(wxPG_PROP_READONLY, true);
    ShowValue(added, entry);
}

// Returns a new row that the page owns once it is appended. The static casts below trust the kind:
// an entry that reports a colour, file or font must be of the matching class.
wxPGProperty* CPanelPropertyGridCtrl::MakeProperty(CPanelProperty* entry) const {
    const wxString label(entry->GetName());
    // Names only need to be unique in the grid: the entry's address is.
    const wxString name = wxString::Format("entry%p", static_cast<void*>(entry));
    switch (entry->GetKind()) {
        case CPanelProperty::Kind::kGroup:
            // This text is wx's marker for a value put together from the sub-rows.
            if (entry->IsValueList()) return new wxStringProperty(label, name, "<composed>");
            return new wxPropertyCategory(label, name);
        case CPanelProperty::Kind::kText:
            // Without options it is plain text; with options, IsAllowEdit decides between a list
            // that also accepts typed text and one limited to its choices. The limited list gets
            // its selection later, from ShowValue.
            if (entry->GetOptions().empty()) return new wxStringProperty(label, name, entry->GetText());
            if (entry->IsAllowEdit())
                return new wxEditEnumProperty(label, name, Options(*entry), wxArrayInt(), entry->GetText());
            return new wxEnumProperty(label, name, Options(*entry));
        case CPanelProperty::Kind::kInteger: {
            auto* p = new wxIntProperty(label, name, entry->GetInteger());
            // The range is applied along with the spin control; other integers get no limits here.
            if (entry->HasSpinControl()) {
                p->SetEditor(wxPGEditor_SpinCtrl);
                p->SetAttribute(wxPG_ATTR_MIN, static_cast<long>(entry->GetMin()));
                p->SetAttribute(wxPG_ATTR_MAX, static_cast<long>(entry->GetMax()));
            }
            return p;
        }
        case CPanelProperty::Kind::kBool: {
            auto* p = new wxBoolProperty(label, name, entry->GetBool());
            p->SetAttribute(wxPG_BOOL_USE_CHECKBOX, true);
            return p;
        }
        case CPanelProperty::Kind::kColour:
            return new wxColourProperty(label, name, ToWx(static_cast<CPanelColorProperty*>(entry)->GetColor()));
        case CPanelProperty::Kind::kFile: {
            auto* file = static_cast<CPanelFileProperty*>(entry);
            auto* p = new wxFileProperty(label, name, entry->GetText());
            p->SetAttribute(wxPG_FILE_WILDCARD, Wildcard(file->GetFilter()));
            p->SetAttribute(wxPG_FILE_DIALOG_STYLE, static_cast<long>(wxFD_OPEN | wxFD_FILE_MUST_EXIST));
            return p;
        }
        case CPanelProperty::Kind::kFont:
            return new wxFontProperty(label, name, ToWx(static_cast<CPanelFontProperty*>(entry)->GetLogFont()));
        case CPanelProperty::Kind::kButton:
            return new ButtonProperty(label, name, entry->GetText());
    }
    return new wxStringProperty(label, name, entry->GetText());
}

// Copies the entry's state to its row. Setting a row's value from code raises no change event, so
// a refresh is not mistaken for an edit by the user.
void CPanelPropertyGridCtrl::ShowValue(wxPGProperty* property, const CPanelProperty* entry) const {
    switch (entry->GetKind()) {
        // A category has no value, and a value list's text comes from its sub-rows.
        case CPanelProperty::Kind::kGroup:
            break;
        case CPanelProperty::Kind::kText:
            if (!entry->GetOptions().empty() && !entry->IsAllowEdit()) {
                const auto& options = entry->GetOptions();
                const auto at = std::find(options.begin(), options.end(), entry->GetText());
                // The row holds an index and the entry a text, hence the search. A text that is
                // not among the options leaves the selection as it was.
                if (at != options.end()) property->SetChoiceSelection(static_cast<int>(at - options.begin()));
            } else {
                property->SetValue(wxVariant(wxString(entry->GetText())));
            }
            break;
        case CPanelProperty::Kind::kInteger:
            property->SetValue(wxVariant(static_cast<long>(entry->GetInteger())));
            break;
        case CPanelProperty::Kind::kBool:
            property->SetValue(wxVariant(entry->GetBool()));
            break;
        case CPanelProperty::Kind::kColour: {
            wxVariant v;
            v << ToWx(static_cast<const CPanelColorProperty*>(entry)->GetColor());
            property->SetValue(v);
            break;
        }
        case CPanelProperty::Kind::kFile:
        case CPanelProperty::Kind::kButton:
            property->SetValue(wxVariant(wxString(entry->GetText())));
            break;
        case CPanelProperty::Kind::kFont: {
            wxVariant v;
            v << ToWx(static_cast<const CPanelFontProperty*>(entry)->GetLogFont());
            property->SetValue(v);
            break;
        }
    }
    property->Enable(entry->IsEnabled());
    property->Hide(!entry->IsVisible());
}

// The row itself comes before its sub-rows, because enabling or hiding a row also reaches those
// below it; the state of the child's own entry has to be applied last.
void CPanelPropertyGridCtrl::RefreshTree(wxPGProperty* property) {
    for (unsigned i = 0; i < property->GetChildCount(); ++i) {
        wxPGProperty* child = property->Item(i);
        if (const CPanelProperty* entry = EntryOf(child)) ShowValue(child, entry);
        RefreshTree(child);
    }
}

void CPanelPropertyGridCtrl::RefreshValues() {
    RefreshTree(GetPage(0)->GetRoot());
    RefreshGrid();
}

// Counts rows and not entries: group rows and the sub-rows wx adds are included.
int CPanelPropertyGridCtrl::GetPropertyCount() const {
    int n = 0;
    for (auto it = const_cast<CPanelPropertyGridCtrl*>(this)->GetPage(0)->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd();
         ++it)
        ++n;
    return n;
}

// Gives null for an entry without a row, such as a group in alphabetic mode.
wxPGProperty* CPanelPropertyGridCtrl::FindEntryProperty(const CPanelProperty* entry) const {
    for (auto it = const_cast<CPanelPropertyGridCtrl*>(this)->GetPage(0)->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd();
         ++it)
        if (EntryOf(*it) == entry) return *it;
    return nullptr;
}

void CPanelPropertyGridCtrl::ExpandAllGroups(bool expand) {
    // In alphabetic mode the groups have no rows to open or close.
    if (!m_alphabetic) ExpandAll(expand);
}

void CPanelPropertyGridCtrl::SetAlphabeticMode(bool on) {
    // Rebuilding deletes the rows, and the selection with them, so an unchanged mode must not
    // cause it.
    if (on == m_alphabetic) return;
    m_alphabetic = on;
    Rebuild();
}

void CPanelPropertyGridCtrl::SetFlatLook(bool on) {
    m_flat = on;
    wxPropertyGrid* grid = GetGrid();
    if (on) {
        // One plain surface: the margin and the group rows take the cells' colour.
        const wxColour cell = grid->GetCellBackgroundColour();
        grid->SetMarginColour(cell);
        grid->SetCaptionBackgroundColour(cell);
    } else {
        // Returns all of the grid's colours to their defaults, not just the two set above.
        grid->ResetColours();
    }
    grid->Refresh();
}

void CPanelPropertyGridCtrl::OnChanged(wxPropertyGridEvent& event) {
    wxPGProperty* property = event.GetProperty();
    CPanelProperty* entry = EntryOf(property);
    // The entry's handlers run inside this method and may touch the grid; events that arise
    // meanwhile are ignored.
    if (!entry || m_inChange) return;
    m_inChange = true;
    const wxVariant value = property->GetValue();
    switch (entry->GetKind()) {
        case CPanelProperty::Kind::kText:
            // For a row with a fixed list the value is an index, so the text is asked for instead.
            entry->SetValueFromUser(property->GetValueAsString().ToStdWstring());
            break;
        case CPanelProperty::Kind::kInteger:
            entry->SetValueFromUser(static_cast<LONG>(value.GetLong()));
            break;
        case CPanelProperty::Kind::kBool:
            entry->SetValueFromUser(value.GetBool());
            break;
        case CPanelProperty::Kind::kFile:
            entry->SetValueFromUser(value.GetString().ToStdWstring());
            break;
        case CPanelProperty::Kind::kColour: {
            wxColour colour;
            colour << value;
            // Colours and fonts go in through their own setters, so NotifyChanged is called
            // separately after them.
            static_cast<CPanelColorProperty*>(entry)->SetColor(FromWx(colour));
            entry->NotifyChanged();
            break;
        }
        case CPanelProperty::Kind::kFont: {
            wxFont font;
            font << value;
            auto* fontEntry = static_cast<CPanelFontProperty*>(entry);
            // Starts from the entry's present record, so that fields without a counterpart in
            // wxFont survive the edit.
            LOGFONT lf = fontEntry->GetLogFont();
            FromWx(font, lf);
            fontEntry->SetLogFont(lf);
            entry->NotifyChanged();
            break;
        }
        case CPanelProperty::Kind::kGroup:
        case CPanelProperty::Kind::kButton:
            break;  // the button's text is not a value
    }
    // The item may have refused or adjusted the value, or changed others with it.
    RefreshValues();
    // Released after the refresh, so that the refresh is covered too.
    m_inChange = false;
}
