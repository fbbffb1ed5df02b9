/*
 * Finds, and on request replaces, text in the icons of the open project from a modeless dialog.
 * The four find and replace handlers first call Start, which checks the document and copies the
 * texts and the kind filter into m_core; each then sets the core's flags and lets it do the
 * matching. Finding moves the selection or fills the results list, while replacing ends in Apply,
 * which commits the core's changes as one undo step. The strip of kinds keeps its own button
 * states and is read when a search starts.
 */
#include "app/ui/SearchReplace.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>

#include "app/CBrevantoApp.h"
#include "app/ui/CMainFrame.h"
#include "document/CBrevantoDoc.h"
#include "editor/ui/CBrevantoView.h"
#include "model/BVCommand.h"
#include "model/BVCommandRef.h"
#include "model/BVFlowline.h"
#include "model/CommandRefList.h"
#include "model/VarManager.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace {

// Null when the template has no such control; callers test the result or pass it through a
// dynamic_cast, which keeps null as null.
wxWindow* SearchItem(const wxWindow* dialog, int id) {
    return dialog->FindWindow(plat::ui::WxIdOf(static_cast<UINT>(id)));
}

// Used both as the document's list number and as the explorer's list to show, so the two must
// agree.
constexpr int kFindResults = 1;
constexpr int kMarkersPane = 1;

}  // namespace

// --- Kinds strip ------------------------------------------------------------------------------

bool SearchReplace_CmdList::Create(wxWindow* parent, int id) {
    // Two pixels of margin on each side: 16 * 24 + 4 = 388 wide and 28 high. ButtonAt and OnPaint
    // use the same offset of 2.
    if (!wxPanel::Create(parent, plat::ui::WxIdOf(static_cast<UINT>(id)), wxDefaultPosition,
                         wxSize(kButtons * kSize + 4, kSize + 4), wxBORDER_NONE))
        return false;
    SetMinSize(wxSize(kButtons * kSize + 4, kSize + 4));
    // Needed by the wxAutoBufferedPaintDC in OnPaint, which draws the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (auto module = plat::ui::GetResourceModule()) {
        wxImage strip = module->LoadImage(143);
        if (strip.IsOk()) {
            // The light grey of the image becomes transparent. The mask has to be set before the
            // conversion to a bitmap, which takes it over.
            strip.SetMaskColour(0xC0, 0xC0, 0xC0);
            m_strip = wxBitmap(strip);
        }
    }
    Bind(wxEVT_PAINT, &SearchReplace_CmdList::OnPaint, this);
    // Captures the mouse so that the drag and the button's release still arrive here when the
    // pointer has left the strip.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        const int at = ButtonAt(e.GetPosition());
        if (at >= 0 && IsEnabled()) {
            PressButton(at);
            if (!HasCapture()) CaptureMouse();
        }
    });
    // Leaving the row of buttons ends the drag for good: coming back with the button still down
    // toggles nothing, as the capture is gone.
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        if (!HasCapture()) return;
        const int at = ButtonAt(e.GetPosition());
        if (at < 0) {
            Release();
            ReleaseMouse();
        } else {
            DragOnto(at);
        }
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        Release();
        if (HasCapture()) ReleaseMouse();
    });
    // wxWidgets requires a window that captures the mouse to handle the loss of it; the drag
    // simply ends.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { Release(); });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        const int at = ButtonAt(e.GetPosition());
        if (at >= 0 && IsEnabled()) DoubleClick(at);
    });
    return true;
}

// Gives the button under a point, or -1. For x = 50, (50 - 2) / 24 is button 2; x = 386 gives 16,
// which is past the last. The test for x < 2 is needed because the division would round -1 / 24 to
// button 0.
int SearchReplace_CmdList::ButtonAt(wxPoint point) const {
    if (point.y < 2 || point.y >= 2 + kSize || point.x < 2) return -1;
    const int at = (point.x - 2) / kSize;
    return at < kButtons ? at : -1;
}

void SearchReplace_CmdList::ResetKinds() {
    m_disabled.fill(false);
    m_saved.fill(false);
    m_allShownDisabled = false;
    m_firstShow = true;
    Refresh();
}

// Turns "disabled" into "included". While the section is collapsed every kind reads false, and
// FindFlags then leaves out kSearchKinds.
void SearchReplace_CmdList::ReadKinds(std::array<bool, 16>& kinds) const {
    for (int i = 0; i < kButtons; ++i) kinds[static_cast<size_t>(i)] = !m_disabled[static_cast<size_t>(i)];
}

