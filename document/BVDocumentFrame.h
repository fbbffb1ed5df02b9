#pragma once
// What the project document needs of the windows around it: the dialogs its operations
// open (project options, export macro, new macro, variable name clash, file choosers), the
// flowchart views it opens, closes and refreshes, the chip picture, the explorer's lists,
// the stop report's pop-up alert and the placing of loaded component controls. The main
// frame implements it; without one (batch runs, tests) every dialog counts as cancelled
// and views are left alone.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/ViewPlacement.h"
#include "model/CodeBuffer.h"
#include "platform/types.h"

namespace plat {
class IStorage;
}
class BVCommand;
class BVComponent;
class BVFlowline;
class BVPICDevice;
class BVSimulationViews;
class CBrevantoDoc;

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

class BVDocumentFrame {
public:
    virtual ~BVDocumentFrame() = default;

    // --- Dialogs (false: cancelled)
    virtual bool RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) { return false; }
    // DlgExportMacro: the macro to export (preselected: the active one) and its two options.
    virtual bool RunExportMacro(CBrevantoDoc& document, std::wstring& macroName, bool& optionA, bool& optionB) {
        return false;
    }
    // DlgNewMacro: a new name for a macro.
    virtual bool RunNewMacro(CBrevantoDoc& document, std::wstring& name) { return false; }
    // DlgVariableConflict: keep the existing global, or import under newName.
    enum class ConflictChoice { cancel, keepExisting, rename };
    virtual ConflictChoice RunVariableConflict(const std::wstring& existing, const std::wstring& imported,
                                               std::wstring& newName) {
        return ConflictChoice::cancel;
    }
    // The file choosers: a file to save, an existing file to open.
    virtual bool AskSaveFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                             std::wstring& path) {
        return false;
    }
    virtual bool AskOpenFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                             std::wstring& path) {
        return false;
    }
    // The macro the user works in (CBrevantoApp::GetActiveMacro); null for none.
    virtual BVFlowline* GetActiveMacro() { return nullptr; }

    // --- Flowchart views
    // The open flowchart windows (CBrevantoApp::StoreViewPlacements), in window order.
    virtual ViewPlacementList GetViewPlacements() { return {}; }
    // Shows (opening when asked) a window of the macro in the view kind (-1 any); a stored
    // placement is applied when given. False when no window results.
    virtual bool ShowMacroView(BVFlowline* macro, int viewKind, bool open, const ViewPlacement* placement) {
        return false;
    }
    // Closes every window of the macro of the view kind (-1 any).
    virtual void CloseMacroViews(BVFlowline* macro, int viewKind) {}
    // Windows that showed one macro show another from now on (undo and redo).
    virtual void ReplaceMacroInViews(BVFlowline* from, BVFlowline* to) {}
    virtual bool HasMacroViews(BVFlowline* macro) { return false; }
    // Re-lays out the views of the macro (all views when null) when asked, updates all.
    virtual void RefreshViews(BVFlowline* macro, bool relayout) {}
    // Scrolls the icon into the macro's view; true when it is visible.
    virtual bool SelectCommandInView(BVFlowline* macro, BVCommand* icon, int part, bool whole) { return false; }
    // The main frame's caption, and a rebuild of the explorer panes.
    virtual void SetCaption(const std::wstring& text) {}
    virtual void InvalidateExplorer() {}
    // Explorer pane `pane` shows its icon list for command list `list`.
    virtual void ShowExplorerList(int pane, int list) {}

    // --- Chip picture, panel mode, simulation views and the stop report
    virtual void CreateChipView() {}
    virtual void DestroyChipView() {}
    virtual void SetPanelSimulationMode(int mode) {}
    virtual BVSimulationViews* GetSimulationViews() { return nullptr; }
    virtual void ShowDesktopAlert(const std::wstring& text) {}
    // The lines collected while an old file was converted.
    virtual void ShowLoadReport(const std::wstring& text) {}

    // --- Components
    // The class a stored class id is loaded as (null id: the component is dropped).
    virtual GUID MigrateComponentClsid(const GUID& clsid) { return clsid; }
    // Creates the control of a loaded component from its sub-storage (CMainFrame::
    // PlaceLoadedComponent); false when it cannot be created.
    virtual bool PlaceLoadedComponent(BVComponent* component, const GUID& clsid, plat::IStorage* storage,
                                      int counter, bool converted) {
        return false;
    }
    // The display name of a component class (the load report of converted components).
    virtual std::wstring GetComponentDisplayName(const GUID& clsid) { return {}; }

    // --- The C program: the compiler-messages window, the generated-code viewer, the
    // document's menu and the wait cursor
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
    virtual bool StartBuild(CBrevantoDoc& document, BuildRequest request) { return false; }
    virtual void CloseDesktopAlert() {}
    // The generated-code viewer shows the buffer; false when there is none.
    virtual bool ShowCodeViewer(CBrevantoDoc& document, const CodeBuffer& code) { return false; }
    // The frame's menu becomes the language library's menu with the key names of the
    // accelerator table added to its items.
    virtual void SetDocumentMenu(UINT menu, UINT accelerators) {}
    virtual void SetWaitCursor(bool on) {}
};
