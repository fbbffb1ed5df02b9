#pragma once
// What a flowchart view needs of the frame around it: the document's other views, the
// view under a screen point, the status bar, the explorer and the panel. The main frame
// implements it (a view finds it as its top-level window or is given one); without a host a
// view works on its own.
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class BVFlowline;
class CBrevantoView;

class FlowViewHost {
public:
    virtual ~FlowViewHost() = default;
    // Every flowchart view of the open document.
    virtual std::vector<CBrevantoView*> GetFlowViews() = 0;
    // The flowchart window whose rectangle holds the screen point, or null.
    virtual CBrevantoView* FindViewAtPoint(const wxPoint& screen);
    // The view of the active child window, or null.
    virtual CBrevantoView* GetActiveFlowView() { return nullptr; }
    virtual void SetStatusText(const std::wstring& text) {}
    virtual void SetMainTitle(const std::wstring& text) {}
    // The child frame's title (the macro's name).
    virtual void SetViewTitle(CBrevantoView& view, const std::wstring& text) {}
    virtual void InvalidateExplorer() {}
    // The panel pane has the focus and a selected item: Delete goes to it.
    virtual bool PanelHasFocusedSelection() { return false; }
    virtual void DeletePanelSelection() {}
    // Opens the macro's description editor.
    virtual void EditMacroDescription(BVFlowline* macro) {}

    // The bars and panes a print preview puts away and brings back (explorer panes: 0 the
    // project explorer, 1 the markers, 2 the web links).
    virtual bool IsComponentsToolBarVisible() { return false; }
    virtual bool IsIconToolBarVisible() { return false; }
    virtual bool IsMainToolBarVisible() { return false; }
    virtual bool IsChipViewVisible() { return false; }
    virtual bool IsPanelVisible() { return false; }
    virtual bool IsExplorerPaneVisible(int pane) { return false; }
    virtual void ShowComponentsToolBar(bool show) {}
    virtual void ShowIconToolBar(bool show) {}
    virtual void ShowMainToolBar(bool show) {}
    virtual void ShowChipView(bool show) {}
    virtual bool ShowPanel(bool show) { return false; }
    virtual void ShowExplorerPane(int pane, bool show) {}
    // Shows or hides a pane with one of its pages (-1 keeps the page), rebuilt at once when asked.
    virtual void ShowExplorerList(int pane, bool show, int page, bool atOnce) {}
    // Greys (false) or enables every item of the main window's menu bar, by position.
    virtual void EnableMenuBar(bool enable) {}
    // Hides the main window and shows it again restored.
    virtual void ReshowMainWindow() {}
    // The child frame around the view: maximised, and maximising or restoring it.
    virtual bool IsViewFrameMaximized(CBrevantoView& view) { return false; }
    virtual void MaximizeViewFrame(CBrevantoView& view) {}
    virtual void RestoreViewFrame(CBrevantoView& view) {}
};
