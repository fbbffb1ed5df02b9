#pragma once
// The project document as the flowchart model's variables use it.
#include <string>
#include <vector>

class BVFlowline;
class BVPICDevice;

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
};
