#pragma once
// The project document: the macros, the placed components, the global variables, the
// target chip, the key map and the project options, with what lives only while the
// project is open (the simulation run, the command lists, the undo history). It holds no
// window: dialogs and views go through the DocumentRoles its caller hands it, the panel
// record through a BVPanelHost; the flowchart model and the engine see it as a BVProject.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/BVKeyMap.h"
#include "document/CUndo.h"
#include "document/CommandLists.h"
#include "document/IcdSession.h"
#include "document/IcdSettings.h"
#include "document/PlacedComponents.h"
#include "document/ProgramGenerator.h"
#include "document/ProjectFileIO.h"
#include "document/ProjectRecord.h"
#include "document/ProjectRun.h"
#include "document/RunPreparation.h"
#include "document/SimulationRun.h"
#include "document/ViewPlacement.h"
#include "engine/KTE_CodeRules.h"
#include "model/BVProject.h"
#include "platform/types.h"

namespace plat {
class Archive;
class IStorage;
class TextFile;
}  // namespace plat
class BVComponent;
class BVComponentLoading;
class BVExecContext;
class BVPanelHost;
class CICD;
class CodeBuffer;
class VarManager;
class VarUsageSet;
struct LoadedProjectProgram;
class ProjectArchive;
struct ProjectOptionsData;
struct DocumentRoles;

class CBrevantoDoc : public BVProject, public CUndo {
public:
    static constexpr int kUndoLevels = 25;
    static constexpr int kUndoGrowth = 32768;
    static constexpr int kCommandLists = CommandLists::kCount;
    static constexpr LONG kFileVersion = 42;
    static constexpr LONG kDefaultClock = 20000000;

    CBrevantoDoc();
    ~CBrevantoDoc() override;
    CBrevantoDoc(const CBrevantoDoc&) = delete;
    CBrevantoDoc& operator=(const CBrevantoDoc&) = delete;

    // The windows and the panel the document works with; both may be null (no dialogs,
    // no panel record: a project file then cannot be written or read).
    // The roles are copied: each reference must outlive the document or ClearRoles.
    void SetRoles(const DocumentRoles& roles);
    void ClearRoles();
    const DocumentRoles* GetRoles() const { return m_roles.get(); }
    void SetPanelHost(BVPanelHost* panel) { m_panel = panel; }
    BVPanelHost* GetPanelHost() const { return m_panel; }
    // Makes the controls of the components a project file holds: the factory given (null:
    // the frame's, or without a frame the component registry's, with no panel).
    void SetComponentFactory(BVComponentLoading* factory) { m_factory = factory; }
    // The millisecond tick count the document stamps, paces and times runs with.
    using TickSource = std::function<DWORD()>;
    void SetTickSource(TickSource source);
    DWORD Now() const { return m_tick(); }

