#pragma once
// The state the C program's generation and the build steps keep between commands: the code
// buffer of the last generation, the code rules the generator formats with, and the build
// steps' time stamps (0 the new document, 1 the last change of the program, 2 the C file's
// generation, 3 the compile, 4 the link), by which a build skips the steps that are up to
// date. The document generates the program; the compiler-messages window runs the steps.
#include <array>
#include <memory>

#include "engine/KTE_CodeRules.h"
#include "platform/types.h"

class BVPICDevice;
class CodeBuffer;
class CommandRefList;

class ProgramGenerator {
public:
    static constexpr int kStampSlots = 5;

    ProgramGenerator();
    ~ProgramGenerator();
    ProgramGenerator(const ProgramGenerator&) = delete;
    ProgramGenerator& operator=(const ProgramGenerator&) = delete;

    // The code rules with the chip's code reformer file (none without a chip).
    KTE_RuleSet& GetCodeRules(const BVPICDevice* chip);
    // The program of the last generation, made at the first use.
    CodeBuffer& GetCodeBuffer();
    // The errors of the last generation into the list, each at the icon of its line
    // ("message : detail"); false when there were none. The list is emptied first.
    bool ListCodeErrors(CommandRefList& errors);

    // Slots outside 0 to 4 are ignored (and read as 0).
    void StampTime(int slot, DWORD now);
    void ClearTimeStamps() { m_stamps.fill(0); }
    DWORD GetTimeStamp(int slot) const;
    // -1, 0 or 1 as stamp a is older than, as old as or newer than stamp b; 0 for a slot
    // outside 0 to 4.
    int CompareTimeStamps(int a, int b) const;

private:
    std::array<DWORD, kStampSlots> m_stamps{};
    KTE_RuleSet m_codeRules;
    std::unique_ptr<CodeBuffer> m_codeBuffer;
};
