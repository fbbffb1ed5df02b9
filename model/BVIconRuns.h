#pragma once
// Runs of plain icons (calculations, decisions and condition loops whose code only computes
// and jumps) joined into one code block, so that a full-speed run can perform many icons in
// one step of the execution context. Each icon in the block starts with a KTE_Instr_Icon;
// the block counts the same steps and leaves the same next command as the icons' own runs.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/KTE_Code.h"
#include "engine/KTE_Instr.h"

class BVCommand;

class BVIconRuns {
public:
    struct Node {
        BVCommand* icon = nullptr;
        std::uint8_t part = 0;
        BVCommand* next = nullptr;  // where the flowchart goes on after the icon's code ends
        std::uint8_t nextPart = 0;
        std::uint32_t label = 0;  // the icon's first instruction in the block
    };
    struct Run {
        KTE_Code code;
        std::vector<Node> nodes;           // by label
        std::vector<BVCommand*> excluded;  // left out for a breakpoint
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
    // What the blocks' icon starts record.
    KTE_IconRun& GetIconRun() { return m_iconRun; }

private:
    Run* Build(BVCommand* icon, std::uint8_t part);
    static std::uintptr_t Key(const BVCommand* icon, std::uint8_t part) {
        return reinterpret_cast<std::uintptr_t>(icon) * 4 + part;
    }

    KTE_IconRun m_iconRun;
    std::vector<std::unique_ptr<Run>> m_runs;
    std::unordered_map<std::uintptr_t, Start> m_starts;  // a null run: not plain
};
