#pragma once
// What the project document needs of the windows around it, one role interface per kind of
// work: its dialogs, the flowchart views, the explorer, the chip picture, the run's windows,
// the debugger's views, the pop-up alerts, the loading of component controls, the network
// link and the build windows. The document is handed DocumentRoles, a reference to the
// object answering each; the main frame hands it the small objects it owns, tools and tests
// the one headless implementation (document/HeadlessDocumentFrame.h).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/ViewPlacement.h"
#include "model/CodeBuffer.h"
#include "platform/FrameRole.h"
#include "platform/types.h"

namespace plat {
class IStorage;
}
class BVCommand;
class BVComponent;
class BVFlowline;
class CCustomCode;
class BVPICDevice;
class BVSimulationViews;
class CBrevantoDoc;
struct IcdCallStack;

// The values the project options dialog (DlgProjectOptions) shows and gives back.
struct ProjectOptionsData {
    std::wstring chipName;
    LONG fixedClock = 0;  // the chip's clock override; 1 or more fixes the clock
    LONG clock = 0;
    LONG speed = 0;
    bool supplementaryOn = false;
    bool codeOption1 = false;
    bool icdMode = false;
    bool codeOption2 = false;
    std::wstring supplementaryDefinitions;
    std::wstring supplementaryFunctions;
    std::wstring title;
    std::wstring description;
    LONG icdBreakpoints = 8;
    LONG icdStackSize = 8;
    LONG icdDelay = 50;
    bool icdCustomPins = false;
    std::array<LONG, 4> icdPins{1, 6, 1, 7};  // clock port, clock pin, data port, data pin
    // The chip's configuration words; hasConfig when the dialog holds values.
    bool hasConfig = false;
    std::array<std::int32_t, 18> configValues{};
    std::array<std::wstring, 18> configNames;
    std::vector<std::wstring> configOptions;
};

// The project's own dialogs and the file choosers (false: cancelled).
class BVProjectDialogs : public BVFrameRole {
public:
    virtual bool RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) = 0;
    // DlgNewMacro: a new name for a macro.
    virtual bool RunNewMacro(CBrevantoDoc& document, std::wstring& name) = 0;
    // DlgNewMacro on a macro the caller owns (the main macro keeps its name, has no parameters
    // and no return type); after OK the macro's slots are packed and nameChanged tells whether
    // its name changed. An interrupt's macro takes no parameters and returns nothing.
    virtual bool RunMacroProperties(CBrevantoDoc& document, BVFlowline& macro, bool isMain, bool isInterrupt,
                                    bool& nameChanged) = 0;
    // DlgDelEditMacro in delete mode: the macro to delete (empty for none).
    virtual bool RunDeleteMacro(CBrevantoDoc& document, std::wstring& name) = 0;
    // DlgEditMacroDesc: a macro's description.
    virtual bool RunMacroDescription(CBrevantoDoc& document, std::wstring& description) = 0;
    // The file choosers: a file to save, an existing file to open.
    virtual bool AskSaveFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                             std::wstring& path) = 0;
    virtual bool AskOpenFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                             std::wstring& path) = 0;
};

// The dialogs of a macro's export and import.
class BVMacroExchangeDialogs : public BVFrameRole {
public:
    // DlgExportMacro: the macro to export (preselected: the active one) and its two options.
    virtual bool RunExportMacro(CBrevantoDoc& document, std::wstring& macroName, bool& optionA, bool& optionB) = 0;
    // DlgVariableConflict over two declarations with their sizes: keep the existing global, or
    // import under newName (the name without a size). takenInImport tells whether another
    // variable of the same import has a name, so that the dialog refuses it.
    enum class ConflictChoice { cancel, keepExisting, rename };
    using NameTaken = std::function<bool(const std::wstring&)>;
    virtual ConflictChoice RunVariableConflict(const std::wstring& existing, const std::wstring& imported,
                                               const NameTaken& takenInImport, std::wstring& newName) = 0;
};

// The flowchart windows, and the frame's caption, menu, cursor and display settings.
class BVDocumentViews : public BVFrameRole {
public:
    // The macro the user works in (CBrevantoApp::GetActiveMacro); null for none.
    virtual BVFlowline* GetActiveMacro() = 0;
    // The open flowchart windows (CBrevantoApp::StoreViewPlacements), in window order.
    virtual ViewPlacementList GetViewPlacements() = 0;
    // Shows (opening when asked) a window of the macro in the view kind (-1 any); a stored
    // placement is applied when given. False when no window results.
    virtual bool ShowMacroView(BVFlowline* macro, int viewKind, bool open, const ViewPlacement* placement) = 0;
    // Closes every window of the macro of the view kind (-1 any).
    virtual void CloseMacroViews(BVFlowline* macro, int viewKind) = 0;
    // Windows that showed one macro show another from now on (undo and redo).
    virtual void ReplaceMacroInViews(BVFlowline* from, BVFlowline* to) = 0;
    virtual bool HasMacroViews(BVFlowline* macro) = 0;
    // Re-lays out the views of the macro (all views when null) when asked, updates all.
    virtual void RefreshViews(BVFlowline* macro, bool relayout) = 0;
    // Scrolls the icon into the macro's view; true when it is visible.
    virtual bool SelectCommandInView(BVFlowline* macro, BVCommand* icon, int part, bool whole) = 0;
    virtual void SetCaption(const std::wstring& text) = 0;
    // The frame's menu becomes the language library's menu with the key names of the
    // accelerator table added to its items.
    virtual void SetDocumentMenu(UINT menu, UINT accelerators) = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // The application's settings applied again (CBrevantoApp::ApplySettings).
    virtual void ApplySettings(bool initial) = 0;
};

