#pragma once
// The windows of a project document that runs without any (tools, tests): every dialog
// counts as cancelled, there are no views, explorer, chip picture, debugger views, network
// or build windows, alerts go nowhere, and loaded components get their class migrated and
// their control made without a panel. Tests derive from it and answer what they need. Some
// of its roles are answered by the small objects below, which it owns.
#include "document/BVDocumentFrame.h"

class HeadlessMacroExchangeDialogs : public BVMacroExchangeDialogs {
public:
    bool RunExportMacro(CBrevantoDoc&, std::wstring&, bool&, bool&) override { return false; }
    ConflictChoice RunVariableConflict(const std::wstring&, const std::wstring&, const NameTaken&,
                                       std::wstring&) override {
        return ConflictChoice::cancel;
    }
};

class HeadlessExplorer : public BVDocumentExplorer {
public:
    void InvalidateExplorer() override {}
    void ShowExplorerList(int, int) override {}
};

class HeadlessChipPicture : public BVChipPicture {
public:
    void CreateChipView() override {}
    void DestroyChipView() override {}
};

class HeadlessDebugViews : public BVDebugViews {
public:
    void ShowTargetCallStack(const IcdCallStack&) override {}
};

// Not on a net: a component's bus message has no one to go to.
class HeadlessNetworkLink : public BVNetworkLink {
public:
    bool IsNetJoined() override { return false; }
    void SendBusMessage(const std::wstring&, LONG, const std::vector<BYTE>&) override {}
};

class HeadlessCodeViewer : public BVCodeViewer {
public:
    bool ShowCodeViewer(CBrevantoDoc&, const CodeBuffer&) override { return false; }
};

// The class migration and display names of the component registry: the same for every host.
class RegistryComponentClasses {
public:
    static GUID Migrate(const GUID& clsid, const std::function<void(const std::wstring&)>& report);
    // The display name in the language the caller gives (empty: the default one).
    static std::wstring DisplayName(const GUID& clsid, const std::wstring& languageCode);
};

// Loaded components made from the registry alone: the class migrated, the control made
// without a panel. A project file reads with it where no frame takes part.
class HeadlessComponentLoading : public BVComponentLoading {
public:
    GUID MigrateComponentClsid(const GUID& clsid, const std::function<void(const std::wstring&)>& report) override {
        return RegistryComponentClasses::Migrate(clsid, report);
    }
    bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int counter,
                              bool converted) override;
    std::wstring GetComponentDisplayName(const GUID& clsid) override {
        return RegistryComponentClasses::DisplayName(clsid, std::wstring());
    }
};

class HeadlessDocumentFrame : public BVDocumentFrame {
public:
    // --- BVProjectDialogs
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData&) override { return false; }
    bool RunNewMacro(CBrevantoDoc&, std::wstring&) override { return false; }
    bool RunMacroProperties(CBrevantoDoc&, BVFlowline&, bool, bool, bool&) override { return false; }
    bool RunDeleteMacro(CBrevantoDoc&, std::wstring&) override { return false; }
    bool RunMacroDescription(CBrevantoDoc&, std::wstring&) override { return false; }
    bool AskSaveFile(const std::wstring&, const std::wstring&, UINT, std::wstring&) override { return false; }
    bool AskOpenFile(const std::wstring&, const std::wstring&, UINT, std::wstring&) override { return false; }
    // --- BVMacroExchangeDialogs
    bool RunExportMacro(CBrevantoDoc& d, std::wstring& name, bool& a, bool& b) override {
        return m_exchange.RunExportMacro(d, name, a, b);
    }
    ConflictChoice RunVariableConflict(const std::wstring& existing, const std::wstring& imported,
                                       const NameTaken& takenInImport, std::wstring& newName) override {
        return m_exchange.RunVariableConflict(existing, imported, takenInImport, newName);
    }
    // --- BVDocumentViews
    BVFlowline* GetActiveMacro() override { return nullptr; }
    ViewPlacementList GetViewPlacements() override { return {}; }
    bool ShowMacroView(BVFlowline*, int, bool, const ViewPlacement*) override { return false; }
    void CloseMacroViews(BVFlowline*, int) override {}
    void ReplaceMacroInViews(BVFlowline*, BVFlowline*) override {}
    bool HasMacroViews(BVFlowline*) override { return false; }
    void RefreshViews(BVFlowline*, bool) override {}
    bool SelectCommandInView(BVFlowline*, BVCommand*, int, bool) override { return false; }
    void SetCaption(const std::wstring&) override {}
    void SetDocumentMenu(UINT, UINT) override {}
    void SetWaitCursor(bool) override {}
    void ApplySettings(bool) override {}
    // --- BVDocumentExplorer
    void InvalidateExplorer() override { m_explorer.InvalidateExplorer(); }
    void ShowExplorerList(int pane, int list) override { m_explorer.ShowExplorerList(pane, list); }
    // --- BVChipPicture
    void CreateChipView() override { m_chip.CreateChipView(); }
    void DestroyChipView() override { m_chip.DestroyChipView(); }
    // --- BVRunWindows
    void SetPanelSimulationMode(int) override {}
    BVSimulationViews* GetSimulationViews() override { return nullptr; }
    // --- BVDebugViews
    void ShowTargetCallStack(const IcdCallStack& stack) override { m_debug.ShowTargetCallStack(stack); }
    // --- BVDocumentAlerts
    void ShowDesktopAlert(const std::wstring&) override {}
    void CloseDesktopAlert() override {}
    void ShowLoadReport(const std::wstring&) override {}
    // --- BVComponentLoading
    GUID MigrateComponentClsid(const GUID& clsid, const std::function<void(const std::wstring&)>& report) override {
        return m_loading.MigrateComponentClsid(clsid, report);
    }
    // The control is made for the component's document, with no panel to show it.
    bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int counter,
                              bool converted) override {
        return m_loading.PlaceLoadedComponent(component, clsid, storage, counter, converted);
    }
    std::wstring GetComponentDisplayName(const GUID& clsid) override {
        return m_loading.GetComponentDisplayName(clsid);
    }
    // --- BVNetworkLink
    bool IsNetJoined() override { return m_network.IsNetJoined(); }
    void SendBusMessage(const std::wstring& node, LONG protocol, const std::vector<BYTE>& message) override {
        m_network.SendBusMessage(node, protocol, message);
    }
    // --- BVBuildWindows, BVCodeViewer
    bool StartBuild(CBrevantoDoc&, BuildRequest) override { return false; }
    bool ShowCodeViewer(CBrevantoDoc& d, const CodeBuffer& code) override { return m_code.ShowCodeViewer(d, code); }
    // --- BVComponentCommands: no toolbar and no dialogs
    bool GetComponentClsid(UINT, GUID&) override { return false; }
    BVComponent* AddComponent(CBrevantoDoc&, const GUID&, LONG) override { return nullptr; }
    void RunPinConnections(CBrevantoDoc&, BVComponent&) override {}
    bool RunKeyMap(CBrevantoDoc&, void*) override { return false; }
    bool RunComponentMacroDialog(CBrevantoDoc&, BVFlowline&, CCustomCode&, bool&, void*) override { return false; }

    std::vector<RoleHandler> GetRoleHandlers() const override;

private:
    HeadlessMacroExchangeDialogs m_exchange;
    HeadlessExplorer m_explorer;
    HeadlessChipPicture m_chip;
    HeadlessDebugViews m_debug;
    HeadlessNetworkLink m_network;
    HeadlessCodeViewer m_code;
    HeadlessComponentLoading m_loading;
};
