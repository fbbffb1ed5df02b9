#pragma once
// The host of flowchart views that has no frame around them (tests): no views, texts go
// nowhere, no explorer, description editor, panel, bars or child frames. Tests derive from it
// and answer what they need. The main frame hands the roles whose windows are not built yet
// to the stand-ins below, the same answers as here.
#include "editor/ui/FlowViewHost.h"

class HeadlessFlowExplorer : public FlowViewExplorer, public BVStandInRole {
public:
    void InvalidateExplorer() override {}
    bool IsExplorerPaneVisible(int) override { return false; }
    void ShowExplorerPane(int, bool) override {}
    void ShowExplorerList(int, bool, int, bool) override {}
};

class HeadlessFlowDescriptionEditor : public FlowViewDescriptionEditor, public BVStandInRole {
public:
    void EditMacroDescription(BVFlowline*) override {}
};

class HeadlessFlowComponentsBar : public FlowViewComponentsBar, public BVStandInRole {
public:
    bool IsComponentsToolBarVisible() override { return false; }
    void ShowComponentsToolBar(bool) override {}
};

class HeadlessFlowChipView : public FlowViewChipView, public BVStandInRole {
public:
    bool IsChipViewVisible() override { return false; }
    void ShowChipView(bool) override {}
};

class HeadlessFlowFrames : public FlowViewFrames, public BVStandInRole {
public:
    void ReshowMainWindow() override {}
    bool IsViewFrameMaximized(CBrevantoView&) override { return false; }
    void MaximizeViewFrame(CBrevantoView&) override {}
    void RestoreViewFrame(CBrevantoView&) override {}
};

class HeadlessFlowViewHost : public FlowViewHost {
public:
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
};
