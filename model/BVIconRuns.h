#pragma once
// Runs of plain icons (calculations, decisions and condition loops whose code only computes
// and jumps) joined into one code block, so that a full-speed run can perform many icons in
// one step of the execution context. Each icon in the block starts with a KTE_Instr_Icon;
// the block counts the same steps and leaves the same next command as the icons' own runs.
// A macro keeps its runs, and their lowered form, from one simulation run to the next: a run
// whose icons, programs or order changed is made again.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/KTE_Code.h"
#include "engine/KTE_Instr.h"

class BVCommand;
class BVFlowline;
class KTE_Core;

class BVIconRuns {
public:
    // A flowchart jump of an icon's code, and where it arrived when the block was made.
    struct Jump {
        std::uint32_t at = 0;  // the instruction
        bool conditional = false;
        BVCommand* target = nullptr;
        std::uint32_t targetId = 0;
        std::uint8_t flag = 0;
        std::uint32_t number = 0;
        bool expected = false;
        BVCommand* arrival = nullptr;
        std::uint8_t arrivalPart = 0;
    };
    struct Node {
        BVCommand* icon = nullptr;
        std::uint32_t id = 0;  // the icon's id, under which its macro finds it while it lives
        std::uint8_t part = 0;
        BVCommand* next = nullptr;  // where the flowchart goes on after the icon's code ends
        std::uint8_t nextPart = 0;
        std::uint32_t label = 0;         // the icon's first instruction in the block
        const KTE_Code* code = nullptr;  // the icon's own code the block was made from
        std::uint32_t size = 0;          // its size then
        // The version then of what its instructions other than the jumps were made from (a
        // decision or loop makes its code again at each compile, from its condition).
        std::uint64_t source = 0;
        std::vector<Jump> jumps;
    };
    struct Run {
        KTE_Code code;
        std::vector<Node> nodes;           // by label
        std::vector<BVCommand*> excluded;  // left out for a breakpoint
        std::vector<std::uint32_t> excludedIds;
        std::uint64_t breakpoints = 0;  // the icons' breakpoint changes when they were last looked at
        std::uint32_t unflat = 0;       // icons its instructions may start next (KTE_IconRun::unflat); 0: the first
        // The node whose code holds the block's instruction.
        const Node& NodeAt(std::uint32_t instruction) const;
    };
    struct Start {
        Run* run = nullptr;
        std::uint32_t node = 0;
    };

    // The run the icon at part starts in; no run when the icon is not plain or has a
    // breakpoint. A run whose breakpoints changed since it was made is made again.
    Start Find(BVCommand* icon, std::uint8_t part);
    // Whether the icon at part could be in a run (breakpoints aside).
    static bool IsPlain(const BVCommand* icon, std::uint8_t part);
    void Clear();
    // Before a simulation run uses the runs the macro kept from an earlier one: runs whose
    // icons left the macro or changed are dropped, and what was found not plain is looked at
    // again.
    // run: the simulation run checking them, which CheckedFor then tells.
    void Revalidate(const BVFlowline& macro, std::uint64_t run);
    std::uint64_t CheckedFor() const { return m_checkedFor; }
    // Ahead of a simulation run: the runs that start at the macro's top-level icons from
    // `from` on (the macro's own icons, checked first) made and lowered against the core's
    // declarations, until `stop` says so between icons. Answers the icon to go on from, null
    // once the macro is done.
    BVCommand* BuildAhead(const BVFlowline& macro, BVCommand* from, KTE_Core& core, const std::function<bool()>& stop);
    // What the blocks' icon starts record.
    KTE_IconRun& GetIconRun() { return m_iconRun; }

private:
    Run* Build(BVCommand* icon, std::uint8_t part);
    static std::uintptr_t Key(const BVCommand* icon, std::uint8_t part) {
        return reinterpret_cast<std::uintptr_t>(icon) * 4 + part;
    }

    KTE_IconRun m_iconRun;
    std::uint64_t m_checkedFor = 0;
    std::uint64_t m_idChanges = 0;  // the macro's id map changes when the runs were last checked
    std::vector<std::unique_ptr<Run>> m_runs;
    std::unordered_map<std::uintptr_t, Start> m_starts;  // a null run: not plain
};
