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
};
