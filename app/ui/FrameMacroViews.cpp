/*
 * Finds, opens, titles and closes the notebook pages that show macros, and moves pages between tab
 * groups. Lookups by macro run over ViewsInTabOrder, which rebuilds its list from the notebook at
 * each call, and page numbers are looked up shortly before use, because adding, removing or moving
 * pages shifts them. The notebook and the view host must be set before a window is opened.
 * MaximizeViewFrame stores the other tab groups for RestoreViewFrame to split off again.
 */
#include "app/ui/FrameMacroViews.h"

#include <wx/aui/auibook.h>
#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <algorithm>

#include "app/ui/CBrevantoView.h"
#include "app/ui/CChildFrame.h"
#include "model/BVFlowline.h"

namespace {

// A negative viewKind matches every kind; a null macro matches the views that show none.
bool FrameViewShowsMacro(CBrevantoView* view, BVFlowline* macro, int viewKind) {
    return view && view->GetMacro() == macro && (viewKind < 0 || view->GetViewKind() == viewKind);
}

}  // namespace

FrameMacroViews::~FrameMacroViews() {
    EndWaitCursors();
}

void FrameMacroViews::EndWaitCursors() {
    while (m_waitCursors > 0) SetWaitCursor(false);
}

CChildFrame* FrameMacroViews::CreateChildFrame(BVFlowline* macro) {
    auto* child = new CChildFrame(m_notebook, m_viewHost);
    m_notebook->AddPage(child, macro ? wxString(macro->GetName()) : wxString(), true);
    return child;
}

CChildFrame* FrameMacroViews::GetActiveChild() const {
    if (!m_notebook) return nullptr;
    const int page = m_notebook->GetSelection();
    return page == wxNOT_FOUND ? nullptr : dynamic_cast<CChildFrame*>(m_notebook->GetPage(static_cast<size_t>(page)));
}

std::vector<CChildFrame*> FrameMacroViews::GetChildFrames() const {
    std::vector<CChildFrame*> children;
    if (!m_notebook) return children;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i)
        if (auto* child = dynamic_cast<CChildFrame*>(m_notebook->GetPage(i))) children.push_back(child);
    return children;
}

// Collects each tab control once, by walking the pages in notebook order, then reads each
// control's pages in its own tab order. With pages 0 and 2 in one group and 1 and 3 in the other,
// the result is 0, 2, 1, 3. Pages without a view are left out.
std::vector<CBrevantoView*> FrameMacroViews::ViewsInTabOrder(bool firstOfGroupOnly) const {
    std::vector<CBrevantoView*> views;
    if (!m_notebook) return views;
    std::vector<wxAuiTabCtrl*> groups;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        wxAuiTabCtrl* ctrl = nullptr;
        int index = 0;
        if (m_notebook->FindTab(m_notebook->GetPage(i), &ctrl, &index) && ctrl &&
            std::find(groups.begin(), groups.end(), ctrl) == groups.end())
            groups.push_back(ctrl);
    }
    for (wxAuiTabCtrl* ctrl : groups) {
        const size_t count = ctrl->GetPageCount();
        for (size_t i = 0; i < count; ++i) {
            size_t idx = i;
            if (firstOfGroupOnly) {
                const int active = ctrl->GetActivePage();
                if (active < 0) break;
                idx = static_cast<size_t>(active);
            }
            auto* child = dynamic_cast<CChildFrame*>(ctrl->GetWindowFromIdx(idx));
            if (child && child->GetActiveView()) {
                CBrevantoView* view = child->GetActiveView();
                // Removing the view before adding it keeps it in the list once, at its last place.
                views.erase(std::remove(views.begin(), views.end(), view), views.end());
                views.push_back(view);
            }
            if (firstOfGroupOnly) break;
        }
    }
    return views;
}

// An index of 0 or more is compared with the view kind; a negative one counts the macro's views.
// So 2 finds its first view of kind 2, and -3 its third view: wanted starts at 3 and drops at each
// match until it reaches 0.
CBrevantoView* FrameMacroViews::FindView(BVFlowline* macro, int index) const {
    int wanted = index <= -2 ? -index : 1;
    for (CBrevantoView* view : ViewsInTabOrder(false)) {
        if (view->GetMacro() != macro) continue;
        if (index >= 0) {
            if (view->GetViewKind() == index) return view;
            continue;
        }
        if (--wanted == 0) return view;
    }
    return nullptr;
}