    // --- The framework's document operations
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::wstring& path);
    // Whether the file can be a project (a compound file with the project's stream), read
    // before the open project is closed; false with the file's last error saying why.
    virtual bool CheckProjectFile(const std::wstring& path);
    virtual bool OnSaveDocument(const std::wstring& path);
    virtual void OnCloseDocument();
    virtual bool IsModified() const { return m_file.IsModified(); }
    virtual void SetModifiedFlag(bool modified = true) { m_file.SetModified(modified); }
    virtual std::wstring GetPathName() const { return m_file.GetPath(); }
    virtual std::wstring GetTitle() const;
    void SetPathName(const std::wstring& path) { m_file.SetPath(path); }
    // False when the document stays open (a simulation runs).
    bool CanCloseDocument();

    // --- The project file
    // The whole archive of stream "MAIN"; sub-storages go into (or come from) storage.
    void Serialize(plat::Archive& ar, plat::IStorage* storage);
    // Lines collected while an old file is converted.
    void AppendLoadReport(const std::wstring& text) override { m_file.AppendLoadReport(text); }
    // The project file's path, flags, load report, last refused load or save and the file a
    // check opened (document/ProjectFileIO.h).
    ProjectFileIO& GetFileIO() { return m_file; }

    // --- Project files held in memory (document/CBrevantoDocMemory.cpp)
    // Opens a project file image as OnOpenDocument opens a file; the path name is cleared.
    bool OpenFromMemory(std::vector<std::uint8_t> image);
    // The image OnSaveDocument would write, without backups; the path name and the modified
    // flag stay. Empty, with the file's last error, when it could not be written.
    std::vector<std::uint8_t> SaveToMemory();
    // The halves of the file operations: reading an opened root storage (opened is the
    // status of opening it; the root is released) and writing the compound file at path.
    bool ReadProjectStorage(HRESULT opened, plat::IStorage* root);
    bool WriteProjectFile(const std::wstring& path);

    // --- BVProject
    BVFlowline* FindMacro(const std::wstring& name, bool exact) override;
    BVFlowline* FindMacro(const std::wstring& name) { return FindMacro(name, true); }
    BVPICDevice* GetDevice() override { return m_p->chip.get(); }
    std::vector<std::wstring>& GetWatchNames() override { return m_p->watchNames; }
    VarManager& GetVarManager() override { return *m_p->globals; }
    int GetMacroCount() const override { return static_cast<int>(m_p->macros.size()); }
    BVFlowline* GetMacro(int index) override;
    BVFlowline* FindMacroOfCommand(const BVCommand* command) override;
    KTE_RuleSet& GetCodeRules() override;
    void DeclareProject(KTE_Core& core) override;
    bool ResolveComponentMacroName(const std::wstring& component, const std::wstring& macro,
                                   std::wstring& qualified) override;
    PortState* GetPortState() override;
    // The chip's port and delay code.
    void GeneratePortCode(std::wstring& out, bool output, bool oneBit, bool masked, DWORD mask, const PortRef& ref,
                          BVFlowline* macro, const Calculation& calculation, int indent) override;
    void GenerateDelayCode(std::wstring& out, int unit, BVFlowline* macro, const Calculation& calculation,
                           int indent) override;
    void SetProgramModified(bool newProgramId, bool saveUndo) override;
    void SaveUndoStep() override { CUndo::SaveUndoStep(); }
    void RefreshViewsOf(BVFlowline* flowline) override { RefreshViews(flowline, false); }
    bool IsInCircuitDebugging() const override { return m_p->icdMode; }
    CommandRefList* GetCommandRefList(int index) override;
    bool IsSimulationRunning() const override { return m_run.IsRunning(); }
    void SelectCommandInView(BVCommand* icon, int part, BVFlowline* macro, bool scroll) override;
    BVExecContext* GetExecContext() override { return m_run.GetContext(); }
    // In in-circuit mode with the link open: the icon's breakpoint set or cleared on the target.
    void SetTargetBreakpoint(int marker, bool on) override;
    // Set while a watch or debug dialog is open (the simulation keys then do nothing).
    bool IsWatchBusy() const { return m_run.IsWatchBusy(); }
    void SetWatchBusy(bool busy) { m_run.SetWatchBusy(busy); }

    // --- Components
    virtual int GetComponentCount() const { return m_p->components.Count(); }
    virtual BVComponent* GetComponent(int index);
    // Throws std::out_of_range outside the list.
    BVComponent* GetComponentAt(int index);
    // Appends a placed component (the component commands do it; tests too).
    void AddComponent(std::unique_ptr<BVComponent> component);
    BVComponent* FindComponent(const std::wstring& instanceName);
    bool IsComponentReferenced();
    void RemoveAllComponents();
    // Hands the target data (clock, converter bits, chip name, version, definition file) to
    // every component (document/CBrevantoDocPins.cpp).
    void SetupComponentsForTarget();
    // The lowest instance number, from 0, that no component of that class has.
    LONG NextInstanceNumber(const GUID& clsid) const;
    std::unique_ptr<KTE_ComponentMacros> QueryComponent(const std::wstring& name, int style) override;
    std::uint64_t GetComponentsVersion() const override;

    // --- Component pins and the simulation exchange (document/CBrevantoDocPins.cpp)
    // The first analogue component pin on that converter channel after (after, afterPin).
    BVComponent* FindComponentOnADCChannel(int channel, int& pin, BVComponent* after = nullptr, int afterPin = -1);
    // The first digital component pin on that port bit after (after, afterPin), with the pin's
    // direction.
    BVComponent* FindComponentOnPin(DWORD rawPort, int bit, int& pin, int& direction, BVComponent* after = nullptr,
                                    int afterPin = -1);
    // Connects a new component's pins where its desired connections are free; its ConnectedOK.
    bool AutoConnectPins(BVComponent* component);
    void MarkComponentAnalogues(AnalogState& analogues) override;
    void ReadComponentAnalogues(AnalogState& analogues) override;
    void ReadComponentPins(PortState& ports) override;
    void WriteComponentPins(PortState& ports) override;
    // The digit keys of the key map during a run (virtual key codes).
    void OnSimulatedKeyDown(UINT key);
    void OnSimulatedKeyUp(UINT key);

    // --- Project values
    BVFlowline* GetFirstMacro() override { return GetMacro(0); }
    const std::wstring& GetProjectTitle() const { return m_p->title; }
    const std::wstring& GetProjectDescription() const { return m_p->description; }
    void SetProjectTitle(const std::wstring& t) { m_p->title = t; }
    void SetProjectDescription(const std::wstring& t) { m_p->description = t; }
    LONG GetClock() const { return m_p->clock; }
    void SetClock(LONG hz) { m_p->clock = hz; }
    LONG GetSimulationSpeed() const { return m_p->speed; }
    void SetSimulationSpeed(LONG speed) { m_p->speed = speed; }
    bool IsSupplementaryCodeOn() const { return m_p->supplementaryOn; }
    const std::wstring& GetSupplementaryDefinitions() const { return m_p->supplementaryDefinitions; }
    const std::wstring& GetSupplementaryFunctions() const { return m_p->supplementaryFunctions; }
    void SetSupplementaryCode(bool on, const std::wstring& definitions, const std::wstring& functions);
    bool GetCodeOption1() const { return m_p->codeOption1; }
    bool GetCodeOption2() const { return m_p->codeOption2; }
    bool UsesConditionalCompilation() const override { return m_p->codeOption2; }
    std::uint32_t GetClockSpeed() const override { return static_cast<std::uint32_t>(m_p->clock > 0 ? m_p->clock : 0); }
    void SetCodeOptions(bool option1, bool option2) {
        m_p->codeOption1 = option1;
        m_p->codeOption2 = option2;
    }
    // The in-circuit settings (document/IcdSettings.h).
    using IcdSettings = ::IcdSettings;
    const IcdSettings& GetIcdSettings() const { return m_p->icd; }
    void SetIcdSettings(const IcdSettings& s) { m_p->icd = s; }
    void SetIcdMode(bool on) { m_p->icdMode = on; }
    BVKeyMap& GetKeyMap() { return m_p->keyMap; }
    const std::array<BYTE, 8>& GetProgramId() const { return m_p->programId; }
    void SetProgramId(const std::array<BYTE, 8>& id) { m_p->programId = id; }
    ViewPlacementList& GetViewPlacements() { return m_p->viewPlacements; }

    // --- Program ids, time stamps, helpers
    void NewProgramId();
    void RenumberMacros();
    // The generator's stamp of the slot set to the document's tick count (Now()).
    void StampTime(int slot);
    // 1000000000 / (clock x 6) + 1; a clock of 0 or less counts as the default clock.
    static LONG DefaultIcdDelay(LONG clockHz);
    std::wstring GetDocumentFolder() const;

    // --- Macros, look-ups and navigation
    bool MacroExists(const std::wstring& name);
    BVFlowline* FindMacroByNumber(int number);
    BVFlowline* AddMacro(const BVFlowline& templateMacro);
    // Appends a macro the caller built (and hands over).
    BVFlowline* AppendMacro(std::unique_ptr<BVFlowline> macro);
    void RemoveMacro(const std::wstring& name);
    void ClearSelections();
    void RegisterMacroVariables();
    bool FindMacroView(BVFlowline* macro, int viewKind, bool show, bool open);
    bool FindMacroViewByName(const std::wstring& name, int viewKind, bool show, bool open);
    void GoToCommand(BVFlowline* macro, BVCommand* icon);
    void RefreshViews(BVFlowline* macro, bool relayout);
    void ReopenStoredViews();
    void ApplyViewPlacements(bool withWindowPlacements);
    bool FindMacroCall(const std::wstring& first, const std::wstring& second, BVCommand** icon, BVFlowline** macro);
    bool IsMacroCalled(const std::wstring& first, const std::wstring& second) {
        return FindMacroCall(first, second, nullptr, nullptr);
    }
    // A use of the variable: in a macro (its icon, or none when a parameter's value uses it),
    // or in a global's initial value (no macro, no icon).
    bool FindVariable(const std::wstring& name, BVFlowline** macro, BVCommand** icon, bool assigned = true,
                      bool read = true);
    bool VariableExists(const std::wstring& name) { return FindVariable(name, nullptr, nullptr); }
    bool RenameVariable(const std::wstring& oldName, const std::wstring& newName, int type);
    void RemoveGlobalVariable(const std::wstring& name);
    BVCommand* FindCommandByFlag(BVCommand* start, int flag, bool state, bool backwards);
    void ListVariableUses(const std::wstring& name, int descriptionKind, int list);

    // --- Undo commands (disabled while a simulation runs)
    void OnEditUndo();
    void OnEditRedo();
    bool CanEditUndo() const { return !m_run.IsRunning() && CanUndo(); }
    bool CanEditRedo() const { return !m_run.IsRunning() && CanRedo(); }

    // --- Options and target chip
    int EditProjectOptions();
    void OnProjectOptions();
    bool ChangeTargetChip(const std::wstring& name);
    bool CheckTarget(BVPICDevice* chip, BVFlowline** macro, BVCommand** icon);
    void AdaptCommandsToTarget(BVPICDevice* chip);
    // The chip of that definition name, or null with the loader's error number; sets the
    // port limit of port references to the chip's port count.
    std::unique_ptr<BVPICDevice> LoadDevice(const std::wstring& name, int& error);
    bool CheckComponentPins(BVPICDevice* chip, std::wstring& message);
    static std::wstring GetDefaultChip();
    static void SetDefaultChip(const std::wstring& name, bool write);
    // Forgets the cached default chip (it is read from the profile at the next use).
    static void ResetDefaultChipCache();

    // --- Export and import
    void OnExportPanel();
    void OnImportPanel();
    void OnExportMacro();
    void OnImportMacro();
    // The macro commands (CBrevantoDocMacros.cpp): a new macro (from the header of the macro
    // of that name when given), the active macro's properties and description, and the
    // deletion of a macro that no icon calls.
    void OnNewMacro() { NewMacro(L""); }
    void NewMacro(const std::wstring& name);
    void EditCurrentMacro();
    void OnDeleteMacro();
    void DeleteMacro(const std::wstring& name);
    void OnEditMacroDescription();
    void EditMacroDescription(BVFlowline* macro);
    // The file halves of the commands (path chosen): true on success.
    bool ExportPanel(const std::wstring& path);
    bool ImportPanel(const std::wstring& path);
    bool ExportMacro(const std::wstring& path, BVFlowline* macro, bool optionA, bool optionB);
    bool ImportMacro(const std::wstring& path);

    // --- Simulation
    bool CheckLabels();
    bool CheckExpressions();
    bool CheckComponentConnections(std::wstring& text);
    // Before a build: every pin the generated code needs has its port (and, where the control
    // asks for one, its bit). False with a text that names each control and its open pins.
    bool CheckPinsForBuild(std::wstring& text);
    // The pins of a newly placed component whose wanted connection another component holds,
    // as a text naming them and the holder; empty when there are none.
    std::wstring DescribePinsTakenByOthers(BVComponent* component);
    bool StartSimulation(bool pausedAtStart);
    void RunSimulation(bool fromRunCommand);
    void PauseSimulation();
    void OnIdle();
    void SimulationTick();
    bool RunTimeSlice(DWORD budgetMs);
    void StopSimulation();
    void OnSimRun() { RunSimulation(true); }
    void OnSimStop() { StopSimulation(); }
    void OnSimStepInto();
    void OnSimStepOver();
    bool IsSimulationPaused() const override;
    BVCommand* GetCurrentSimCommand();
    // Every component whose control asks for a redraw is redrawn.
    void RefreshComponents();
    // The run's pacing and its last report.
    DWORD GetTickInterval() const { return m_run.GetTickInterval(); }
    DWORD GetPendingTicks() const { return m_run.GetPendingTicks(); }
    // The milliseconds until the run's next owed tick is due (0: due); -1 with none owed.
    long NextTickIn() const;
    DWORD GetElapsed() const { return m_run.GetElapsed(); }
    std::uint32_t GetLastStepCount() const { return m_run.GetLastStepCount(); }
    const std::wstring& GetStopReport() const { return m_run.GetStopReport(); }
    // The application's more-idle flag, set while ticks are owed and no message waits.
    // Also while the start's work is being done ahead (document/RunPreparation.h).
    bool WantsMoreIdle() const { return m_run.WantsMoreIdle() || (!m_run.IsRunning() && m_preparation.Pending()); }
    // Whether window messages wait (the idle pass's empty-queue test); none by default.
    void SetMessageQueueProbe(std::function<bool()> probe) { m_run.SetMessageQueueProbe(std::move(probe)); }
    // The full-speed time budget of one slice (SimMillisecSetting unless set).
    void SetSliceBudget(DWORD ms) { m_run.SetSliceBudgetOverride(ms); }

    // --- The C program (document/ProgramGenerator.h) and the build commands
    // Generates the whole program into output (null: a local buffer), and into the C file
    // unless output has a listener (a viewer's buffer). False when a check failed, saving
    // was declined or failed, or the C file could not be created.
    bool GenerateCCode(bool report, bool stamp, CodeBuffer* output);
    // The generated file's opening comment block (framed) or its plain-text form; out is replaced.
    std::wstring& WriteCFileHeader(std::wstring& out, bool framed);
    // The placed components' sections of the program: defines and prototypes (definesPass)
    // or functions, the initialisation, the interrupt code.
    void WriteComponentCode(CodeBuffer& out, bool definesPass);
    void WriteComponentInitialisation(CodeBuffer& out);
    void WriteInterruptCode(CodeBuffer& out);
    // The generator: the program of the last generation (its code buffer), the code rules and
    // the build steps' time stamps (document/ProgramGenerator.h).
    ProgramGenerator& GetGenerator() { return m_generator; }
    void OnCompileAndProgram();
    void OnCompileToHex();
    void OnCheckCode();
    // Reads the COFF symbol file into the in-circuit debugger.
    bool ReadCoffSymbols();
    // The framework's save: to the project's path, or to a name asked for when it has none.
    bool DoFileSave();
    // --- The build commands (document/CBrevantoDocBuild.cpp)
    // Replaces the tool placeholders (%T %t %p %a %A %y %Y %c0 %cfg %c1 %c2 %c3 %f %F %d %D)
    // in one left-to-right pass: a replaced value is never expanded again.
    void ExpandToolSwitchesFor(const BVPICDevice* chip, std::wstring& text, bool configuration);
    std::wstring ExpandToolSwitches(const std::wstring& text, bool configuration);
    // The project's file name without folder and extension; the short form is the C file's
    // (empty while there is no C file).
    std::wstring GetFileBaseName(bool shortForm) const;
    void OnViewCFile();
    void OnViewListing();
    // Shows the file in the configured viewer, or the C program in the internal viewer.
    void ViewFile(const std::wstring& path, bool cFile);
    // A build has ended (the compiler-messages window's completion).
    void OnBuildFinished(bool success, bool programStep);
    // The frame gets the document's menu.
    void RebuildMenu();

    // The program-wide values beside the document.
    static LONG LoadedVersion();
    static void SetLoadedVersion(LONG version);
    static bool UndoInProgress();

    // --- In-circuit debugging (document/CBrevantoDocIcd.cpp)
    // The link to the debug board, made at the first use and kept for the document's life.
    CICD& GetIcd();
    // The link to the debug board is open (a run on the board, or a start that failed after
    // the board answered).
    bool IsIcdLinkOpen() const;
    // Sends every icon breakpoint to the target (in-circuit mode only).
    void SendBreakpointsToTarget();
    // Highlights the icon that carries the marker where the target is halted.
    void HighlightMarker(int marker);

