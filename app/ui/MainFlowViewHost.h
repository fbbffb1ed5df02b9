/*
 * Gives flowchart views a single host while the work is spread over several main-frame objects. A
 * call from a view is forwarded to the object holding that role, and its result is returned as it
 * came. GetRoleHandlers lists the same objects under their role names. Only references are stored,
 * so those objects must live longer than this host and the views that use it.
 */
#pragma once
// What the program's flowchart views are handed as their host: each role of FlowViewHost
// answered by the object of the main frame that holds it, and named so.
#include <vector>

#include "document/BVDocumentFrame.h"
#include "editor/ui/FlowViewHost.h"

class MainFlowViewHost : public FlowViewHost {
public:
    // Being references, all the roles have to be supplied when the struct is filled, in this order
    // for a positional initialiser. One object may serve several of them.
    struct Roles {
        FlowViewList& list;
        FlowViewTexts& texts;
        FlowViewExplorer& explorer;
        FlowViewDescriptionEditor& description;
        FlowViewPanel& panel;
        FlowViewBars& bars;
        FlowViewComponentsBar& components;
        FlowViewChipView& chip;
        FlowViewFrames& frames;
    };
    // The references are copied out of the argument, which need not outlive the constructor.
    explicit MainFlowViewHost(const Roles& roles) : m_roles(roles) {}

    std::vector<FrameRoleHandler> GetRoleHandlers() const;

    // --- FlowViewList
    std::vector<CBrevantoView*> GetFlowViews() override { return m_roles.list.GetFlowViews(); }
    CBrevantoView* FindViewAtPoint(const wxPoint& screen) override { return m_roles.list.FindViewAtPoint(screen); }
    // The result can be null; FrameSimulationViews::RefreshActiveFlowView tests it before it
    // refreshes the view.
    CBrevantoView* GetActiveFlowView() override { return m_roles.list.GetActiveFlowView(); }
    // --- FlowViewTexts
    void SetStatusText(const std::wstring& text) override { m_roles.texts.SetStatusText(text); }
    void SetMainTitle(const std::wstring& text) override { m_roles.texts.SetMainTitle(text); }
    void SetViewTitle(CBrevantoView& view, const std::wstring& text) override {
        m_roles.texts.SetViewTitle(view, text);
    }
    // --- FlowViewExplorer
    void InvalidateExplorer() override { m_roles.explorer.InvalidateExplorer(); }
    bool IsExplorerPaneVisible(int pane) override { return m_roles.explorer.IsExplorerPaneVisible(pane); }
    void ShowExplorerPane(int pane, bool show) override { m_roles.explorer.ShowExplorerPane(pane, show); }
    // The order is pane, show, page, atOnce. Since int and bool convert silently, a mix-up still
    // compiles: passing 0, 3, true, false would mean show true and page 1.
    void ShowExplorerList(int pane, bool show, int page, bool atOnce) override {
        m_roles.explorer.ShowExplorerList(pane, show, page, atOnce);
    }
    // --- FlowViewDescriptionEditor
    void EditMacroDescription(BVFlowline* macro) override { m_roles.description.EditMacroDescription(macro); }
    // --- FlowViewPanel
    bool IsPanelVisible() override { return m_roles.panel.IsPanelVisible(); }
    // FramePanel implements this role, so the panel requests of a view can end at the same object
    // that owns the panel host.
    bool ShowPanel(bool show) override { return m_roles.panel.ShowPanel(show); }
    bool IsPanelPropertiesVisible() override { return m_roles.panel.IsPanelPropertiesVisible(); }
    bool ShowPanelProperties(bool show) override { return m_roles.panel.ShowPanelProperties(show); }
    bool PanelHasFocusedSelection() override { return m_roles.panel.PanelHasFocusedSelection(); }
    void DeletePanelSelection() override { m_roles.panel.DeletePanelSelection(); }
    // --- FlowViewBars
    bool IsIconToolBarVisible() override { return m_roles.bars.IsIconToolBarVisible(); }
    bool IsMainToolBarVisible() override { return m_roles.bars.IsMainToolBarVisible(); }
    void ShowIconToolBar(bool show) override { m_roles.bars.ShowIconToolBar(show); }
    void ShowMainToolBar(bool show) override { m_roles.bars.ShowMainToolBar(show); }
    void EnableMenuBar(bool enable) override { m_roles.bars.EnableMenuBar(enable); }
    // --- FlowViewComponentsBar
    bool IsComponentsToolBarVisible() override { return m_roles.components.IsComponentsToolBarVisible(); }
    void ShowComponentsToolBar(bool show) override { m_roles.components.ShowComponentsToolBar(show); }
    // --- FlowViewChipView
    bool IsChipViewVisible() override { return m_roles.chip.IsChipViewVisible(); }
    void ShowChipView(bool show) override { m_roles.chip.ShowChipView(show); }
    // --- FlowViewFrames
    void ReshowMainWindow() override { m_roles.frames.ReshowMainWindow(); }
    bool IsViewFrameMaximized(CBrevantoView& view) override { return m_roles.frames.IsViewFrameMaximized(view); }
    void MaximizeViewFrame(CBrevantoView& view) override { m_roles.frames.MaximizeViewFrame(view); }
    void RestoreViewFrame(CBrevantoView& view) override { m_roles.frames.RestoreViewFrame(view); }

private:
    // Fixed at construction: a struct with reference members cannot be assigned, so a role cannot
    // be exchanged later.
    Roles m_roles;
};
