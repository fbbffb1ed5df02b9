/*
 * Runs the tabbed options dialog and the two owner-drawn pickers it uses. Each page finds its
 * controls in Attach, loads them from the dialog's options object in Init and writes them back in
 * Apply. OnInitDialog creates the pages and fills the lists before Init, which selects entries by
 * position. A change on a page usually calls ApplyNow, which gathers all pages and passes the
 * result to the program only while the immediate-apply box is ticked. The three colour pickers
 * share one colour table, so a new colour enters the table once but every picker's list.
 */
#include "app/ui/DlgOptions.h"

#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/fontenum.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/CBrevantoApp.h"
#include "platform/sys/Sys.h"
#include "support/InterfaceLanguages.h"
#include "support/LanguageText.h"
#include "support/XMLReader.h"

namespace {

wxColour ToWx(COLORREF c) {
    // Red sits in the low byte, then green, then blue: 0x0080FF gives red 255, green 128, blue 0.
    // FromWx packs the bytes in the same order.
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}

COLORREF FromWx(const wxColour& c) {
    return static_cast<COLORREF>(c.Red() | (c.Green() << 8) | (c.Blue() << 16));
}

void* AsData(COLORREF c) {
    // The colour itself is stored as the item's client data, so there is nothing to allocate or
    // free; readers cast it back through uintptr_t.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(c));
}

wxWindow* FindIn(const wxWindow* parent, int id) {
    // Callers pass command numbers, not window ids. A null parent or a missing control gives null,
    // which the helpers below accept. The search starts at the given parent because ids such as
    // 1480 recur on different pages.
    return parent ? parent->FindWindow(plat::ui::WxIdOf(static_cast<UINT>(id))) : nullptr;
}

bool Ticked(const wxWindow* parent, int id) {
    // The same call serves check boxes and radio buttons; a control that is missing or of another
    // kind reads as unticked.
    auto* box = dynamic_cast<wxCheckBox*>(FindIn(parent, id));
    if (box) return box->GetValue();
    auto* radio = dynamic_cast<wxRadioButton*>(FindIn(parent, id));
    return radio && radio->GetValue();
}

// SetValue sends no event, so filling a page in Init does not run the handlers bound in Attach.
void Tick(const wxWindow* parent, int id, bool on) {
    if (auto* box = dynamic_cast<wxCheckBox*>(FindIn(parent, id))) box->SetValue(on);
    if (auto* radio = dynamic_cast<wxRadioButton*>(FindIn(parent, id))) radio->SetValue(on);
}

void EnableIn(const wxWindow* parent, int id, bool on) {
    if (wxWindow* w = FindIn(parent, id)) w->Enable(on);
}

wxComboBox* Combo(const wxWindow* parent, int id) {
    return dynamic_cast<wxComboBox*>(FindIn(parent, id));
}

wxTextCtrl* Edit(const wxWindow* parent, int id) {
    return dynamic_cast<wxTextCtrl*>(FindIn(parent, id));
}

// The decimal number at the start of a text; 0 when there is none.
LONG NumberOf(const std::wstring& text) {
    try {
        size_t used = 0;
        // Parsing stops at the first character that is no digit: "12 pt" gives 12. Empty text or a
        // number too large for long throws and becomes 0.
        const long value = std::stol(text, &used, 10);
        return static_cast<LONG>(value);
    } catch (...) {
        return 0;
    }
}

// Puts the owner-drawn control in the place of the template's placeholder.
template <class T, class... Args>
T* ReplacePlaceholder(wxWindow* parent, int id, Args&&... args) {
    wxWindow* placeholder = FindIn(parent, id);
    if (!placeholder) return nullptr;
    const wxSize size = placeholder->GetSize();
    // The placeholder gives up its id first, so that later lookups by id reach the new control.
    placeholder->SetId(wxID_ANY);
    T* control = new T(placeholder->GetParent(), id, std::forward<Args>(args)...);
    // A placeholder 150 wide keeps its width, one of 80 grows to 120; the height of -1 is left to
    // the control.
    control->SetMinSize(wxSize(std::max(size.x, 120), -1));
    // The swap also searches nested sizers and must come before Destroy, while the placeholder
    // still marks the position. The new control belongs to the same parent window, which deletes
    // it.
    if (wxSizer* sizer = placeholder->GetContainingSizer()) sizer->Replace(placeholder, control, true);
    placeholder->Destroy();
    return control;
}

}  // namespace

