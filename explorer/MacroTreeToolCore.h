#pragma once
// The explorer as one embeddable unit, its logic: up to 16 styles with one view each, the
// current style, the settings, the owner that sees node commands first, and the banner text of
// the single selected node. The windows (option toolbar, border, views, banner) are made by
// the window class MacroTreeTool, which derives from this one; tests drive this one over trees
// in memory.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "explorer/MacroTreeNode.h"
#include "explorer/MacroTreeStyle.h"
#include "explorer/MacroTreeView.h"

class BVFlowline;
class CBrevantoDoc;

// Where a tool finds the open project and the macro of the active flowchart view.
class MacroTreeDocumentSource {
public:
    virtual ~MacroTreeDocumentSource() = default;
    virtual CBrevantoDoc* GetDocument() = 0;
    virtual BVFlowline* GetActiveMacro() = 0;
};

// The window that owns a tool: asked first with every node command, told after every rebuild.
class MacroTreeOwner {
public:
    virtual ~MacroTreeOwner() = default;
    // True when handled (the node then does not see the command).
    virtual bool OnTreeCommand(const MacroTreeCommand& command) = 0;
    virtual void OnTreeRebuilt() {}
};

class MacroTreeToolCore {
public:
    static constexpr int kMaxStyles = 16;

    MacroTreeToolCore();
    virtual ~MacroTreeToolCore();
    MacroTreeToolCore(const MacroTreeToolCore&) = delete;
    MacroTreeToolCore& operator=(const MacroTreeToolCore&) = delete;

    // Keeps a clone; answers the number of styles held, 16 when full, 0 once created.
    int AddStyle(const MacroTreeStyle& style, bool makeCurrent);
    MacroTreeStyle* GetStyle(int index = -1) const;
    MacroTreeView* GetView(int index = -1) const;
    int GetStyleCount() const { return static_cast<int>(m_styles.size()); }
    int GetCurrentStyle() const { return m_current; }
    bool IsCreated() const { return m_created; }
    bool HasToolbar() const { return m_hasToolbar; }

    // Headless creation: every view with a style is given its tree (null trees are skipped).
    bool CreateOver(const std::vector<ExplorerTree*>& trees, bool withToolbar);
    // Selects a style (-1: the one the toolbar has checked), rebuilds and reports the selection.
    void SelectStyle(int index);
    void RebuildCurrentView();
    void RefreshAllViews();
    int FindStyleWithItem(const std::wstring& name, bool noCase, int depth) const;
    virtual void Reset();

    void SetOwner(MacroTreeOwner* owner) { m_owner = owner; }
    MacroTreeOwner* GetOwner() const { return m_owner; }
    void SetDocumentSource(MacroTreeDocumentSource* source) { m_source = source; }
    CBrevantoDoc* GetDocument() const { return m_source ? m_source->GetDocument() : nullptr; }
    BVFlowline* GetActiveMacro() const { return m_source ? m_source->GetActiveMacro() : nullptr; }
    void SetHoverSelect(bool on) { m_actionsEnabled = on; }
    bool GetHoverSelect() const { return m_actionsEnabled; }
    void SetMultiSelect(bool on);
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetAllowEmptySelection(bool on);
    bool GetAllowEmptySelection() const { return m_allowEmpty; }
    void SetToolbarLabels(bool on) { m_toolbarLabels = on; }
    bool GetToolbarLabels() const { return m_toolbarLabels; }
    void SetMacro(BVFlowline* macro, bool rebuild);
    BVFlowline* GetMacro() const { return m_macro; }
    bool IsBannerShown() const { return m_bannerShown; }

    int GetItemCount() const;
    MacroTreeNode* GetSelectedNode(int n) const;
    std::wstring GetSelectedText(int n, bool& isGroup) const;
    void ActivateSelection(bool allViews);

    // Called by the views.
    void SelectionChanged(MacroTreeView& view, TreeItem item, int selectedCount);
    bool SendOwnerCommand(const MacroTreeCommand& command);
    void NotifyRebuilt();
    // The banner's texts of the last selection report.
    const std::wstring& GetBannerLabels() const { return m_bannerLabels; }
    const std::wstring& GetBannerValues() const { return m_bannerValues; }

    virtual void OnStyleChanged(int oldIndex, int newIndex) {}
    virtual void OnSelectionChanged() {}
    // The node to insert for a node: itself, or a wrapper of the dialog's own kind.
    virtual std::unique_ptr<MacroTreeNode> WrapNode(std::unique_ptr<MacroTreeNode> node) { return node; }

protected:
    // The window side: hides or shows a view's window, checks a toolbar button, shows the banner
    // texts, focuses a view, and tells the index the toolbar has checked.
    virtual void ShowViewWindow(int index, bool show) {}
    virtual void CheckToolbarButton(int index) { m_checked = index; }
    virtual int GetCheckedButton() const { return m_checked; }
    virtual void ShowBannerText(const std::wstring& labels, const std::wstring& values) {}
    virtual void FocusView(int index) {}
    virtual void ApplyMultiSelect(int index, bool on) {}
    void MarkCreated(bool withToolbar);
    void SetBannerFlag(bool on) { m_bannerShown = on; }

    std::vector<std::unique_ptr<MacroTreeStyle>> m_styles;
    std::array<std::unique_ptr<MacroTreeView>, kMaxStyles> m_views;
    int m_current = 0;

private:
    void SelectFirstUsable(MacroTreeView& view);

    MacroTreeOwner* m_owner = nullptr;
    MacroTreeDocumentSource* m_source = nullptr;
    BVFlowline* m_macro = nullptr;
    bool m_created = false;
    bool m_reset = false;
    bool m_hasToolbar = false;
    bool m_actionsEnabled = true;
    bool m_bannerShown = true;
    bool m_multiSelect = true;
    bool m_allowEmpty = true;
    bool m_toolbarLabels = true;
    int m_checked = -1;
    std::wstring m_bannerLabels, m_bannerValues;
};