CBrevantoView* FrameMacroViews::OpenMacroWindow(BVFlowline* macro) {
    if (!m_notebook || !m_owner.GetOpenDocument() || !macro) return nullptr;
    CBrevantoView* view = CreateChildFrame(macro)->GetActiveView();
    view->SetFlowline(macro);
    return view;
}

CBrevantoView* FrameMacroViews::FindViewAtPoint(int x, int y) {
    for (CBrevantoView* view : ViewsInTabOrder(true)) {
        if (view->IsShownOnScreen() && view->GetScreenRect().Contains(x, y)) return view;
    }
    return nullptr;
}

// Field 1 is the second one, counted from 0. Update paints the bar at once, so a text set during
// long work shows before the next event is handled.
void FrameMacroViews::SetStatusText(const std::wstring& text) {
    if (wxStatusBar* bar = m_frame.GetStatusBar()) {
        bar->SetStatusText(text, 1);
        bar->Update();
    }
}

std::wstring FrameMacroViews::GetStatusText() const {
    wxStatusBar* bar = m_frame.GetStatusBar();
    return bar ? bar->GetStatusText(1).ToStdWstring() : std::wstring();
}

BVFlowline* FrameMacroViews::GetActiveMacro() {
    CChildFrame* child = GetActiveChild();
    return child && child->GetActiveView() ? child->GetActiveView()->GetMacro() : nullptr;
}

int FrameMacroViews::PageOfView(CBrevantoView* view) const {
    if (!m_notebook || !view) return -1;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        auto* child = dynamic_cast<CChildFrame*>(m_notebook->GetPage(i));
        if (child && child->GetActiveView() == view) return static_cast<int>(i);
    }
    return -1;
}