void SearchReplace_CmdList::EnableKinds() {
    // The first time after a reset every kind is included, whatever the collapsed strip showed.
    if (m_firstShow) m_saved.fill(false);
    // Brings back the choice saved by DisableKinds; clearing m_allShownDisabled lets the next
    // collapse save the buttons again.
    m_disabled = m_saved;
    m_allShownDisabled = false;
    m_firstShow = false;
    Enable(true);
    Refresh();
}

// Greys the whole strip but remembers the user's choice. The flag guards against a second call in
// a row, which would otherwise save the all-disabled display over that choice.
void SearchReplace_CmdList::DisableKinds() {
    Enable(false);
    if (!m_allShownDisabled) m_saved = m_disabled;
    m_disabled.fill(true);
    m_allShownDisabled = true;
    Refresh();
}

// Remembers the button as the drag's current one, so mouse moves within the same cell do not
// toggle it again.
void SearchReplace_CmdList::PressButton(int index) {
    m_disabled[static_cast<size_t>(index)] = !m_disabled[static_cast<size_t>(index)];
    m_dragButton = index;
    Refresh();
}

// Only the change from one button to another toggles. Pressing 3, dragging to 4 and back to 3
// toggles button 3 twice, leaving it as it was, and button 4 once.
void SearchReplace_CmdList::DragOnto(int index) {
    if (index == m_dragButton || m_dragButton < 0) return;
    PressButton(index);
}

void SearchReplace_CmdList::Release() {
    m_dragButton = -1;
}

// Sets every button outright, so the toggle made by the first click of the pair does not matter.
void SearchReplace_CmdList::DoubleClick(int index) {
    m_disabled.fill(true);
    m_disabled[static_cast<size_t>(index)] = false;
    Refresh();
}

void SearchReplace_CmdList::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    for (int i = 0; i < kButtons; ++i) {
        const wxRect r(2 + i * kSize, 2, kSize, kSize);
        // Button i uses cell i + 1 of the strip, skipping cell 0, so the last button needs 17
        // cells, 408 pixels. A missing or shorter image falls back to plain grey or white boxes.
        if (m_strip.IsOk() && m_strip.GetWidth() >= (i + 2) * kSize) {
            wxBitmap cell = m_strip.GetSubBitmap(wxRect((i + 1) * kSize, 0, kSize, kSize));
            if (m_disabled[static_cast<size_t>(i)]) cell = wxBitmap(cell.ConvertToImage().ConvertToDisabled());
            dc.DrawBitmap(cell, r.x, r.y, true);
        } else {
            dc.SetBrush(m_disabled[static_cast<size_t>(i)] ? *wxLIGHT_GREY_BRUSH : *wxWHITE_BRUSH);
            dc.DrawRectangle(wxRect(r).Deflate(2));
        }
    }
}

// --- Dialog -----------------------------------------------------------------------------------

SearchReplace::SearchReplace(CBrevantoDoc* document) : plat::ui::Dialog(319, nullptr), m_document(document) {}

// Reads the tick even when the box is disabled; a missing box counts as not ticked.
bool SearchReplace::Ticked(int id) const {
    auto* box = dynamic_cast<wxCheckBox*>(SearchItem(this, id));
    return box && box->GetValue();
}

std::wstring SearchReplace::Text(int id) const {
    auto* combo = dynamic_cast<wxComboBox*>(SearchItem(this, id));
    return combo ? combo->GetValue().ToStdWstring() : std::wstring();
}

// Refills the drop-down from the project's variables. Clearing the list may drop the typed text,
// so it is kept and put back with ChangeValue, which sends no text event.
void SearchReplace::FillNames(wxComboBox* combo) {
    if (!combo || !m_document) return;
    std::vector<std::wstring> names;
    m_document->GetVarManager().FillCombo(names, true, true, true, true, true);
    const wxString keep = combo->GetValue();
    combo->Clear();
    for (const std::wstring& name : names) combo->Append(wxString(name));
    combo->ChangeValue(keep);
}

