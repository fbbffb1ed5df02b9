#pragma once
// The main frame's component roles: the components toolbar and its commands (32825 to 32925,
// the key map 32942 and the bar's toggle 32799), the placing of new and loaded components on
// the panel, the component dialogs, and the registry's class migration and display names
// for loaded components.
#include <functional>
#include <string>

#include "app/ui/FrameOwner.h"
#include "document/BVDocumentFrame.h"
#include "editor/ui/FlowViewHost.h"

class BVComponentsToolbar;
class FramePanel;
class FramePanes;
class wxUpdateUIEvent;
class wxWindow;

class FrameComponents : public BVComponentLoading, public BVComponentCommands, public FlowViewComponentsBar {
public:
    // views: a component is added in the active flowchart view; canEdit: neither a simulation
    // nor a build runs.
    FrameComponents(wxWindow& frame, FrameOwner& owner, FramePanes& panes, FramePanel& panel, FlowViewList& views,
                    std::function<bool()> canEdit)
        : m_frame(frame),
          m_owner(owner),
          m_panes(panes),
          m_panel(panel),
          m_views(views),
          m_canEdit(std::move(canEdit)) {}

    // Makes the toolbar as a bar pane of the frame, empty and hidden until the workspace is
    // loaded (which fills it); false when it cannot be made.
    bool CreateToolBar();
    // Rebuilds the components toolbar from the registry, shows it when it has buttons.
    void ReloadToolBar();
    BVComponentsToolbar* GetToolBar() const { return m_toolBar; }
    // A new component of the class on the panel, owned by the document; null when it cannot
    // be placed (the reason was shown).
    BVComponent* AddComponent(const GUID& clsid, CBrevantoDoc* document, LONG instance = -1);
    // The component commands; false for another command.
    bool ExecuteCommand(UINT command);
    bool UpdateCommand(UINT command, wxUpdateUIEvent& event);

    // --- BVComponentLoading
    GUID MigrateComponentClsid(const GUID& clsid, const std::function<void(const std::wstring&)>& report) override;
    bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int counter,
                              bool converted) override;
    std::wstring GetComponentDisplayName(const GUID& clsid) override;
    // --- BVComponentCommands
    bool GetComponentClsid(UINT command, GUID& clsid) override;
    BVComponent* AddComponent(CBrevantoDoc& document, const GUID& clsid, LONG instance) override {
        return AddComponent(clsid, &document, instance);
    }
    void RunPinConnections(CBrevantoDoc& document, BVComponent& component) override;
    bool RunKeyMap(CBrevantoDoc& document, void* parent) override;
    bool RunComponentMacroDialog(CBrevantoDoc& document, BVFlowline& macro, CCustomCode& functions, bool& isPrivate,
                                 void* parent) override;
    // --- FlowViewComponentsBar
    bool IsComponentsToolBarVisible() override;
    void ShowComponentsToolBar(bool show) override;

private:
    wxWindow& m_frame;
    FrameOwner& m_owner;
    FramePanes& m_panes;
    FramePanel& m_panel;
    FlowViewList& m_views;
    std::function<bool()> m_canEdit;
    BVComponentsToolbar* m_toolBar = nullptr;
};