// --- Colour picker ----------------------------------------------------------------------------

CComboColorPicker::CComboColorPicker(wxWindow* parent, int id, std::vector<COLORREF>* table)
    : wxOwnerDrawnComboBox(parent, plat::ui::WxIdOf(static_cast<UINT>(id)), wxEmptyString, wxDefaultPosition,
                           wxSize(120, -1), 0, nullptr, wxCB_READONLY),
      m_table(table) {
    Fill();
}

void CComboColorPicker::Fill() {
    // Filling happens once. Without a table the flag stays unset and the list stays empty.
    if (m_filled || !m_table) return;
    m_filled = true;
    for (COLORREF c : *m_table) Append(wxString(), AsData(c));
}

COLORREF CComboColorPicker::GetSelectedColour() const {
    const int at = GetSelection();
    // No selection reads as 0, the same value as black.
    if (at == wxNOT_FOUND) return 0;
    return static_cast<COLORREF>(reinterpret_cast<std::uintptr_t>(GetClientData(static_cast<unsigned>(at))));
}

bool CComboColorPicker::SelectColour(COLORREF colour) {
    // The search covers only positions present in both list and table, so a null table finds
    // nothing. On a miss the selection is left as it was.
    const unsigned n = std::min<unsigned>(GetCount(), m_table ? static_cast<unsigned>(m_table->size()) : 0u);
    for (unsigned i = 0; i < n; ++i) {
        if (static_cast<COLORREF>(reinterpret_cast<std::uintptr_t>(GetClientData(i))) == colour) {
            SetSelection(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

bool CComboColorPicker::AddColour(COLORREF colour, bool select) {
    // The new swatch goes to the front, so every existing entry moves down by one; the last entry,
    // which opens the colour dialog, stays last.
    const int chosen = GetSelection();
    Insert(wxString(), 0, AsData(colour));
    if (select) {
        // Only the selecting picker extends the table. The table is shared, so inserting from each
        // picker would store the colour three times.
        if (m_table) m_table->insert(m_table->begin(), colour);
        SetSelection(0);
    } else if (chosen != wxNOT_FOUND) {
        // The list's selection is an index: it stays on the colour that was chosen.
        SetSelection(chosen + 1);
    }
    return true;
}

bool CComboColorPicker::IsLastEntrySelected() const {
    const int at = GetSelection();
    // With 17 entries only index 16 qualifies; an empty list has no selection and gives false.
    return at != wxNOT_FOUND && static_cast<unsigned>(at) + 1 == GetCount();
}

void CComboColorPicker::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    if (item == wxNOT_FOUND) return;
    if (static_cast<unsigned>(item) + 1 == GetCount()) {
        // The last entry is drawn as text instead of a swatch, centred vertically: a row 20 high
        // with 14-high text starts 3 pixels down.
        dc.DrawText(wxString(LanguageText(316)), rect.x + 5, rect.y + (rect.height - dc.GetCharHeight()) / 2);
        return;
    }
    const COLORREF c =
        static_cast<COLORREF>(reinterpret_cast<std::uintptr_t>(GetClientData(static_cast<unsigned>(item))));
    dc.SetBrush(wxBrush(ToWx(c)));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(wxRect(rect).Deflate(2));
}

// --- Background patterns ----------------------------------------------------------------------

CComboBackStyle::CComboBackStyle(wxWindow* parent, int id, const COLORREF* colour)
    : wxOwnerDrawnComboBox(parent, plat::ui::WxIdOf(static_cast<UINT>(id)), wxEmptyString, wxDefaultPosition,
                           wxSize(120, -1), 0, nullptr, wxCB_READONLY),
      m_colour(colour) {}

void CComboBackStyle::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    if (item == wxNOT_FOUND) return;
    const wxRect r = wxRect(rect).Deflate(2);
    // The colour is read through the pointer at each repaint, so a changed value shows the next
    // time the item is drawn; a null pointer gives white.
    dc.SetBrush(wxBrush(ToWx(m_colour ? *m_colour : 0xFFFFFF)));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(r);
    // Pattern strokes can run past the sample's edge, as a cross begun near the right side does,
    // so drawing is clipped until the end of the item.
    dc.SetClippingRegion(r);
    // The style comes from the client data set in Attach, where it equals the entry's position.
    // Style 0 matches no branch below and leaves the plain background.
    const int style = static_cast<int>(reinterpret_cast<std::uintptr_t>(GetClientData(static_cast<unsigned>(item))));
    if (style == 1) {
        // Style 1 is a grid with lines every 8 pixels, starting on the left and top edges.
        for (int x = r.x; x < r.GetRight(); x += 8) dc.DrawLine(x, r.y, x, r.GetBottom());
        for (int y = r.y; y < r.GetBottom(); y += 8) dc.DrawLine(r.x, y, r.GetRight(), y);
    } else if (style == 2 || style == 3) {
        dc.SetBrush(*wxBLACK_BRUSH);
        // Marks sit 16 pixels apart, the first 8 in from the corner: a sample starting at x 2 has
        // them at 10, 26, 42 and so on.
        for (int y = r.y + 8; y < r.GetBottom(); y += 16)
            for (int x = r.x + 8; x < r.GetRight(); x += 16) {
                if (style == 2) {
                    dc.DrawRectangle(x, y, 3, 3);
                } else {
                    // The two diagonals cross within a five-pixel square; DrawLine leaves out the
                    // end point, hence the ends one step beyond it.
                    dc.DrawLine(x, y, x + 5, y + 5);
                    dc.DrawLine(x, y + 4, x + 5, y - 1);
                }
            }
    }
    dc.DestroyClippingRegion();
}

// --- Flowchart page ---------------------------------------------------------------------------

void DlgOptions_Flowchart::Attach() {
    // The pickers copy the table into their lists while being constructed, so the dialog must have
    // set colourTable before Attach runs.
    std::vector<COLORREF>* table = m_owner.colourTable;
    icon = ReplacePlaceholder<CComboColorPicker>(this, 1197, table);
    back = ReplacePlaceholder<CComboColorPicker>(this, 1200, table);
    selected = ReplacePlaceholder<CComboColorPicker>(this, 33484, table);
    // The control keeps the address of m_backColour, a member of this page, and so follows what
    // Init stores there.
    pattern = ReplacePlaceholder<CComboBackStyle>(this, 1476, &m_backColour);
    if (pattern)
        for (int i = 0; i < 4; ++i)
            pattern->Append(wxString(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    Layout();
    // The argument -1 means that no font size is forced and the one read from the edit stands.
    auto now = [this](wxCommandEvent&) { m_owner.ApplyNow(-1); };
    if (wxComboBox* face = Combo(this, 1208)) face->Bind(wxEVT_COMBOBOX, now);
    if (wxComboBox* size = Combo(this, 1209)) {
        size->Bind(wxEVT_COMBOBOX, [this, size](wxCommandEvent& e) {
            // The edit text still shows the old size while the selection changes.
            m_owner.ApplyNow(NumberOf(size->GetString(static_cast<unsigned>(e.GetSelection())).ToStdWstring()));
        });
        // The size can also be typed, so values outside the list, such as 37, are applied as the
        // text changes.
        size->Bind(wxEVT_TEXT, now);
    }
    for (CComboColorPicker* picker : {icon, back, selected})
        if (picker)
            picker->Bind(wxEVT_COMBOBOX, [this, picker](wxCommandEvent&) {
                // PickColour runs first: it may add and select a new swatch, and ApplyNow then
                // reads that selection.
                PickColour(picker);
                m_owner.ApplyNow(-1);
            });
    if (pattern) pattern->Bind(wxEVT_COMBOBOX, now);
    for (int id : {1477, 1480})
        if (wxComboBox* c = Combo(this, id)) c->Bind(wxEVT_COMBOBOX, now);
    if (wxWindow* own = FindIn(this, 33483))
        own->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            // The colour picker is usable only while its box is ticked; Init and Apply keep the
            // same rule.
            EnableIn(this, 33484, Ticked(this, 33483));
            m_owner.ApplyNow(-1);
        });
}

void DlgOptions_Flowchart::ShowColour(CComboColorPicker* picker, LONG colour) {
    if (!picker) return;
    const COLORREF c = static_cast<COLORREF>(colour);
    // A colour already in the list is just selected, so showing the same one twice adds no second
    // swatch.
    if (picker->SelectColour(c)) return;
    // A colour outside the table: a new first swatch in all three pickers.
    picker->AddColour(c, true);
    // The other pickers get the swatch too, keeping all three lists in step with the table; their
    // own selections move down with their colours.
    for (CComboColorPicker* other : {icon, back, selected})
        if (other && other != picker) other->AddColour(c, false);
}

void DlgOptions_Flowchart::PickColour(CComboColorPicker* changed) {
    // An ordinary swatch needs no more work, as the list has already selected it. Only the last
    // entry opens the colour dialog.
    if (!changed->IsLastEntrySelected()) return;
    wxColourData data;
    data.SetColour(*wxWHITE);
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK) return;
    const COLORREF c = FromWx(dialog.GetColourData().GetColour());
    // As in ShowColour, the picker that changed adds the colour to the shared table and selects
    // it, while the others only extend their lists.
    changed->AddColour(c, true);
    for (CComboColorPicker* other : {icon, back, selected})
        if (other && other != changed) other->AddColour(c, false);
    Refresh();
}

void DlgOptions_Flowchart::FillSkins(int control, std::vector<std::wstring>& files, const std::wstring& type,
                                     const std::wstring& chosen) {
    wxComboBox* list = Combo(this, control);
    // Entry 0 is the empty file name that goes with the list's first line. It is set even when the
    // control is missing, because Apply falls back to files[0].
    files.assign(1, std::wstring());
    if (!list) return;
    list->Clear();
    list->Append(wxString(LanguageText(442)));
    std::vector<std::wstring> found, styles, names;
    FindXmlStyles(plat::ProgramPath(L"GFX/"), L"", found, styles, names);
    for (size_t i = 0; i < found.size(); ++i) {
        // Skipped styles are left out of both files and the list, so an index in one is the same
        // index in the other. Icon styles without a name are dropped, source styles are not.
        if (styles[i] != type || (type == L"icons" && names[i].empty())) continue;
        files.push_back(found[i]);
        list->Append(wxString(names[i]));
    }
    // A chosen file that is no longer found leaves 0, the first line.
    int at = 0;
    for (size_t i = 1; i < files.size(); ++i)
        if (files[i] == chosen) at = static_cast<int>(i);
    list->SetSelection(at);
}

void DlgOptions_Flowchart::Init() {
    const ApplicationOptions& o = m_owner.options;
    if (wxComboBox* face = Combo(this, 1208)) {
        // ChangeValue sends no text event, so loading does not trigger ApplyNow. The stored face
        // is shown even if it is not among the installed ones; the selection is set only on an
        // exact match.
        face->ChangeValue(wxString(o.GetFontFace()));
        const int at = face->FindString(wxString(o.GetFontFace()), true);
        if (at != wxNOT_FOUND) face->SetSelection(at);
    }
    if (wxComboBox* size = Combo(this, 1209))
        size->ChangeValue(wxString::Format("%ld", static_cast<long>(o.GetFontSize())));
    // The value -1 stands for no own selection colour: the box is unticked and the picker
    // disabled, showing white if the table has it.
    const LONG own = o.GetSelectedColor();
    if (own == -1) {
        if (selected) selected->SelectColour(0xFFFFFF);
        EnableIn(this, 33484, false);
        Tick(this, 33483, false);
    } else {
        EnableIn(this, 33484, true);
        Tick(this, 33483, true);
        ShowColour(selected, own);
    }
    // Each of these calls may insert a swatch at the front. A picker set earlier keeps its colour,
    // since AddColour moves its selection from, say, 3 to 4.
    ShowColour(icon, o.GetIconColor());
    ShowColour(back, o.GetBackColor());
    m_backColour = static_cast<COLORREF>(o.GetBackColor());
    // The list has four patterns, so a stored value outside 0 to 3 is pulled to the nearest end.
    if (pattern) pattern->SetSelection(std::clamp<int>(o.GetBackStyle(), 0, 3));
    FillSkins(1477, m_iconFiles, L"icons", o.GetIconViewStyle());
    FillSkins(1480, m_sourceFiles, L"source", o.GetSourceViewStyle());
}

bool DlgOptions_Flowchart::Apply() {
    ApplicationOptions& o = m_owner.options;
    if (Ticked(this, 33483)) {
        EnableIn(this, 33484, true);
        // An unticked box or a missing picker stores -1, the value Init reads back as no own
        // colour.
        o.SetSelectedColor(selected ? static_cast<LONG>(selected->GetSelectedColour()) : -1);
    } else {
        EnableIn(this, 33484, false);
        o.SetSelectedColor(-1);
    }
    if (icon) o.SetIconColor(static_cast<LONG>(icon->GetSelectedColour()));
    if (back) o.SetBackColor(static_cast<LONG>(back->GetSelectedColour()));
    if (wxComboBox* face = Combo(this, 1208)) o.SetFontFace(face->GetValue().ToStdWstring());
    if (wxComboBox* size = Combo(this, 1209)) o.SetFontSize(NumberOf(size->GetValue().ToStdWstring()));
    if (pattern && pattern->GetSelection() != wxNOT_FOUND) o.SetBackStyle(pattern->GetSelection());
    // Turns the list position back into the file name FillSkins stored there. A missing list, no
    // selection or an index past the end gives entry 0, so FillSkins must have run before.
    auto file = [this](int id, const std::vector<std::wstring>& files) {
        wxComboBox* list = Combo(this, id);
        const int at = list ? list->GetSelection() : 0;
        return files[at >= 0 && static_cast<size_t>(at) < files.size() ? static_cast<size_t>(at) : 0];
    };
    o.SetIconViewStyle(file(1477, m_iconFiles));
    o.SetSourceViewStyle(file(1480, m_sourceFiles));
    return true;
}

// --- Annotate page ----------------------------------------------------------------------------

void DlgOptions_Annotate::Attach() {
    // The entries are put in here in a fixed order because Init and Apply use their positions as
    // the option values.
    if (wxComboBox* mode = Combo(this, 1197)) {
        mode->Clear();
        for (UINT text : {33481u, 230u, 33482u}) mode->Append(wxString(LanguageText(text)));
    }
    if (wxComboBox* tips = Combo(this, 1200)) {
        tips->Clear();
        // This list has one entry more at the front than the mode list, which shifts its positions
        // by one against the stored value.
        for (UINT text : {33480u, 33481u, 230u, 33482u}) tips->Append(wxString(LanguageText(text)));
    }
    auto now = [this](wxCommandEvent&) { m_owner.ApplyNow(-1); };
    for (int id : {1197, 1200})
        if (wxComboBox* c = Combo(this, id)) c->Bind(wxEVT_COMBOBOX, now);
    for (int id : {1472, 1473, 1489})
        if (wxWindow* w = FindIn(this, id)) w->Bind(wxEVT_CHECKBOX, now);
}

void DlgOptions_Annotate::Init() {
    const ApplicationOptions& o = m_owner.options;
    if (wxComboBox* mode = Combo(this, 1197)) mode->SetSelection(std::clamp<int>(o.GetAnnotationMode(), 0, 2));
    // The stored tooltip mode starts at -1: -1 selects entry 0 and 2 selects entry 3. Apply
    // subtracts the 1 again.
    if (wxComboBox* tips = Combo(this, 1200)) tips->SetSelection(std::clamp<int>(o.GetTooltipMode() + 1, 0, 3));
    Tick(this, 1490, o.GetLimitDescriptionSize() != 0);
    Tick(this, 1489, o.GetDescriptionIcons() != 0);
    Tick(this, 1472, o.GetTextInsideIcons() != 0);
    Tick(this, 1473, o.GetShowAnnotation() != 0);
    Tick(this, 1215, o.GetLimitAnnotation() != 0);
}

bool DlgOptions_Annotate::Apply() {
    ApplicationOptions& o = m_owner.options;
    if (wxComboBox* mode = Combo(this, 1197)) o.SetAnnotationMode(mode->GetSelection());
    if (wxComboBox* tips = Combo(this, 1200)) o.SetTooltipMode(tips->GetSelection() - 1);
    o.SetLimitDescriptionSize(Ticked(this, 1490) ? 1 : 0);
    o.SetDescriptionIcons(Ticked(this, 1489) ? 1 : 0);
    o.SetTextInsideIcons(Ticked(this, 1472) ? 1 : 0);
    o.SetShowAnnotation(Ticked(this, 1473) ? 1 : 0);
    o.SetLimitAnnotation(Ticked(this, 1215) ? 1 : 0);
    return true;
}

// --- Application page -------------------------------------------------------------------------

void DlgOptions_Application::Attach() {
    auto now = [this](wxCommandEvent&) { m_owner.ApplyNow(-1); };
    for (int id : {1478, 1216})
        if (wxComboBox* c = Combo(this, id)) c->Bind(wxEVT_COMBOBOX, now);
    for (int id : {1479, 1480, 1481, 1474, 33466})
        if (wxWindow* w = FindIn(this, id)) w->Bind(wxEVT_CHECKBOX, now);
    if (wxWindow* w = FindIn(this, 33636))
        w->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            // The dependent fields are enabled or disabled before the settings are gathered,
            // whether or not immediate apply is on.
            EnableWeb();
            m_owner.ApplyNow(-1);
        });
    for (int id : {33624, 33625, 33626})
        if (wxWindow* w = FindIn(this, id))
            w->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
                EnableWeb();
                m_owner.ApplyNow(-1);
            });
    if (wxWindow* w = FindIn(this, 1215))
        w->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            EnableIn(this, 1216, Ticked(this, 1215));
            m_owner.ApplyNow(-1);
        });
}