// Builds the strip, sets the starting ticks and binds the controls. The strip must exist and be
// reset before OnKindsBox runs, since that uses m_strip without a test and saves its button states
// on the first collapse.
bool SearchReplace::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    wxWindow* section = SearchItem(this, 33257);
    m_strip = new SearchReplace_CmdList;
    m_strip->Create(section ? section : this, 100);
    if (section) {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->AddStretchSpacer();
        sizer->Add(m_strip, 0, wxTOP, 4);
        sizer->AddStretchSpacer();
        section->SetSizer(sizer);
        m_sectionHeight = m_strip->GetMinSize().y + 8;
        section->SetMinSize(wxSize(-1, m_sectionHeight));
    }
    m_strip->ResetKinds();
    for (int id : {33253, 33254})
        if (auto* box = dynamic_cast<wxCheckBox*>(SearchItem(this, id))) box->SetValue(true);
    if (auto* box = dynamic_cast<wxCheckBox*>(SearchItem(this, 33244))) box->SetValue(false);
    OnReplaceBox();
    for (int id : {33242, 33243}) {
        auto* combo = dynamic_cast<wxComboBox*>(SearchItem(this, id));
        FillNames(combo);
        if (combo)
            combo->Bind(wxEVT_COMBOBOX_DROPDOWN, [this, combo](wxCommandEvent& e) {
                // Refilled at each opening, so variables added or removed since the dialog was
                // made are taken into account.
                FillNames(combo);
                e.Skip();
            });
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(SearchItem(this, 33256))) box->SetValue(false);
    OnKindsBox();
    const std::pair<int, void (SearchReplace::*)()> buttons[] = {{33246, &SearchReplace::OnFindNext},
                                                                 {33247, &SearchReplace::OnFindAll},
                                                                 {33248, &SearchReplace::OnReplace},
                                                                 {33249, &SearchReplace::OnReplaceAll}};
    for (const auto& [id, handler] : buttons)
        Bind(
            wxEVT_BUTTON, [this, handler = handler](wxCommandEvent&) { (this->*handler)(); },
            plat::ui::WxIdOf(static_cast<UINT>(id)));
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnReplaceBox(); }, plat::ui::WxIdOf(33244));
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnKindsBox(); }, plat::ui::WxIdOf(33256));
    auto help = [] {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(10, 1);
    };
    Bind(
        wxEVT_BUTTON, [help](wxCommandEvent&) { help(); }, plat::ui::WxIdOf(1136));
    // Runs before the focused control sees the key, so Enter always goes to OnOK, whichever
    // control has the focus.
    Bind(wxEVT_CHAR_HOOK, [this, help](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F1) return help();
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) return OnOK();
        e.Skip();
    });
    // Closing hides the dialog; the frame destroys it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    Layout();
    Fit();
    // Taken while the kinds section is hidden, so the minimum is the collapsed size and the dialog
    // can shrink back to it.
    SetMinSize(GetSize());
    FocusFindText();
    return true;
}

void SearchReplace::FocusFindText() {
    if (auto* combo = dynamic_cast<wxComboBox*>(SearchItem(this, 33242))) {
        combo->SetFocus();
        combo->SelectNone();
    }
}

// Enter replaces while the replace box is ticked and otherwise finds the next match.
void SearchReplace::OnOK() {
    if (Ticked(33244))
        OnReplace();
    else
        OnFindNext();
}

// Searching in details is offered only without replacing. Its box is disabled but may keep its
// tick, which is why ReplaceFlags masks that flag out.
void SearchReplace::OnReplaceBox() {
    const bool on = Ticked(33244);
    for (int id : {33243, 33248, 33249})
        if (wxWindow* w = SearchItem(this, id)) w->Enable(on);
    if (wxWindow* w = SearchItem(this, 33255)) w->Enable(!on);
}

void SearchReplace::OnKindsBox() {
    wxWindow* section = SearchItem(this, 33257);
    if (Ticked(33256)) {
        m_strip->EnableKinds();
        if (section) section->Show();
    } else {
        m_strip->DisableKinds();
        if (section) section->Hide();
    }
    Layout();
    Fit();
}

std::uint32_t SearchReplace::FindFlags() const {
    std::uint32_t flags = 0;
    if (Ticked(33251)) flags |= kSearchWholeWord;
    if (Ticked(33252)) flags |= kSearchMatchCase;
    if (Ticked(33256)) flags |= kSearchKinds;
    if (Ticked(33253)) flags |= kSearchPlainTexts;
    if (Ticked(33254)) flags |= kSearchExpressions;
    if (Ticked(33255)) flags |= kSearchDetails;
    return flags;
}

std::uint32_t SearchReplace::ReplaceFlags() const {
    return (FindFlags() & ~static_cast<std::uint32_t>(kSearchDetails)) | kSearchReplace;
}

// Prepares the core for one run and gives the active view's macro. On false the caller must stop,
// even though macro may already be set. An empty search text is refused, and the change set is
// renewed so nothing from an earlier run is applied.
bool SearchReplace::Start(BVFlowline*& macro) {
    CBrevantoApp* app = CBrevantoApp::Get();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    CBrevantoView* view = frame ? frame->GetMacroViews().GetActiveFlowView() : nullptr;
    macro = view ? view->GetMacro() : nullptr;
    // Only for the document the dialog was made for, while it is open.
    if (!macro || !m_document || m_document != CBrevantoApp::GetDocument()) return false;
    m_core.findText = Text(33242);
    if (m_core.findText.empty()) return false;
    m_core.replaceText = Text(33243);
    m_strip->ReadKinds(m_core.enabledKinds);
    m_core.changes = ValidatorListSet();
    return true;
}