// The project explorer's panes.
class BVDocumentExplorer : public BVFrameRole {
public:
    // A rebuild of the explorer panes.
    virtual void InvalidateExplorer() = 0;
    // Explorer pane `pane` shows its icon list for command list `list`.
    virtual void ShowExplorerList(int pane, int list) = 0;
};

// The chip picture window.
class BVChipPicture : public BVFrameRole {
public:
    virtual void CreateChipView() = 0;
    virtual void DestroyChipView() = 0;
};

// The windows of a simulation run: the panel's mode and the views the run refreshes.
class BVRunWindows : public BVFrameRole {
public:
    virtual void SetPanelSimulationMode(int mode) = 0;
    // Null when there are none.
    virtual BVSimulationViews* GetSimulationViews() = 0;
};

// The in-circuit debugger's views.
class BVDebugViews : public BVFrameRole {
public:
    // The call stack the target reports (CMainFrame::ShowTargetCallStack).
    virtual void ShowTargetCallStack(const IcdCallStack& stack) = 0;
};

// The pop-up alerts and the load report.
class BVDocumentAlerts : public BVFrameRole {
public:
    virtual void ShowDesktopAlert(const std::wstring& text) = 0;
    virtual void CloseDesktopAlert() = 0;
    // The lines collected while an old file was converted.
    virtual void ShowLoadReport(const std::wstring& text) = 0;
};

// Loaded components: their classes and controls.
class BVComponentLoading : public BVFrameRole {
public:
    // The class a stored class id is loaded as (null id: the component is dropped); the lines
    // a conversion adds go to report.
    virtual GUID MigrateComponentClsid(const GUID& clsid, const std::function<void(const std::wstring&)>& report) = 0;
    // Creates the control of a loaded component from its sub-storage (CMainFrame::
    // PlaceLoadedComponent); false when it cannot be created.
    virtual bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage, int counter,
                                      bool converted) = 0;
    // The display name of a component class (the load report of converted components).
    virtual std::wstring GetComponentDisplayName(const GUID& clsid) = 0;
};

// The shell's client of the simulated net.
class BVNetworkLink : public BVFrameRole {
public:
    // The client exists and has joined a net.
    virtual bool IsNetJoined() = 0;
    // Sends a component node's message over the net (CQuorClientManager::SendBusMessage).
    virtual void SendBusMessage(const std::wstring& node, LONG protocol, const std::vector<BYTE>& message) = 0;
    // A removed component's node leaves the client's node map (CQuorClientManager::RemoveNode).
    virtual void RemoveNetNode(const std::wstring& node) {}
    // The bus messages received from the net go to the document's components (the run's tick).
    virtual void DeliverNetMessages(CBrevantoDoc& document) {}
};

// The C program's windows: the compiler-messages window and the generated-code viewer.
class BVBuildWindows : public BVFrameRole {
public:
    // What a build is given: the chip, the steps, a copy of the generated code and what to
    // call when the last step has ended.
    struct BuildRequest {
        const BVPICDevice* chip = nullptr;
        bool compile = false, link = false, program = false, configuration = false;
        CodeBuffer code;
        std::function<void(bool success)> finished;
    };
    // The compiler-messages window takes the request and starts (CCompMsgFrm::StartBuild);
    // false when there is no window (the callback is then never called).
    virtual bool StartBuild(CBrevantoDoc& document, BuildRequest request) = 0;
};

// The generated-code viewer.
class BVCodeViewer : public BVFrameRole {
public:
    // The viewer shows the buffer; false when there is none.
    virtual bool ShowCodeViewer(CBrevantoDoc& document, const CodeBuffer& code) = 0;
};

// The components toolbar's commands and the component dialogs.
class BVComponentCommands : public BVFrameRole {
public:
    // The class behind a components-toolbar command; false when no button has it.
    virtual bool GetComponentClsid(UINT command, GUID& clsid) = 0;
    // A new component of the class with that instance number, on the panel and appended to
    // the document; null when it cannot be placed (the reason was shown).
    virtual BVComponent* AddComponent(CBrevantoDoc& document, const GUID& clsid, LONG instance) = 0;
    // DlgPinConnections for the component.
    virtual void RunPinConnections(CBrevantoDoc& document, BVComponent& component) = 0;
    // DlgKeyMaps over the window given (null: the main window); true after OK.
    virtual bool RunKeyMap(CBrevantoDoc& document, void* parent) = 0;
    // DlgNewMacro in component mode on a temporary macro (its name, description, parameters
    // and return type in and out) with the component's code as its function list, over the
    // window given; false when cancelled.
    virtual bool RunComponentMacroDialog(CBrevantoDoc& document, BVFlowline& macro, CCustomCode& functions,
                                         bool& isPrivate, void* parent) = 0;
};

// Everything the document asks of the windows around it: one reference per role, each to the
// object that answers it.
struct DocumentRoles {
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

    // Who answers each role, named as the role.
    std::vector<FrameRoleHandler> GetRoleHandlers() const {
        return {{"BVProjectDialogs", &dialogs},
                {"BVMacroExchangeDialogs", &exchange},
                {"BVDocumentViews", &views},
                {"BVDocumentExplorer", &explorer},
                {"BVChipPicture", &chip},
                {"BVRunWindows", &run},
                {"BVDebugViews", &debug},
                {"BVDocumentAlerts", &alerts},
                {"BVComponentLoading", &loading},
                {"BVNetworkLink", &network},
                {"BVBuildWindows", &build},
                {"BVCodeViewer", &code},
                {"BVComponentCommands", &components}};
    }
};