ViewPlacementList FrameMacroViews::GetViewPlacements() {
    ViewPlacementList list;
    for (CBrevantoView* view : ViewsInTabOrder(false)) {
        if (!view->GetMacro()) continue;
        ViewPlacement record;
        record.macroName = view->GetMacro()->GetName();
        record.viewKind = view->GetViewKind();
        record.placement.showCmd = 1;  // shown normally: the window is a tab
        const wxRect r = view->GetParent() ? view->GetParent()->GetRect() : view->GetRect();
        // GetRight and GetBottom give the last pixel inside the rectangle, while the stored edges
        // lie one past it: left 10 and width 100 give 109, stored as 110.
        record.placement.normalPosition = {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
        record.zoom = view->GetZoom();
        const POINT scroll = view->GetDeviceScrollPosition();
        record.scrollX = scroll.x;
        record.scrollY = scroll.y;
        list.push_back(record);
    }
    return list;
}

bool FrameMacroViews::ShowMacroView(BVFlowline* macro, int viewKind, bool open, const ViewPlacement* placement) {
    if (!macro) return false;
    // Every negative kind becomes -1, since FindView would read -3 as the third view rather than
    // as any kind.
    CBrevantoView* view = FindView(macro, viewKind < 0 ? -1 : viewKind);
    if (view) {
        const int page = PageOfView(view);
        if (page >= 0) {
            m_notebook->SetPageText(static_cast<size_t>(page), wxString(macro->GetName()));
            m_notebook->SetSelection(static_cast<size_t>(page));
        }
    } else if (open) {
        view = OpenMacroWindow(macro);
        if (view && viewKind > 0) view->SetViewKind(viewKind);
    }
    if (!view) return false;
    // The stored zoom and scroll position (the tab takes the window's place).
    if (placement) {
        // The scroll position was read in device units at the stored zoom, so the zoom is set
        // first. A zoom of 0 or less keeps the view's own.
        if (placement->zoom > 0) view->SetZoom(placement->zoom);
        view->ScrollToDevicePosition({placement->scrollX, placement->scrollY});
    }
    return true;
}

void FrameMacroViews::CloseMacroViews(BVFlowline* macro, int viewKind) {
    if (!m_notebook) return;
    // Runs from the last page down, as deleting a page lowers the numbers of those after it: going
    // upwards, deleting page 1 would skip the old page 2. An empty notebook ends the loop at once.
    for (size_t i = m_notebook->GetPageCount(); i-- > 0;) {
        auto* child = dynamic_cast<CChildFrame*>(m_notebook->GetPage(i));
        if (child && FrameViewShowsMacro(child->GetActiveView(), macro, viewKind)) m_notebook->DeletePage(i);
    }
}

// A null to leaves the pages open with an empty title; a null from picks the views without a
// macro.
void FrameMacroViews::ReplaceMacroInViews(BVFlowline* from, BVFlowline* to) {
    for (CBrevantoView* view : ViewsInTabOrder(false)) {
        if (view->GetMacro() != from) continue;
        view->SetFlowline(to);
        const int page = PageOfView(view);
        if (page >= 0) m_notebook->SetPageText(static_cast<size_t>(page), to ? wxString(to->GetName()) : wxString());
    }
}

bool FrameMacroViews::HasMacroViews(BVFlowline* macro) {
    return FindView(macro, -1) != nullptr;
}

// With a null macro every view gets the relayout flag.
void FrameMacroViews::RefreshViews(BVFlowline* macro, bool relayout) {
    // Views of other macros are repainted; the macro's own are laid out again when asked.
    for (CBrevantoView* view : GetFlowViews()) {
        if (!macro || view->GetMacro() == macro)
            view->Refresh(relayout);
        else
            view->Refresh(false);
    }
}

// ShowMacroView and FindView both get -1, so they settle on the same first view. Without an icon
// the window still comes up, but the result is false.
bool FrameMacroViews::SelectCommandInView(BVFlowline* macro, BVCommand* icon, int, bool whole) {
    if (!ShowMacroView(macro, -1, true, nullptr)) return false;
    CBrevantoView* view = FindView(macro, -1);
    return view && icon && view->EnsureCommandVisible(icon, false, whole);
}

std::vector<CBrevantoView*> FrameMacroViews::GetFlowViews() {
    return ViewsInTabOrder(false);
}

CBrevantoView* FrameMacroViews::GetActiveFlowView() {
    CChildFrame* child = GetActiveChild();
    return child ? child->GetActiveView() : nullptr;
}

void FrameMacroViews::SetViewTitle(CBrevantoView& view, const std::wstring& text) {
    const int page = PageOfView(&view);
    if (page >= 0) m_notebook->SetPageText(static_cast<size_t>(page), wxString(text));
}

// wxWidgets nests busy cursors, so each begin needs its own end. The count covers those begun
// here: a surplus false does nothing, rather than end a cursor begun elsewhere.
void FrameMacroViews::SetWaitCursor(bool on) {
    if (on) {
        ++m_waitCursors;
        wxBeginBusyCursor();
    } else if (m_waitCursors > 0) {
        --m_waitCursors;
        wxEndBusyCursor();
    }
}

void FrameMacroViews::ApplySettings(bool initial) {
    m_owner.ApplySettings(initial);
}

void FrameMacroViews::SetCaption(const std::wstring& text) {
    m_frame.SetTitle(text.empty() ? wxString(wxT("Quorvane V5")) : wxString(text) + wxT(" - Quorvane V5"));
}

// --- FlowViewFrames -----------------------------------------------------------------------

std::vector<std::vector<wxWindow*>> FrameMacroViews::GetTabGroups() const {
    // Same group order as in ViewsInTabOrder, but with every page, view or not. Each control is
    // found through one of its pages, so no group is empty; MaximizeViewFrame relies on that for
    // front().
    std::vector<std::vector<wxWindow*>> groups;
    if (!m_notebook) return groups;
    std::vector<wxAuiTabCtrl*> controls;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        wxAuiTabCtrl* control = nullptr;
        int index = 0;
        if (!m_notebook->FindTab(m_notebook->GetPage(i), &control, &index) || !control ||
            std::find(controls.begin(), controls.end(), control) != controls.end())
            continue;
        controls.push_back(control);
        std::vector<wxWindow*> pages;
        for (size_t k = 0; k < control->GetPageCount(); ++k) pages.push_back(control->GetWindowFromIdx(k));
        groups.push_back(std::move(pages));
    }
    return groups;
}

