#pragma once
// The main frame's dialogs as the project document and its views ask for them: the project
// options, the macro dialogs (new, properties, delete, description, export, a clashing
// imported variable), the file choosers, the pop-up alerts and the load report. Each dialog
// is shown over the frame's window.
#include <functional>
#include <string>

#include "app/ui/FrameOwner.h"
#include "document/BVDocumentFrame.h"
#include "editor/ui/FlowViewHost.h"

class wxDialog;
class wxWindow;

class FrameDialogs : public BVProjectDialogs,
                     public BVMacroExchangeDialogs,
                     public BVDocumentAlerts,
                     public FlowViewDescriptionEditor {
public:
    FrameDialogs(wxWindow& parent, FrameOwner& owner) : m_parent(parent), m_owner(owner) {}

    // --- BVProjectDialogs
    bool RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) override;
    bool RunNewMacro(CBrevantoDoc& document, std::wstring& name) override;
    bool RunMacroProperties(CBrevantoDoc& document, BVFlowline& macro, bool isMain, bool isInterrupt,
                            bool& nameChanged) override;
    bool RunDeleteMacro(CBrevantoDoc& document, std::wstring& name) override;
    bool RunMacroDescription(CBrevantoDoc& document, std::wstring& description) override;
    bool AskSaveFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                     std::wstring& path) override;
    bool AskOpenFile(const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                     std::wstring& path) override;
    // --- BVMacroExchangeDialogs
    bool RunExportMacro(CBrevantoDoc& document, std::wstring& name, bool& locked, bool& hidden) override;
    ConflictChoice RunVariableConflict(const std::wstring& existing, const std::wstring& imported,
                                       const NameTaken& takenInImport, std::wstring& newName) override;
    // --- BVDocumentAlerts
    void ShowDesktopAlert(const std::wstring& text) override;
    void CloseDesktopAlert() override;
    void ShowLoadReport(const std::wstring& text) override;
    // --- FlowViewDescriptionEditor: the open document's description dialog of the macro.
    void EditMacroDescription(BVFlowline* macro) override;

    // The compiler options dialog for the flags of the target chip.
    bool RunCompilerOptions(bool programmerLocked, bool configLocked);

    // The chip and text dialogs of the document are shown through this runner when one is
    // set (tests answer them); else modally.
    using TextDialogRunner = std::function<int(wxDialog& dialog)>;
    static void SetTextDialogRunner(TextDialogRunner runner);
    static const TextDialogRunner& GetTextDialogRunner();

private:
    bool AskFile(bool open, const std::wstring& defaultExt, const std::wstring& initialName, UINT filterText,
                 std::wstring& path);

    // The macro dialogs' help through the owner.
    std::function<void(DWORD, UINT)> OwnersHelp() {
        return [&owner = m_owner](DWORD topic, UINT command) { owner.ShowHelp(topic, command); };
    }

    wxWindow& m_parent;
    FrameOwner& m_owner;
};

// The macro dialogs ask the program's help for their topics.
void InstallMacroDialogHelp(std::function<void(DWORD topic, UINT command)> help);