protected:
    void SerializeUndo(plat::Archive& ar) override;
    void DeleteUndoContents() override {}
    void RestoreLoadedFile(plat::MemFile& file) override;
    void WriteLoadedFileSnapshot(plat::MemFile& file, plat::Archive& ar) override;

private:
    // What the project file holds (document/ProjectRecord.h).
    using Project = ProjectRecord;
    void Reset();
    // The file's reader and writer over the project (document/ProjectArchive.h).
    ProjectArchive Archive();
    BVComponentLoading& ComponentFactory();
    // Where the program starts in the bytes of the file last read, and what the first
    // undo step needs besides them.
    struct LoadedProgramDeleter {
        void operator()(LoadedProjectProgram* p) const;
    };
    std::unique_ptr<LoadedProjectProgram, LoadedProgramDeleter> m_loadedProgram;
    // What the generator reads of the project.
    ProgramGenerator::Sources CodeSources();
    class CodeHost;
    void UpdateCaption();
    bool ShowFailedIcon(BVCommand* icon);
    void CollectUsage(BVFlowline* macro, VarUsageSet& set);
    void ApplyOptions(const ProjectOptionsData& data);

    std::unique_ptr<Project> m_p;
    std::unique_ptr<DocumentRoles> m_roles;
    BVPanelHost* m_panel = nullptr;
    BVComponentLoading* m_factory = nullptr;
    std::unique_ptr<BVComponentLoading> m_registryFactory;
    TickSource m_tick;

    // The explorer's command lists (document/CommandLists.h).
    CommandLists m_lists;
    // The project file's path, flags and messages (document/ProjectFileIO.h).
    ProjectFileIO m_file;
    // The generated program and the build steps' time stamps (document/ProgramGenerator.h).
    ProgramGenerator m_generator;
    // The simulation run (document/SimulationRun.h).
    SimulationRun m_run;
    // A start's work done ahead at idle time (document/RunPreparation.h).
    RunPreparation m_preparation;
    // The placed controls' pin connections as a run's steps exchange pins with them, taken at
    // the run's first exchange: a run changes neither its components nor their connections.
    struct RunPins {
        BVComponent* component = nullptr;
        std::vector<std::pair<LONG, LONG>> pins;  // port and bit
    };
    std::vector<RunPins> m_runPins;
    bool m_runPinsTaken = false;
    std::uint64_t m_runPinsVersion = 0;  // of the components they were taken from
    // The connections of this run (taken now if need be), or those of now outside a run.
    const std::vector<RunPins>& PinsForExchange();
    // The in-circuit debugging session (document/IcdSession.h).
    IcdSession m_icd{*this};
    // The two kinds of run (document/ProjectRun.h); the project's mode chooses the one in use.
    SimulatedRun m_simulated{*this, m_run, m_icd, m_tick};
    InCircuitRun m_inCircuit{*this, m_run, m_icd};
    ProjectRun& RunInUse();
    const ProjectRun& RunInUse() const;

