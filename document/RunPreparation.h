#pragma once
// The work of a simulation start done ahead, while the program is idle and no run is on: each
// macro's expressions checked and compiled (in the declarations the start will find, so that
// it keeps them), then the runs of plain icons made and lowered. Done once after the project
// opens or changes; a start then finds everything ready, and what changed since is done by
// the start itself as before. A slice at a time, so that the window stays responsive. Only
// projects of up to kMaxIcons icons: what is made ahead stays in memory.
#include <cstdint>
#include <memory>

class BVCommand;
class BVProject;
class KTE_Core;

class RunPreparation {
public:
    // Larger projects are not prepared ahead (what is made would stay in memory).
    static constexpr int kMaxIcons = 20000;

    RunPreparation();
    ~RunPreparation();
    RunPreparation(const RunPreparation&) = delete;
    RunPreparation& operator=(const RunPreparation&) = delete;

    // The program changed (or another was opened): everything is looked at again.
    void Restart();
    bool Pending() const { return m_phase != Phase::Done; }
    // One slice of about budgetMs of processor time; true while work is left.
    bool Step(BVProject& document, double budgetMs);

private:
    enum class Phase { Compile, Runs, Done };
    // The icon to go on from in the current macro, while it is still that macro's.
    BVCommand* Resume(BVProject& document) const;
    void Advance(BVCommand* next);

    Phase m_phase = Phase::Compile;
    int m_macro = 0;
    BVCommand* m_next = nullptr;  // null: the macro's first icon
    std::uint32_t m_nextId = 0;
    std::unique_ptr<KTE_Core> m_core;  // declared for the lowering
};
