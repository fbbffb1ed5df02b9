#pragma once
// The windows of a project document that runs without any (tools, tests): every dialog
// counts as cancelled, there are no views, explorer, chip picture, debugger views, network
// or build windows, alerts go nowhere, and loaded components get their class migrated and
// their control made without a panel. Tests derive from it and answer what they need. Some
// of its roles come from the small objects below, which it derives from.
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

// Every role in one object; Roles() hands the document a reference to it for each.
class HeadlessDocumentFrame : public BVProjectDialogs,
                              public HeadlessMacroExchangeDialogs,
                              public BVDocumentViews,
                              public HeadlessExplorer,
                              public HeadlessChipPicture,
                              public BVRunWindows,
                              public HeadlessDebugViews,
                              public BVDocumentAlerts,
                              public HeadlessComponentLoading,
                              public HeadlessNetworkLink,
                              public BVBuildWindows,
                              public HeadlessCodeViewer,
                              public BVComponentCommands {
public:
    HeadlessDocumentFrame() = default;
    // Roles() refers to the object itself: a copy would answer for the original.
    HeadlessDocumentFrame(const HeadlessDocumentFrame&) = delete;
    HeadlessDocumentFrame& operator=(const HeadlessDocumentFrame&) = delete;

    DocumentRoles Roles() {
        return {*this, *this, *this, *this, *this, *this, *this, *this, *this, *this, *this, *this, *this};
    }

    // --- BVProjectDialogs
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData&) override { return false; }
    bool RunNewMacro(CBrevantoDoc&, std::wstring&) override { return false; }
    bool RunMacroProperties(CBrevantoDoc&, BVFlowline&, bool, bool, bool&) override { return false; }
    bool RunDeleteMacro(CBrevantoDoc&, std::wstring&) override { return false; }
    bool RunMacroDescription(CBrevantoDoc&, std::wstring&) override { return false; }
    bool AskSaveFile(const std::wstring&, const std::wstring&, UINT, std::wstring&) override { return false; }
    bool AskOpenFile(const std::wstring&, const std::wstring&, UINT, std::wstring&) override { return false; }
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
    // --- BVRunWindows
    void SetPanelSimulationMode(int) override {}
    BVSimulationViews* GetSimulationViews() override { return nullptr; }
    // --- BVDocumentAlerts
    void ShowDesktopAlert(const std::wstring&) override {}
    void CloseDesktopAlert() override {}
    void ShowLoadReport(const std::wstring&) override {}
    // --- BVBuildWindows
    bool StartBuild(CBrevantoDoc&, BuildRequest) override { return false; }
    // --- BVComponentCommands: no toolbar and no dialogs
    bool GetComponentClsid(UINT, GUID&) override { return false; }
    BVComponent* AddComponent(CBrevantoDoc&, const GUID&, LONG) override { return nullptr; }
    void RunPinConnections(CBrevantoDoc&, BVComponent&) override {}
    bool RunKeyMap(CBrevantoDoc&, void*) override { return false; }
    bool RunComponentMacroDialog(CBrevantoDoc&, BVFlowline&, CCustomCode&, bool&, void*) override { return false; }
};