bool FrameMacroViews::IsViewFrameMaximized(CBrevantoView& view) {
    return PageOfView(&view) >= 0 && GetTabGroups().size() == 1;
}

// RemovePage takes the window out of the notebook without destroying it, so it can be added again.
// The target must be a page of the notebook.
void FrameMacroViews::MovePageToGroupOf(wxWindow* page, wxWindow* target) {
    const int index = m_notebook->GetPageIndex(page);
    if (index == wxNOT_FOUND || page == target) return;
    const wxString text = m_notebook->GetPageText(static_cast<size_t>(index));
    const wxBitmap bitmap = m_notebook->GetPageBitmap(static_cast<size_t>(index));
    // Removing the page shown in its group shows another of that group; a new page goes to
    // the group of the page shown.
    m_notebook->RemovePage(static_cast<size_t>(index));
    // The target is looked up after the removal, since its number may have changed: with page 1
    // taken out, a target at 3 is now at 2.
    m_notebook->SetSelection(static_cast<size_t>(m_notebook->GetPageIndex(target)));
    m_notebook->AddPage(page, text, false, bitmap);
}

// Records all other groups and their sides before moving a page, as each move changes the layout
// being measured. With a single group it returns before clearing the record, so a second call
// keeps what the first stored.
void FrameMacroViews::MaximizeViewFrame(CBrevantoView& view) {
    const int page = PageOfView(&view);
    if (page < 0 || GetTabGroups().size() < 2) return;
    wxWindow* own = m_notebook->GetPage(static_cast<size_t>(page));
    wxAuiTabCtrl* ownControl = nullptr;
    int unused = 0;
    m_notebook->FindTab(own, &ownControl, &unused);
    const wxRect ownRect = ownControl->GetScreenRect();
    m_splitGroups.clear();
    for (const std::vector<wxWindow*>& group : GetTabGroups()) {
        if (std::find(group.begin(), group.end(), own) != group.end()) continue;
        wxAuiTabCtrl* control = nullptr;
        m_notebook->FindTab(group.front(), &control, &unused);
        const wxRect r = control->GetScreenRect();
        // Left and right are tested first, so a group both to the right and lower counts as right.
        // If the view's tab control spans x 0 to 399, one starting at 404 is to the right.
        const int side = r.x >= ownRect.GetRight()    ? wxRIGHT
                         : r.GetRight() <= ownRect.x  ? wxLEFT
                         : r.y >= ownRect.GetBottom() ? wxBOTTOM
                                                      : wxTOP;
        m_splitGroups.push_back({group, side});
    }
    for (const SplitGroup& group : m_splitGroups)
        for (wxWindow* w : group.pages) MovePageToGroupOf(w, own);
    m_notebook->SetSelection(static_cast<size_t>(m_notebook->GetPageIndex(own)));
}

// The swap empties the record at once, so it serves for one restore, even when the view no longer
// has a page.
void FrameMacroViews::RestoreViewFrame(CBrevantoView& view) {
    const int page = PageOfView(&view);
    std::vector<SplitGroup> groups;
    groups.swap(m_splitGroups);
    if (page < 0) return;
    wxWindow* own = m_notebook->GetPage(static_cast<size_t>(page));
    for (const SplitGroup& group : groups) {
        // Pages closed meanwhile stay closed.
        std::vector<wxWindow*> pages;
        // The view's own page is left out too, as it may belong to a stored group when another
        // view was maximised.
        for (wxWindow* w : group.pages)
            if (m_notebook->GetPageIndex(w) != wxNOT_FOUND && w != own) pages.push_back(w);
        if (pages.empty()) continue;
        // The first remaining page forms the new group on the recorded side and the others follow
        // in order: of A, B and C, A is split off, then B and C join it.
        m_notebook->Split(static_cast<size_t>(m_notebook->GetPageIndex(pages.front())), group.side);
        for (size_t i = 1; i < pages.size(); ++i) MovePageToGroupOf(pages[i], pages.front());
    }
    // Splitting and moving change the selection, so the view's page is selected again.
    m_notebook->SetSelection(static_cast<size_t>(m_notebook->GetPageIndex(own)));
}