public:
    // --- The selected component and its commands (document/CBrevantoDocAddComponent.cpp)
    void SetSelectedComponent(BVComponent* component) { m_p->components.Select(component); }
    // The selected component while it is still one of the document's; null otherwise.
    BVComponent* GetSelectedComponent() { return m_p->components.GetPlacedSelection(); }
    // The selected component's property pages in the property frame (show), or only the
    // component brought up to date (the loaders); text 216 when it names no page.
    virtual void ShowComponentProperties(bool show);
    // The pin connections dialog for the selected component, which then counts as changed
    // whatever closed it; text 293 for a component without pins or an industrial-controller
    // module.
    virtual void EditPinConnections();
    // The key-map dialog over the window given (null: the main window) when a placed
    // component takes keys, else text 265; after OK the program counts as changed.
    bool EditKeyMap(void* parent = nullptr);
    // The components toolbar's commands (32825 on): the component of the button placed
    // under the industrial controller's rules, its pins connected.
    void OnAddComponent(UINT commandId);

    // --- Removing placed components (document/CBrevantoDocComponents.cpp)
    // A selected component that is also the panel's current item.
    bool IsComponentSelected();
    // Refused (false, with a message) while an icon calls one of its macros or, when asking,
    // while a component uses it as its industrial-controller module; asks first when ask is
    // set. Then it leaves the document, the key map and the panel, and the program counts as
    // changed (no undo step: the undo history holds no components).
    bool RemoveComponent(BVComponent* component, bool ask);
    // RemoveComponent of the selected component, asking; none is selected afterwards.
    bool RemoveSelectedComponent();
};

// The qualified name ("LCD1.Print") of a component macro as typed: the component by its
// plain instance name (case counts), the macro by its name or display name (any case).
// False, with the two names joined, when there is no such component or macro.
bool ResolveComponentMacroName(CBrevantoDoc* document, const std::wstring& component, const std::wstring& macro,
                               std::wstring& qualified);