// Works in two levels: the three mode buttons need web access, and the four connection fields need
// access and the third mode as well. With access off, all seven are disabled even if the third
// mode is ticked.
void DlgOptions_Application::EnableWeb() {
    const bool access = Ticked(this, 33636);
    for (int id : {33624, 33625, 33626}) EnableIn(this, id, access);
    const bool named = access && Ticked(this, 33626);
    for (int id : {33627, 33628, 33629, 33630}) EnableIn(this, id, named);
}

void DlgOptions_Application::Init() {
    const ApplicationOptions& o = m_owner.options;
    const LONG mode = o.GetWebMode();
    Tick(this, 33624, mode == 0);
    Tick(this, 33625, mode == 1);
    Tick(this, 33626, mode == 2);
    Tick(this, 33636, o.GetWebAccess() != 0);
    // Must follow the Tick calls above, because it reads the boxes rather than the options.
    EnableWeb();
    if (wxTextCtrl* port = Edit(this, 33627))
        port->ChangeValue(wxString::Format("%ld", static_cast<long>(o.GetWebPort())));
    if (wxTextCtrl* server = Edit(this, 33628)) server->ChangeValue(wxString(o.GetWebAddress()));
    if (wxTextCtrl* user = Edit(this, 33629)) user->ChangeValue(wxString(o.GetWebUsername()));
    // The masked edit is the one place the password is shown (as dots).
    if (wxTextCtrl* password = Edit(this, 33630)) password->ChangeValue(wxString(o.GetWebPassword()));
    if (wxComboBox* languages = Combo(this, 1216)) {
        // The list was filled in the order of the installed languages, so the index found there is
        // also the list position. An unknown code selects the first entry, and an empty list gets
        // no selection.
        const int count = static_cast<int>(languages->GetCount());
        int at = FindInstalledLanguage(o.GetUserLangCode());
        if (at < 0 || at >= count) at = 0;
        if (count > 0) languages->SetSelection(at);
    }
    const bool own = o.GetOverrideLang() != 0;
    Tick(this, 1215, own);
    EnableIn(this, 1216, own);
    // The box has the opposite sense of the option: it is ticked when black-and-white printing is
    // off. Apply inverts it again.
    Tick(this, 1474, o.GetPrintBW() == 0);
    if (wxComboBox* look = Combo(this, 1478)) look->SetSelection(std::clamp<int>(o.GetAppSkin(), 0, 4));
    Tick(this, 1479, o.GetUseTabs() != 0);
    // Every style except 3 shows as ticked, and Apply writes 4 for a ticked box.
    Tick(this, 1480, o.GetTabStyle() != 3);
    Tick(this, 1481, o.GetTabColours() != 0);
    Tick(this, 33466, o.GetShowIconComments() != 0);
}

