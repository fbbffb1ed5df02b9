#pragma once
// The project as the flowchart model and the expression engine reach it: its macros and
// variables, its chip, its code-generator rules and the running simulation's pins. The
// document implements it and hands itself down to the code that compiles, translates and
// runs its expressions.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/KTE_ComponentMacros.h"
#include "targets/PortRef.h"

class AnalogState;
class BVCommand;
class BVExecContext;
class CommandRefList;
class BVFlowline;
class BVPICDevice;
class Calculation;
class KTE_Core;
class KTE_RuleSet;
class PortState;
class VarManager;

class BVProject {
public:
    virtual ~BVProject() = default;

    // The first macro whose name equals name (text from the first "(" on ignored),
    // case-sensitive when exact; null when there is none.
    virtual BVFlowline* FindMacro(const std::wstring& name, bool exact) = 0;
    // The target chip, null until one is chosen.
    virtual BVPICDevice* GetDevice() = 0;
    // Watched names of macro members in upper case ("MACRO.NAME" or "MACRO.NAME[j]").
    virtual std::vector<std::wstring>& GetWatchNames() = 0;
    // The global variables and constants.
    virtual VarManager& GetVarManager() = 0;
    // The macro list: top-level flowlines in order, position 0 the main macro.
    virtual int GetMacroCount() const = 0;
    virtual BVFlowline* GetMacro(int index) = 0;
    // The top-level flowline that contains the icon; null when it is in none.
    virtual BVFlowline* FindMacroOfCommand(const BVCommand* command) = 0;

    // The rule set C text follows: the target chip's rule file, else the program's.
    virtual KTE_RuleSet& GetCodeRules() = 0;
    // Declares the project's globals, macros and component macros into a core.
    virtual void DeclareProject(KTE_Core& core) = 0;
    // The qualified name ("LCD1.Print") of a component macro as typed; false, with the two
    // names joined, when there is no such component or macro.
    virtual bool ResolveComponentMacroName(const std::wstring& component, const std::wstring& macro,
                                           std::wstring& qualified) = 0;
    // The pins of the running simulation; null when none runs.
    virtual PortState* GetPortState() = 0;

    // --- What the icons and a simulation run use; the document issue gives them their
    // effect (the defaults do nothing).
    virtual BVFlowline* GetFirstMacro() { return GetMacroCount() > 0 ? GetMacro(0) : nullptr; }
    // Marks the program changed (and, with newId, draws a new program id).
    virtual void SetProgramModified(bool modified, bool newId) {}
    virtual void SaveUndoStep() {}
    // Redraws every view that shows the flowline.
    virtual void RefreshViewsOf(BVFlowline* flowline) {}
    virtual bool IsInCircuitDebugging() const { return false; }
    // An icon's breakpoint flag changed: the in-circuit debugger is told (a negative marker
    // is none).
    virtual void SetTargetBreakpoint(int marker, bool on) {}
    // The command-reference list of that number (0: errors of the last check, build or
    // simulation compile); null when the document keeps none.
    virtual CommandRefList* GetCommandRefList(int index) { return nullptr; }
    // The run flag of the simulation; a step ends early when it is cleared.
    virtual bool IsSimulationRunning() const { return true; }
    virtual void ReadComponentPins(PortState& ports) {}
    virtual void ReadComponentAnalogues(AnalogState& analogues) {}
    virtual void WriteComponentPins(PortState& ports) {}
    virtual void MarkComponentAnalogues(AnalogState& analogues) {}
    // Shows the icon (part) of the macro as the next to run in its views.
    virtual void SelectCommandInView(BVCommand* icon, int part, BVFlowline* macro, bool scroll) {}

    // --- What the port, delay and decision icons need of the project.
    // The target chip's C text of a port read or write, or of a delay (the chip code lives
    // with the code generator); nothing without a chip.
    virtual void GeneratePortCode(std::wstring& out, bool output, bool oneBit, bool masked, DWORD mask,
                                  const PortRef& ref, BVFlowline* macro, const Calculation& calculation, int indent) {}
    virtual void GenerateDelayCode(std::wstring& out, int unit, BVFlowline* macro, const Calculation& calculation,
                                   int indent) {}
    // The project option that writes constant decisions as "#if".
    virtual bool UsesConditionalCompilation() const { return false; }
    // The target's clock in hertz (a paused delay counts its steps from it).
    virtual std::uint32_t GetClockSpeed() const { return 0; }
    virtual bool IsSimulationPaused() const { return false; }
    // The running simulation's execution context; null when none runs.
    virtual BVExecContext* GetExecContext() { return nullptr; }

    // --- Placed components, for the component-macro calls of the engine and the icons.
    // The control of the component whose name in that style (0 "LCD1", 1 "LCD(1)") equals
    // name exactly, for one use; null when there is no such component. A component whose
    // control offers no component interface raises the COM error for a null pointer.
    virtual std::unique_ptr<KTE_ComponentMacros> QueryComponent(const std::wstring& name, int style) { return nullptr; }
    // Changes whenever a component is placed or removed: what was asked of the components
    // before holds while it stays.
    virtual std::uint64_t GetComponentsVersion() const { return 0; }
    // Adds lines to the report of the old file being read.
    virtual void AppendLoadReport(const std::wstring& text) {}
};
