#pragma once
// The main frame's macro windows, pages of its notebook, as the project document and the
// flowchart views see them: which views there are and which is active, showing, closing and
// refreshing a macro's windows and their stored placements, the tab titles, the frame's
// caption and status text, the document's menu, the wait cursor and the settings; and a
// view's child frame, maximised when its page fills the notebook (no other tab group).
#include <wx/gdicmn.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/FrameOwner.h"
#include "document/BVDocumentFrame.h"
#include "editor/ui/FlowViewHost.h"

class CChildFrame;
class wxAuiNotebook;
class wxFrame;
class wxWindow;

class FrameMacroViews : public BVDocumentViews, public FlowViewList, public FlowViewTexts, public FlowViewFrames {
public:
    // setMenu: the frame loads the document's menu and accelerators.
    FrameMacroViews(wxFrame& frame, FrameOwner& owner, std::function<void(UINT menu, UINT accelerators)> setMenu)
        : m_frame(frame), m_owner(owner), m_setMenu(std::move(setMenu)) {}
    ~FrameMacroViews() override;

    // The notebook the macro windows are pages of, and the host their views are given.
    void SetNotebook(wxAuiNotebook* notebook) { m_notebook = notebook; }
    wxAuiNotebook* GetNotebook() const { return m_notebook; }
    void SetViewHost(FlowViewHost* host) { m_viewHost = host; }
    // What shows the main window again (the bars' holder lays it out anew).
    void SetMainWindowReshow(std::function<void()> reshow) { m_reshow = std::move(reshow); }
    // The notebook's tab groups, each its pages in tab order, in the order of their first page.
    std::vector<std::vector<wxWindow*>> GetTabGroups() const;
    CChildFrame* CreateChildFrame(BVFlowline* macro);
    CChildFrame* GetActiveChild() const;
    std::vector<CChildFrame*> GetChildFrames() const;
    // The first shown flowchart view whose window holds the screen point, or null.
    CBrevantoView* FindViewAtPoint(int x, int y);
    // The notebook's flowchart views: the tab groups in the order of their first page, each
    // group's pages in tab order (firstOfGroupOnly: each group's active page alone).
    std::vector<CBrevantoView*> ViewsInTabOrder(bool firstOfGroupOnly) const;
    // A view of the macro: of that view kind (0 or more), else the first (-1) or the n-th
    // (-n) of its views; null when there is none.
    CBrevantoView* FindView(BVFlowline* macro, int index) const;
    // A new macro window of the open project showing the macro; null without a project.
    CBrevantoView* OpenMacroWindow(BVFlowline* macro);
    std::wstring GetStatusText() const;
    // Ends the wait cursors still shown.
    void EndWaitCursors();

    // --- BVDocumentViews
    BVFlowline* GetActiveMacro() override;
    ViewPlacementList GetViewPlacements() override;
    bool ShowMacroView(BVFlowline* macro, int viewKind, bool open, const ViewPlacement* placement) override;
    void CloseMacroViews(BVFlowline* macro, int viewKind) override;
    void ReplaceMacroInViews(BVFlowline* from, BVFlowline* to) override;
    bool HasMacroViews(BVFlowline* macro) override;
    void RefreshViews(BVFlowline* macro, bool relayout) override;
    bool SelectCommandInView(BVFlowline* macro, BVCommand* icon, int part, bool whole) override;
    void SetCaption(const std::wstring& text) override;
    void SetDocumentMenu(UINT menu, UINT accelerators) override { m_setMenu(menu, accelerators); }
    void SetWaitCursor(bool on) override;
    void ApplySettings(bool initial) override;
    // --- FlowViewList
    std::vector<CBrevantoView*> GetFlowViews() override;
    CBrevantoView* FindViewAtPoint(const wxPoint& screen) override { return FindViewAtPoint(screen.x, screen.y); }
    CBrevantoView* GetActiveFlowView() override;
    // --- FlowViewTexts
    void SetStatusText(const std::wstring& text) override;
    void SetMainTitle(const std::wstring& text) override { SetCaption(text); }
    void SetViewTitle(CBrevantoView& view, const std::wstring& text) override;
    // --- FlowViewFrames
    void ReshowMainWindow() override {
        if (m_reshow) m_reshow();
    }
    bool IsViewFrameMaximized(CBrevantoView& view) override;
    // All pages into the view's tab group; the groups come back with RestoreViewFrame.
    void MaximizeViewFrame(CBrevantoView& view) override;
    void RestoreViewFrame(CBrevantoView& view) override;

private:
    // A tab group put away by MaximizeViewFrame, and the side of the view's group it was on.
    struct SplitGroup {
        std::vector<wxWindow*> pages;
        int side = 0;
    };
    // Moves a page to the end of the tab group of target.
    void MovePageToGroupOf(wxWindow* page, wxWindow* target);

    // The notebook page of a view; -1 when it has none.
    int PageOfView(CBrevantoView* view) const;

    wxFrame& m_frame;
    FrameOwner& m_owner;
    std::function<void(UINT, UINT)> m_setMenu;
    wxAuiNotebook* m_notebook = nullptr;
    FlowViewHost* m_viewHost = nullptr;
    int m_waitCursors = 0;
    std::function<void()> m_reshow;
    std::vector<SplitGroup> m_splitGroups;
};
