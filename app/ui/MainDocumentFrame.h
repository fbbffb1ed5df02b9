/*
 * Presents a group of separate main-frame objects to the project document as one BVDocumentFrame.
 * Each interface call goes with its arguments to the role object responsible for it, and the
 * result comes back unaltered. GetRoleHandlers offers the same objects by name, for callers that
 * want one role directly. The object keeps no state beyond its references, which are bound at
 * construction and not owned, so the role objects have to outlive it.
 */
#pragma once
// What the project document is handed as its frame in the program: each role of
// BVDocumentFrame answered by the object of the main frame that holds it, and named so.
#include "document/BVDocumentFrame.h"

// The methods are grouped by role in the order of the Roles members. A pure virtual added to
// BVDocumentFrame needs a forwarding method here as well, or this class becomes abstract and can
// no longer be constructed.
class MainDocumentFrame : public BVDocumentFrame {
public:
    // The members are references, so no role can be left out or be null. A positional initialiser
    // binds them in the order of declaration, and one object may fill several roles when it
    // implements their interfaces.
    struct Roles {
        BVProjectDialogs& dialogs;
        BVMacroExchangeDialogs& exchange;
        BVDocumentViews& views;
        BVDocumentExplorer& explorer;
        BVChipPicture& chip;
        BVRunWindows& run;
        BVDebugViews& debug;
        BVDocumentAlerts& alerts;
        BVComponentLoading& loading;
        BVNetworkLink& network;
        BVBuildWindows& build;
        BVCodeViewer& code;
        BVComponentCommands& components;
    };
    // Copying the struct copies the references and not the objects behind them, so the Roles
    // argument itself may be a temporary.
    explicit MainDocumentFrame(const Roles& roles) : m_roles(roles) {}

    // The list is built anew at each call and holds the addresses of the role objects, not of this
    // one.
    std::vector<RoleHandler> GetRoleHandlers() const override;