// Searches from start, or from the macro's first icon, or its last when searching up, if start is
// null. The match may lie in another macro, so its owner is looked up before going there, and it
// is selected only if GoToCommand has not done so. Without a match the selection stays cleared.
void SearchReplace::FindNextFrom(BVFlowline* macro, BVCommand* start, std::uint32_t flags) {
    const bool up = Ticked(33245);
    if (!start) start = up ? macro->GetLastCommand() : macro->GetFirstCommand();
    m_core.flags = flags;
    BVCommand* found = m_core.FindNextIcon(m_document, start, start, Ticked(33250), up);
    macro->ClearSelection();
    if (found) {
        BVFlowline* owner = m_document->FindMacroOfCommand(found);
        m_document->GoToCommand(owner, found);
        if (owner && owner->GetFirstSelected() != found) owner->SelectCommand(found);
    } else {
        m_document->RefreshViews(nullptr, false);
    }
}

void SearchReplace::OnFindNext() {
    BVFlowline* macro = nullptr;
    if (!Start(macro)) return;
    FindNextFrom(macro, macro->GetFirstSelected(), FindFlags());
}

void SearchReplace::ShowResults() {
    CBrevantoApp* app = CBrevantoApp::Get();
    if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) {
        frame->GetExplorerPanes().ShowExplorerList(kMarkersPane, kFindResults);
        frame->GetExplorerPanes().InvalidateExplorer();
        frame->Refresh();
    }
}

// Empties the results list before collecting, so it holds this search's matches only; the
// selection is not used as a starting point.
void SearchReplace::OnFindAll() {
    BVFlowline* macro = nullptr;
    if (!Start(macro)) return;
    m_core.flags = FindFlags();
    CommandRefList* results = m_document->GetCommandRefList(kFindResults);
    if (results) results->Clear();
    m_core.CollectMatches(m_document, macro, Ticked(33250), results);
    ShowResults();
}

// The undo step is saved only after all changes went in, so one undo covers the whole batch. On
// failure the document is not marked modified here, and failing and text are left for ShowFailure.
bool SearchReplace::Apply(BVCommand*& failing, std::wstring& text) {
    if (!m_core.ApplyChanges(*m_document, failing, text)) return false;
    m_document->SetProgramModified(true, false);
    m_document->SaveUndoStep();
    return true;
}

void SearchReplace::ShowFailure(BVCommand* icon, const std::wstring& text) {
    ShowMessageBox(LanguageText(33362) + L"\r\n" + LanguageText(33327) + L"\r\n" + text, MB_OK);
    if (icon) m_document->GoToCommand(nullptr, icon);
}

// Replaces only if the first selected icon matches, then moves on to the next match. With nothing
// suitable selected, the first press therefore just finds an icon and the next one changes it.
void SearchReplace::OnReplace() {
    BVFlowline* macro = nullptr;
    if (!Start(macro)) return;
    BVCommand* start = macro->GetFirstSelected();
    m_core.flags = ReplaceFlags();
    if (start && m_core.MatchIcon(start)) {
        BVCommand* failing = nullptr;
        std::wstring text;
        if (Apply(failing, text))
            m_document->RefreshViews(nullptr, true);
        else
            ShowFailure(failing, text);
    }
    // Without kSearchReplace, so the next icon is only found, not changed; details stay out as
    // they did for the replacement.
    FindNextFrom(macro, start, FindFlags() & ~static_cast<std::uint32_t>(kSearchDetails));
}

// Collects the matches and their changes in one pass, then applies them together. The results are
// shown before applying, so the list appears even when nothing changed or a change is refused.
void SearchReplace::OnReplaceAll() {
    BVFlowline* macro = nullptr;
    if (!Start(macro)) return;
    m_core.flags = ReplaceFlags();
    CommandRefList* results = m_document->GetCommandRefList(kFindResults);
    if (results) results->Clear();
    const int changed = m_core.CollectMatches(m_document, macro, Ticked(33250), results);
    ShowResults();
    if (changed == 0) return;
    BVCommand* failing = nullptr;
    std::wstring text;
    if (Apply(failing, text))
        m_document->RefreshViews(nullptr, true);
    else
        ShowFailure(failing, text);
}
