#pragma once
// The flat execution form of a code block: typed three-address operations over register
// indexes, lowered from the block's instructions against the declarations of a core and
// run by one interpreter loop. Scalar program variables are copied into 8-byte registers
// for the run and written back before anything else can see them; port variables, pins,
// arrays and texts keep going through their references, and every instruction the
// lowering does not cover runs through its own Execute. Step counts, fault indexes,
// suspension at macro calls and the frame's final stack are those of the instructions.
#include <cstdint>
#include <memory>

class KTE_Code;
class KTE_Core;
class KTE_Frame;
class KTE_FlatCode;
class KTE_Instr;

enum class KTE_FlatOutcome {
    NotRun,   // nothing was done: the instructions run themselves
    Done,     // the frame has left state 1
    Classic,  // part of the block ran; the frame is running and goes on through its instructions
};

// Runs the frame's code (the frame is the core's current one) on its flat form, lowering
// the block on first use.
KTE_FlatOutcome KTE_RunFlat(KTE_Core& core, KTE_Frame& frame);

// The flat form of code against the core's declarations; null when it cannot be lowered,
// and then lasting tells whether that lies in the instructions rather than the declarations.
std::shared_ptr<KTE_FlatCode> KTE_LowerCode(const KTE_Code& code, KTE_Core& core, bool* lasting = nullptr);

// Lowers the block against the core's declarations ahead of its first run, as KTE_RunFlat
// does on first use; true when it has a flat form.
bool KTE_LowerAhead(const KTE_Code& code, KTE_Core& core);

// Whether an instruction only computes with values and variables: operators, variables
// other than ports and pins, constants, assignments, pops and jumps inside its block.
bool KTE_IsPlainInstr(const KTE_Instr& instr);

struct KTE_FlatStats {
    std::uint32_t ops = 0;        // operations of the flat form
    std::uint32_t fallbacks = 0;  // instructions left to their own Execute
    std::uint32_t registers = 0;
};
KTE_FlatStats KTE_GetFlatStats(const KTE_FlatCode& flat);
