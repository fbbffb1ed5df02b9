#pragma once
// The roles of flowchart views that have no frame around them (tests), all in one object: no
// views, texts go nowhere, no explorer, description editor, panel, bars or child frames.
// Tests derive from it and answer what they need; ViewHost() is what their views are handed.
#include "editor/ui/FlowViewHost.h"

class HeadlessFlowViewHost : public FlowViewList,
                             public FlowViewTexts,
                             public FlowViewExplorer,
                             public FlowViewDescriptionEditor,
                             public FlowViewPanel,
                             public FlowViewBars,
                             public FlowViewComponentsBar,
                             public FlowViewChipView,
                             public FlowViewFrames {
public:
    HeadlessFlowViewHost() = default;
    // ViewHost() refers to the object itself: a copy would answer for the original.
    HeadlessFlowViewHost(const HeadlessFlowViewHost&) = delete;
    HeadlessFlowViewHost& operator=(const HeadlessFlowViewHost&) = delete;

    // Every role answered by this object.
    FlowViewHost& ViewHost() { return m_host; }

    // --- FlowViewList
    std::vector<CBrevantoView*> GetFlowViews() override { return {}; }
    CBrevantoView* FindViewAtPoint(const wxPoint& screen) override {
        return FindFlowViewAtPoint(GetFlowViews(), screen);
    }
    CBrevantoView* GetActiveFlowView() override { return nullptr; }
    // --- FlowViewTexts
    void SetStatusText(const std::wstring&) override {}
    void SetMainTitle(const std::wstring&) override {}
    void SetViewTitle(CBrevantoView&, const std::wstring&) override {}
    // --- FlowViewExplorer
    void InvalidateExplorer() override {}
    bool IsExplorerPaneVisible(int) override { return false; }
    void ShowExplorerPane(int, bool) override {}
    void ShowExplorerList(int, bool, int, bool) override {}
    // --- FlowViewDescriptionEditor
    void EditMacroDescription(BVFlowline*) override {}
    // --- FlowViewPanel
    bool IsPanelVisible() override { return false; }
    bool ShowPanel(bool) override { return false; }
    bool PanelHasFocusedSelection() override { return false; }
    void DeletePanelSelection() override {}
    // --- FlowViewBars
    bool IsIconToolBarVisible() override { return false; }
    bool IsMainToolBarVisible() override { return false; }
    void ShowIconToolBar(bool) override {}
    void ShowMainToolBar(bool) override {}
    void EnableMenuBar(bool) override {}
    // --- FlowViewComponentsBar
    bool IsComponentsToolBarVisible() override { return false; }
    void ShowComponentsToolBar(bool) override {}
    // --- FlowViewChipView
    bool IsChipViewVisible() override { return false; }
    void ShowChipView(bool) override {}
    // --- FlowViewFrames
    void ReshowMainWindow() override {}
    bool IsViewFrameMaximized(CBrevantoView&) override { return false; }
    void MaximizeViewFrame(CBrevantoView&) override {}
    void RestoreViewFrame(CBrevantoView&) override {}

private:
    FlowViewHost m_host{*this, *this, *this, *this, *this, *this, *this, *this, *this};
};
