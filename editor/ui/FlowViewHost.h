#pragma once
// What a flowchart view needs of the frame around it, one role interface per kind of work:
// the document's other views, the frame's texts, the explorer, the macro's description
// editor, the panel, the bars a print preview puts away, and the child frames. A view is
// handed FlowViewHost, a reference to the object answering each role, and asks the role by
// name. The main frame hands it the small objects it owns; tests use the one headless
// implementation (editor/ui/HeadlessFlowViewHost.h). Without a host a view works on its own.
#include <wx/gdicmn.h>

#include <string>
#include <vector>

#include "platform/FrameRole.h"

class BVFlowline;
class CBrevantoView;

// The flowchart views of the open document.
class FlowViewList : public BVFrameRole {
public:
    // Every flowchart view of the open document.
    virtual std::vector<CBrevantoView*> GetFlowViews() = 0;
    // The flowchart window whose rectangle holds the screen point, or null
    // (FindFlowViewAtPoint over GetFlowViews).
    virtual CBrevantoView* FindViewAtPoint(const wxPoint& screen) = 0;
    // The view of the active child window, or null.
    virtual CBrevantoView* GetActiveFlowView() = 0;
};

// The first shown view of the list whose screen rectangle holds the point, or null.
CBrevantoView* FindFlowViewAtPoint(const std::vector<CBrevantoView*>& views, const wxPoint& screen);

// The status bar and the captions.
class FlowViewTexts : public BVFrameRole {
public:
    virtual void SetStatusText(const std::wstring& text) = 0;
    virtual void SetMainTitle(const std::wstring& text) = 0;
    // The child frame's title (the macro's name).
    virtual void SetViewTitle(CBrevantoView& view, const std::wstring& text) = 0;
};

// The explorer panes (0 the project explorer, 1 the markers, 2 the web links).
class FlowViewExplorer : public BVFrameRole {
public:
    virtual void InvalidateExplorer() = 0;
    virtual bool IsExplorerPaneVisible(int pane) = 0;
    virtual void ShowExplorerPane(int pane, bool show) = 0;
    // Shows or hides a pane with one of its pages (-1 keeps the page), rebuilt at once when asked.
    virtual void ShowExplorerList(int pane, bool show, int page, bool atOnce) = 0;
};

// The macro's description editor.
class FlowViewDescriptionEditor : public BVFrameRole {
public:
    virtual void EditMacroDescription(BVFlowline* macro) = 0;
};

// The simulation panel pane.
class FlowViewPanel : public BVFrameRole {
public:
    virtual bool IsPanelVisible() = 0;
    // Shows or hides the panel with its properties pane.
    virtual bool ShowPanel(bool show) = 0;
    // The panel's properties pane alone (a print preview puts it back as it was).
    virtual bool IsPanelPropertiesVisible() { return IsPanelVisible(); }
    virtual bool ShowPanelProperties(bool show) { return false; }
    // The panel pane has the focus and a selected item: Delete goes to it.
    virtual bool PanelHasFocusedSelection() = 0;
    virtual void DeletePanelSelection() = 0;
};

// The main toolbar, the icon toolbar and the menu bar.
class FlowViewBars : public BVFrameRole {
public:
    virtual bool IsIconToolBarVisible() = 0;
    virtual bool IsMainToolBarVisible() = 0;
    virtual void ShowIconToolBar(bool show) = 0;
    virtual void ShowMainToolBar(bool show) = 0;
    // Greys (false) or enables every item of the main window's menu bar, by position.
    virtual void EnableMenuBar(bool enable) = 0;
};

// The components toolbar.
class FlowViewComponentsBar : public BVFrameRole {
public:
    virtual bool IsComponentsToolBarVisible() = 0;
    virtual void ShowComponentsToolBar(bool show) = 0;
};

// The chip view pane.
class FlowViewChipView : public BVFrameRole {
public:
    virtual bool IsChipViewVisible() = 0;
    virtual void ShowChipView(bool show) = 0;
};

// The main window and the child frame around a view.
class FlowViewFrames : public BVFrameRole {
public:
    // Hides the main window and shows it again restored.
    virtual void ReshowMainWindow() = 0;
    // The child frame around the view: maximised, and maximising or restoring it.
    virtual bool IsViewFrameMaximized(CBrevantoView& view) = 0;
    virtual void MaximizeViewFrame(CBrevantoView& view) = 0;
    virtual void RestoreViewFrame(CBrevantoView& view) = 0;
};

// Everything a flowchart view asks of the frame around it: one reference per role, each to the
// object that answers it.
struct FlowViewHost {
    FlowViewList& list;
    FlowViewTexts& texts;
    FlowViewExplorer& explorer;
    FlowViewDescriptionEditor& description;
    FlowViewPanel& panel;
    FlowViewBars& bars;
    FlowViewComponentsBar& components;
    FlowViewChipView& chip;
    FlowViewFrames& frames;

    // Who answers each role, named as the role.
    std::vector<FrameRoleHandler> GetRoleHandlers() const {
        return {{"FlowViewList", &list},
                {"FlowViewTexts", &texts},
                {"FlowViewExplorer", &explorer},
                {"FlowViewDescriptionEditor", &description},
                {"FlowViewPanel", &panel},
                {"FlowViewBars", &bars},
                {"FlowViewComponentsBar", &components},
                {"FlowViewChipView", &chip},
                {"FlowViewFrames", &frames}};
    }
};