bool DlgOptions_Application::Apply() {
    ApplicationOptions& o = m_owner.options;
    o.SetWebAccess(Ticked(this, 33636) ? 1 : 0);
    EnableWeb();
    // Tested from the highest mode down; with neither of these two buttons ticked the mode is 0.
    o.SetWebMode(Ticked(this, 33626) ? 2 : Ticked(this, 33625) ? 1 : 0);
    if (wxTextCtrl* port = Edit(this, 33627)) {
        // The number understood is written back to the field, so the user sees what was stored:
        // "8080x" becomes 8080, and text without a number becomes 0.
        const LONG value = NumberOf(port->GetValue().ToStdWstring());
        o.SetWebPort(value);
        port->ChangeValue(wxString::Format("%ld", static_cast<long>(value)));
    }
    if (wxTextCtrl* server = Edit(this, 33628)) o.SetWebAddress(server->GetValue().ToStdWstring());
    if (wxTextCtrl* user = Edit(this, 33629)) o.SetWebUsername(user->GetValue().ToStdWstring());
    if (wxTextCtrl* password = Edit(this, 33630)) o.SetWebPassword(password->GetValue().ToStdWstring());
    // No selection gives -1, which is stored as 0.
    if (wxComboBox* look = Combo(this, 1478)) o.SetAppSkin(std::max(0, look->GetSelection()));
    o.SetUseTabs(Ticked(this, 1479) ? 1 : 0);
    o.SetTabStyle(Ticked(this, 1480) ? 4 : 3);
    o.SetTabColours(Ticked(this, 1481) ? 1 : 0);
    o.SetOverrideLang(Ticked(this, 1215) ? 1 : 0);
    if (wxComboBox* languages = Combo(this, 1216)) {
        // Without a selection the stored language code is kept.
        const int at = languages->GetSelection();
        if (at >= 0) o.SetUserLangCode(GetInstalledLanguageName(at));
    }
    o.SetPrintBW(Ticked(this, 1474) ? 0 : 1);
    o.SetShowIconComments(Ticked(this, 33466) ? 1 : 0);
    return true;
}

