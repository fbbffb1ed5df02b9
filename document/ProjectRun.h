#pragma once
// The two kinds of run of a project behind one interface: the simulated run, whose steps the
// PC takes (SimulationRun), and the in-circuit run, whose steps the chip takes on the debug
// board (IcdSession), paced by the same run state. The document holds both and sends the
// run commands to the one the project's mode chooses; the checks, the execution context and
// the components' start and stop around a run stay with the document.
#include <functional>
#include <string>

#include "document/SimulationRun.h"
#include "platform/types.h"

class CBrevantoDoc;
class IcdSession;

class ProjectRun {
public:
    virtual ~ProjectRun() = default;
    // Whether the steps run on the target (the execution context then only shows them).
    virtual bool OnTarget() const = 0;
    // This kind's part of a start, after the checks and before the context is made; false
    // stops the start.
    virtual bool Start() = 0;
    // The run command (fromRunCommand: Run itself; false: a step that goes on running).
    virtual void Run(bool fromRunCommand) = 0;
    virtual void Pause() = 0;
    // One tick of the run's pacing.
    virtual void Tick() = 0;
    virtual void Step(bool over) = 0;
    virtual bool IsPaused() const = 0;
    // This kind's part of the end of a run: the link to the board closed where it is open.
    virtual void End() = 0;
};

// The document as the run state sees it.
class DocumentRunHost final : public SimulationRun::Host {
public:
    DocumentRunHost(CBrevantoDoc& document, const std::function<DWORD()>& clock);
    const std::function<DWORD()>& Clock() override { return m_clock; }
    void RedrawComponents() override;
    void ShowRunError(const std::wstring& text) override;
    void StopRun() override;
    void Tick() override;
    void DeliverNetMessages() override;

private:
    CBrevantoDoc& m_document;
    const std::function<DWORD()>& m_clock;
};

// The run the PC simulates.
class SimulatedRun final : public ProjectRun {
public:
    SimulatedRun(CBrevantoDoc& document, SimulationRun& run, IcdSession& board, const std::function<DWORD()>& clock)
        : m_document(document), m_run(run), m_board(board), m_clock(clock) {}
    bool OnTarget() const override { return false; }
    bool Start() override { return true; }
    void Run(bool fromRunCommand) override;
    void Pause() override;
    void Tick() override;
    void Step(bool over) override;
    bool IsPaused() const override;
    void End() override;

private:
    CBrevantoDoc& m_document;
    SimulationRun& m_run;
    IcdSession& m_board;
    const std::function<DWORD()>& m_clock;
};

// The run on the chip through the debug board.
class InCircuitRun final : public ProjectRun {
public:
    InCircuitRun(CBrevantoDoc& document, SimulationRun& run, IcdSession& board)
        : m_document(document), m_run(run), m_board(board) {}
    bool OnTarget() const override { return true; }
    bool Start() override;
    void Run(bool fromRunCommand) override;
    void Pause() override;
    void Tick() override;
    void Step(bool over) override;
    bool IsPaused() const override;
    void End() override;

private:
    CBrevantoDoc& m_document;
    SimulationRun& m_run;
    IcdSession& m_board;
};