    // --- BVProjectDialogs
    bool RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) override {
        return m_roles.dialogs.RunProjectOptions(document, data);
    }
    // In CMainFrame's version the name is written only when the dialog ends with OK; on false the
    // caller still has its own value.
    bool RunNewMacro(CBrevantoDoc& document, std::wstring& name) override {
        return m_roles.dialogs.RunNewMacro(document, name);
    }
    bool RunMacroProperties(CBrevantoDoc& document, BVFlowline& macro, bool isMain, bool isInterrupt,
                            bool& nameChanged) override {
        return m_roles.dialogs.RunMacroProperties(document, macro, isMain, isInterrupt, nameChanged);
    }
    bool RunDeleteMacro(CBrevantoDoc& document, std::wstring& name) override {
        return m_roles.dialogs.RunDeleteMacro(document, name);
    }
    // The description travels both ways: it fills the dialog and, in CMainFrame's version, is
    // replaced only on OK.
    bool RunMacroDescription(CBrevantoDoc& document, std::wstring& description) override {
        return m_roles.dialogs.RunMacroDescription(document, description);
    }
    bool AskSaveFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                     std::wstring& path) override {
        return m_roles.dialogs.AskSaveFile(defaultExt, initialName, filterText, path);
    }
    bool AskOpenFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                     std::wstring& path) override {
        return m_roles.dialogs.AskOpenFile(defaultExt, initialName, filterText, path);
    }
    // --- BVMacroExchangeDialogs
    bool RunExportMacro(CBrevantoDoc& document, std::wstring& macroName, bool& optionA, bool& optionB) override {
        // CMainFrame's version calls optionA and optionB locked and hidden, in this order. It can
        // write them and still return false, which happens when the chosen name is empty.
        return m_roles.exchange.RunExportMacro(document, macroName, optionA, optionB);
    }
    // The result decides whether newName counts: CMainFrame's version fills it only with
    // ConflictChoice::rename.
    ConflictChoice RunVariableConflict(const std::wstring& existing, const std::wstring& imported,
                                       const NameTaken& takenInImport, std::wstring& newName) override {
        return m_roles.exchange.RunVariableConflict(existing, imported, takenInImport, newName);
    }
    // --- BVDocumentViews
    BVFlowline* GetActiveMacro() override { return m_roles.views.GetActiveMacro(); }
    ViewPlacementList GetViewPlacements() override { return m_roles.views.GetViewPlacements(); }
    bool ShowMacroView(BVFlowline* macro, int viewKind, bool open, const ViewPlacement* placement) override {
        return m_roles.views.ShowMacroView(macro, viewKind, open, placement);
    }
    void CloseMacroViews(BVFlowline* macro, int viewKind) override { m_roles.views.CloseMacroViews(macro, viewKind); }
    void ReplaceMacroInViews(BVFlowline* from, BVFlowline* to) override { m_roles.views.ReplaceMacroInViews(from, to); }
    bool HasMacroViews(BVFlowline* macro) override { return m_roles.views.HasMacroViews(macro); }
    void RefreshViews(BVFlowline* macro, bool relayout) override { m_roles.views.RefreshViews(macro, relayout); }
    bool SelectCommandInView(BVFlowline* macro, BVCommand* icon, int part, bool whole) override {
        return m_roles.views.SelectCommandInView(macro, icon, part, whole);
    }
    void SetCaption(const std::wstring& text) override { m_roles.views.SetCaption(text); }
    void SetDocumentMenu(UINT menu, UINT accelerators) override { m_roles.views.SetDocumentMenu(menu, accelerators); }
    void SetWaitCursor(bool on) override { m_roles.views.SetWaitCursor(on); }
    void ApplySettings(bool initial) override { m_roles.views.ApplySettings(initial); }
    // --- BVDocumentExplorer
    void InvalidateExplorer() override { m_roles.explorer.InvalidateExplorer(); }
    // BVRunExplorer and FlowViewExplorer have methods of the same name with four parameters each.
    // They are separate interfaces, so a change to this signature does not carry over to them.
    void ShowExplorerList(int pane, int list) override { m_roles.explorer.ShowExplorerList(pane, list); }
    // --- BVChipPicture
    void CreateChipView() override { m_roles.chip.CreateChipView(); }
    void DestroyChipView() override { m_roles.chip.DestroyChipView(); }
    // --- BVRunWindows
    void SetPanelSimulationMode(int mode) override { m_roles.run.SetPanelSimulationMode(mode); }
    // FrameSimulationViews answers this with itself, so the pointer is borrowed and must not be
    // deleted by the caller.
    BVSimulationViews* GetSimulationViews() override { return m_roles.run.GetSimulationViews(); }
    // --- BVDebugViews
    void ShowTargetCallStack(const IcdCallStack& stack) override { m_roles.debug.ShowTargetCallStack(stack); }
    // --- BVDocumentAlerts
    void ShowDesktopAlert(const std::wstring& text) override { m_roles.alerts.ShowDesktopAlert(text); }
    void CloseDesktopAlert() override { m_roles.alerts.CloseDesktopAlert(); }
    void ShowLoadReport(const std::wstring& text) override { m_roles.alerts.ShowLoadReport(text); }
    // --- BVComponentLoading
    GUID MigrateComponentClsid(const GUID& clsid, const std::function<void(const std::wstring&)>& report) override {
        // The report callback is passed by reference and is sure to exist only during the call; a
        // role that wants it later needs its own copy.
        return m_roles.loading.MigrateComponentClsid(clsid, report);
    }
    bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int counter,
                              bool converted) override {
        return m_roles.loading.PlaceLoadedComponent(component, clsid, storage, counter, converted);
    }
    std::wstring GetComponentDisplayName(const GUID& clsid) override {
        return m_roles.loading.GetComponentDisplayName(clsid);
    }
    // --- BVNetworkLink
    bool IsNetJoined() override { return m_roles.network.IsNetJoined(); }
    void SendBusMessage(const std::wstring& node, LONG protocol, const std::vector<BYTE>& message) override {
        m_roles.network.SendBusMessage(node, protocol, message);
    }
    void RemoveNetNode(const std::wstring& node) override { m_roles.network.RemoveNetNode(node); }
    void DeliverNetMessages(CBrevantoDoc& document) override { m_roles.network.DeliverNetMessages(document); }
    // --- BVBuildWindows
    bool StartBuild(CBrevantoDoc& document, BuildRequest request) override {
        // The request was received by value and belongs to this call, so it is moved on instead of
        // copied again. Nothing here may read it afterwards.
        return m_roles.build.StartBuild(document, std::move(request));
    }
    // --- BVCodeViewer
    bool ShowCodeViewer(CBrevantoDoc& document, const CodeBuffer& code) override {
        return m_roles.code.ShowCodeViewer(document, code);
    }
    // --- BVComponentCommands
    bool GetComponentClsid(UINT command, GUID& clsid) override {
        return m_roles.components.GetComponentClsid(command, clsid);
    }
    BVComponent* AddComponent(CBrevantoDoc& document, const GUID& clsid, LONG instance) override {
        return m_roles.components.AddComponent(document, clsid, instance);
    }
    void RunPinConnections(CBrevantoDoc& document, BVComponent& component) override {
        m_roles.components.RunPinConnections(document, component);
    }
    bool RunKeyMap(CBrevantoDoc& document, void* parent) override {
        return m_roles.components.RunKeyMap(document, parent);
    }
    bool RunComponentMacroDialog(CBrevantoDoc& document, BVFlowline& macro, CCustomCode& functions, bool& isPrivate,
                                 void* parent) override {
        // CMainFrame's version casts parent straight back to wxWindow*, so a caller has to convert
        // its pointer to wxWindow* before it becomes void*; null selects the main frame. isPrivate
        // is the dialog's starting value and changes only on OK.
        return m_roles.components.RunComponentMacroDialog(document, macro, functions, isPrivate, parent);
    }

private:
    // The reference members rule out assignment, so the roles stay the same for the whole life of
    // the object.
    Roles m_roles;
};