// --- Dialog -----------------------------------------------------------------------------------

DlgOptions::DlgOptions(wxWindow* owner) : plat::ui::Dialog(310, owner) {}

wxWindow* DlgOptions::Control(int page, int id) const {
    // Ids repeat between pages: 1480 is a style list on page 0 and a check box on page 2. Any
    // other page number searches the whole dialog, which suits only ids used once.
    const wxWindow* pages[] = {m_flowchart, m_annotate, m_application};
    if (page >= 0 && page < 3) return FindIn(pages[page], id);
    return FindIn(this, id);
}

void DlgOptions::FillFonts() {
    wxComboBox* faces = Combo(m_flowchart, 1208);
    if (!faces) return;
    m_fonts.clear();
    // Fontconfig keeps no character sets of the platform's kind: every family is offered.
    wxArrayString names = wxFontEnumerator::GetFacenames();
    // Sorting fixes the order in which the faces are offered; m_fonts records those already added,
    // so a name reported twice appears once.
    names.Sort();
    for (const wxString& name : names) {
        const std::wstring face = name.ToStdWstring();
        if (std::find(m_fonts.begin(), m_fonts.end(), face) != m_fonts.end()) continue;
        m_fonts.push_back(face);
        faces->Append(name);
    }
}

bool DlgOptions::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    // A table set by the caller is kept; the application's own is used only when there is none.
    // This has to precede Attach, where the pickers read it.
    if (!colourTable && CBrevantoApp::Get()) colourTable = &CBrevantoApp::Get()->ColourTable();
    m_tabs = new CDlgTabCtrl;
    wxWindow* placeholder = FindIn(this, 1475);
    m_tabs->CreateOver(this, wxID_ANY, wxCLIP_CHILDREN, placeholder);
    if (placeholder)
        if (wxSizer* sizer = placeholder->GetContainingSizer()) {
            // The tabs take over the placeholder's cell in the layout, and the placeholder is only
            // hidden, not destroyed.
            sizer->Replace(placeholder, m_tabs);
            placeholder->Hide();
        }
    m_flowchart = new DlgOptions_Flowchart(*this);
    m_annotate = new DlgOptions_Annotate(*this);
    m_application = new DlgOptions_Application(*this);
    m_tabs->AddPage(33477, 313, m_flowchart);
    m_tabs->AddPage(33478, 314, m_annotate);
    m_tabs->AddPage(33479, 315, m_application);
    // A page number out of range leaves the selection as it is.
    if (initialPage >= 0 && static_cast<size_t>(initialPage) < m_tabs->GetPageCount())
        m_tabs->SetSelection(static_cast<size_t>(initialPage));
    // The languages must be listed before the application page's Init, which selects by position.
    // One without a display name is listed by its code.
    if (wxComboBox* languages = Combo(m_application, 1216)) {
        languages->Clear();
        const int count = LoadInstalledLanguages();
        for (int i = 0; i < count; ++i) {
            const std::wstring code = GetInstalledLanguageName(i);
            std::wstring name;
            if (!GetLanguageDisplayName(code, name)) name = code;
            languages->Append(wxString(name));
        }
    }
    FillFonts();
    if (wxComboBox* sizes = Combo(m_flowchart, 1209)) {
        sizes->Clear();
        // Offers 10, 15, 20 up to 95, which makes 18 sizes.
        for (int size = 10; size <= 95; size += 5) sizes->Append(wxString::Format("%d", size));
    }
    // Attach comes before the Init calls because Init fills the pickers that Attach creates.
    m_flowchart->Attach();
    m_annotate->Attach();
    m_application->Attach();
    if (wxComboBox* look = Combo(m_application, 1478)) {
        look->Clear();
        // Five entries match the range 0 to 4 to which Init limits the stored value.
        for (const char* name : {"A", "B", "C", "D", "E"}) look->Append(name);
    }
    m_application->Init();
    m_flowchart->Init();
    m_annotate->Init();
    // The tabs as large as their largest page needs (the placeholder's size at least), so that
    // every field shows at the opening size.
    wxSize pages = m_tabs->GetSize();
    for (wxWindow* page : {static_cast<wxWindow*>(m_flowchart), static_cast<wxWindow*>(m_annotate),
                           static_cast<wxWindow*>(m_application)}) {
        // The cached best size may date from before the lists were filled and the pickers put in,
        // so it is dropped before measuring.
        page->InvalidateBestSize();
        // IncTo only enlarges, separately in width and height: 300x200 with a page needing 280x240
        // gives 300x240.
        pages.IncTo(m_tabs->CalcSizeFromPage(page->GetBestSize()));
    }
    m_tabs->SetMinSize(pages);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Defaults(); }, plat::ui::WxIdOf(1137));
    // Ticking the box applies the current settings at once; unticking it only gathers them, as
    // ApplyNow then stops at its check.
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyNow(-1); }, plat::ui::WxIdOf(1202));
    auto help = [] {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(kHelpContext, 15);
    };
    Bind(
        wxEVT_BUTTON, [help](wxCommandEvent&) { help(); }, plat::ui::WxIdOf(1136));
    Bind(wxEVT_CHAR_HOOK, [help](wxKeyEvent& e) {
        // Other keys are passed on with Skip; without it the dialog's fields would receive no
        // typing.
        if (e.GetKeyCode() != WXK_F1) return e.Skip();
        help();
    });
    Layout();
    Fit();
    return true;
}

bool DlgOptions::ApplyAll() {
    m_flowchart->Apply();
    m_annotate->Apply();
    m_application->Apply();
    return true;
}

void DlgOptions::ApplyNow(int fontSize) {
    // The pages are gathered into options even when nothing is passed on.
    ApplyAll();
    if (!Ticked(this, 1202)) return;
    // Overrides the size just read from the edit, which is still the old one during a list
    // selection. Going from 10 to 15, the edit gives 10 and the argument 15.
    if (fontSize > 0) options.SetFontSize(fontSize);
    // The program's options are replaced before the callback runs, so code called there can
    // already read the new values.
    if (appOptions) *appOptions = options;
    if (applySettings) applySettings();
}

void DlgOptions::Defaults() {
    // The pages are reloaded before ApplyNow because it reads the controls; otherwise the old
    // values on screen would overwrite the defaults.
    options.ResetAll();
    m_application->Init();
    m_flowchart->Init();
    m_annotate->Init();
    ApplyNow(-1);
}

void DlgOptions::OnOK() {
    // Gathers the pages once more, so fields whose changes call no handler, such as the web
    // address, are in options before the dialog closes.
    ApplyAll();
    plat::ui::Dialog::OnOK();
}
