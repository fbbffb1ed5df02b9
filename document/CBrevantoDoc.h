#pragma once
// The project document as the flowchart model, the expression engine and the code
// generator use it. The document class itself implements this interface.
#include <string>
#include <vector>

class BVCommand;
class BVComponent;
class BVExecContext;
class BVFlowline;
class BVPICDevice;
class VarManager;

class CBrevantoDoc {
public:
    virtual ~CBrevantoDoc() = default;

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
    // The placed components in order.
    virtual int GetComponentCount() const = 0;
    virtual BVComponent* GetComponent(int index) = 0;
    // The running simulation, null when none runs.
    virtual BVExecContext* GetExecContext() = 0;
};
