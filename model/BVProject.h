#pragma once
// The project as the flowchart model and the expression engine reach it: its macros and
// variables, its chip, its code-generator rules and the running simulation's pins. The
// document implements it and hands itself down to the code that compiles, translates and
// runs its expressions.
#include <string>
#include <vector>

class BVCommand;
class BVFlowline;
class BVPICDevice;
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
};
