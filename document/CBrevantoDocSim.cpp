// The simulation run: the checks before it, starting, the run and step commands, pacing by
// ticks taken from idle passes, time slices, and the stop with its report.
#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "components/host/BVComponent.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "engine/KTE_Core.h"
#include "model/BVCommand.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/VarManager.h"
#include "platform/com/ComError.h"
#include "support/ApplicationOptions.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"

namespace {

constexpr DWORD kFullRefreshMs = 750;
constexpr DWORD kComponentRedrawMs = 20;

}  // namespace

bool CBrevantoDoc::CheckLabels() {
    for (auto& m : m_p->macros) {
        std::wstring doubled, missing;
        m->CheckConnectionPoints(doubled, missing);
        if (!doubled.empty() || !missing.empty()) {
            DocMessage(doubled.empty() ? 249 : 248, {doubled.empty() ? missing : doubled, m->GetName()}, MB_OK);
            if (m_frame) m_frame->SelectCommandInView(m.get(), nullptr, 0, true);
            return false;
        }
    }
    return true;
}

bool CBrevantoDoc::CheckExpressions() {
    for (auto& m : m_p->macros) {
        BVMacroScope scope(m_p->globals.get(), m.get());
        BVCommand* icon = nullptr;
        std::wstring error;
        if (m->FindExpressionError(icon, error) == 0 || !icon) continue;
        const std::wstring text =
            DocText(404, {icon->GetDescription(), m->GetName()}) + L"\n\n" + error + L"\n\n" + DocText(405);
        if (ShowMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES) return true;
        GoToCommand(m.get(), icon);
        return false;
    }
    return true;
}

bool CBrevantoDoc::StartSimulation(bool pausedAtStart) {
    m_context.reset();
    if (!CheckLabels() || !CheckExpressions()) return false;
    std::wstring text;
    if (!CheckComponentConnections(text)) ShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    ClearSelections();
    if (m_p->icdMode && !StartInCircuit()) return false;
    m_context = std::make_unique<BVExecContext>(this, m_p->icdMode, m_frame ? m_frame->GetSimulationViews() : nullptr);
    m_context->UpdateHighlight(true);
    if (BVCommand* failed = m_context->GetFirstFailed()) {
        if (m_frame) m_frame->ShowExplorerList(1, 0);
        if (ShowMessageBox(DocText(33367) + L"\n\n" + DocText(33368), MB_YESNO | MB_ICONQUESTION) == IDYES)
            GoToCommand(failed->GetTopFlowline(), failed);
        return false;
    }
    if (m_frame) m_frame->InvalidateExplorer();
    if (pausedAtStart)
        m_context->PauseAll();
    else
        m_context->ResumeAll();
    m_elapsed = Now();
    if (m_p->chip) m_p->chip->ResetSimState();
    try {
        SetupComponentsForTarget();
        for (auto& c : m_p->components) c->StartSimulation();
    } catch (const plat::ComError& e) {
        m_context.reset();
        ShowMessageBox(e.ErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (m_frame) m_frame->SetPanelSimulationMode(1);
    m_pendingTicks = 0;
    m_running = true;
    return true;
}

void CBrevantoDoc::RunSimulation(bool fromRunCommand) {
    m_sliceBudget = m_sliceBudgetOverride ? m_sliceBudgetOverride : static_cast<DWORD>(GetSimMillisecSetting());
    if (m_p->icdMode) return RunInCircuit();
    if (!m_running && !StartSimulation(true)) return;
    if (!m_context) return;
    const bool fullSpeed = m_p->speed <= 0 || m_p->speed > 12;
    m_context->SetFastRun(fullSpeed);
    if (fullSpeed) {
        // Resumed before the forced update: in fast mode it takes the start's highlight away,
        // so no icon stays marked as the next one for the whole unseen run.
        if (fromRunCommand) m_context->ResumeAll();
        if (m_context->GetStepCount() == 0) m_context->UpdateHighlight(true);
        m_tickInterval = 0;
    } else {
        m_context->ResumeAll();
        const double rate = std::wcstod(GetSpeedText(m_p->speed - 1).c_str(), nullptr);
        m_tickInterval = static_cast<DWORD>(1000.0 / rate);
        m_lastTick = Now();
    }
    ++m_pendingTicks;
    RefreshComponents();
}

void CBrevantoDoc::PauseSimulation() {
    if (m_p->icdMode) return PauseInCircuit();
    if (!m_running || !m_context) return;
    m_pendingTicks = 0;
    m_context->PauseAll();
    m_context->UpdateHighlight(true);
    m_context->RefreshVariableView();
    m_context->RefreshCallStack();
    m_context->RefreshChipView();
    m_context->RefreshAnalogueView();
}

void CBrevantoDoc::OnIdle() {
    m_moreIdle = false;
    if (!m_running || m_pendingTicks == 0) return;
    DWORD now = Now();
    if (m_tickInterval == 0 || now - m_lastTick >= m_tickInterval) {
        --m_pendingTicks;
        m_lastTick = now;
        SimulationTick();
        now = Now();
        if (m_p->speed == 0 && m_context && now - m_lastFullRefresh > kFullRefreshMs) {
            m_context->RefreshChipView();
            m_context->RefreshAnalogueView();
            m_lastFullRefresh = now;
        }
    }
    if (m_pendingTicks != 0) {
        const bool empty = !(m_messagesWaiting && m_messagesWaiting());
        m_moreIdle = empty;
        if (empty) {
            if (now - m_lastEmptyQueue < kComponentRedrawMs) return;
            m_lastEmptyQueue = now;
        }
    }
    RefreshComponents();
}

void CBrevantoDoc::SimulationTick() {
    if (m_p->icdMode) return InCircuitTick();
    if (!m_running || !m_context) return;
    const DWORD budget = m_p->speed != 0 ? 0 : m_sliceBudget;
    if (!RunTimeSlice(budget)) return;
    if (m_context->GetCore().GetCallFlags() & kCallFlagPaused) {
        m_context->RefreshVariableView();
        m_context->RefreshCallStack();
        m_context->RefreshChipView();
        m_context->RefreshAnalogueView();
        RefreshComponents();
        return;
    }
    ++m_pendingTicks;
}

namespace {

// Steps a full-speed slice runs between reads of the clock: at most these many while at
// least kSliceFarMs of its budget are left, and near the end.
constexpr std::uint32_t kSliceFarStride = 4096, kSliceNearStride = 64;
constexpr DWORD kSliceFarMs = 3;

}  // namespace

bool CBrevantoDoc::RunTimeSlice(DWORD budgetMs) {
    if (m_running && !m_inSlice && m_context) {
        m_inSlice = true;
        // The slice's reads of the clock: quick steps share one, a run of steps as long as the
        // clock has not moved doubling, halving when it moved more than 1 ms. A run that left the
        // clock where it was took under 1 ms, so twice as many take under 2: while 3 ms of the
        // budget are left a run may grow to 4096 steps, in the last ones to 64, so a slice ends
        // at most 64 steps past its budget.
        struct Clock final : BVStepBudget {
            Clock(CBrevantoDoc& doc, DWORD budget) : doc(doc), start(doc.Now()), read(start), budget(budget) {}
            // The steps until the next read; 0 once the budget has passed.
            std::uint32_t Read() {
                const DWORD now = doc.Now();
                const DWORD used = now - start;
                if (used >= budget) {
                    over = true;
                    return 0;
                }
                const std::uint32_t most = budget - used >= kSliceFarMs ? kSliceFarStride : kSliceNearStride;
                std::uint32_t& stride = doc.m_clockStride;
                if (now == read)
                    stride *= 2;
                else if (now - read > 1)
                    stride = stride > 1 ? stride / 2 : 1;
                stride = std::min(stride, most);
                read = now;
                return stride;
            }
            // The steps a slice starts with, before its first read.
            std::uint32_t First() const {
                return std::min(doc.m_clockStride, budget >= kSliceFarMs ? kSliceFarStride : kSliceNearStride);
            }
            // A block of icons that has started all it may reads the clock itself.
            std::uint32_t MoreIcons() override {
                const std::uint32_t more = Read();
                granted += more;
                return more;
            }
            CBrevantoDoc& doc;
            const DWORD start;
            DWORD read;
            const DWORD budget;
            bool over = false;
            std::uint32_t granted = 0;  // steps granted to blocks since the last step ended
        } clock(*this, budgetMs);
        bool more = false;
        try {
            std::uint32_t left = clock.First();
            // A full-speed slice lets a step perform a run of plain icons as one block, as many
            // as are left before the next read of the clock, unless placed components take
            // part in every step.
            const bool batches = budgetMs != 0 && m_p->components.empty();
            for (;;) {
                m_context->SetStepBatch(batches ? left : 1, batches ? &clock : nullptr);
                const std::uint32_t before = m_context->GetStepCount();
                more = m_context->Step();
                if (!more || !m_running || budgetMs == 0 || clock.over) break;
                if (m_context->GetCore().GetCallFlags() & kCallFlagPaused) break;
                const std::uint32_t done = m_context->GetStepCount() - before;
                left += clock.granted;
                clock.granted = 0;
                if (left > done) {
                    left -= done;
                    continue;
                }
                left = clock.Read();
                if (left == 0) break;
            }
        } catch (const plat::ComError& e) {
            // A component control that failed a call ends the run with the COM error's text.
            more = false;
            ShowMessageBox(e.ErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        }
        if (m_context) m_context->SetStepBatch(1);  // the clock ends with the slice
        m_inSlice = false;
        if (more && m_running) return true;
    }
    // A slice asked for while one runs only stops the run; the running slice finishes it.
    if (!m_inSlice)
        StopSimulation();
    else
        m_running = false;
    return false;
}

void CBrevantoDoc::StopSimulation() {
    const bool wasRunning = m_running;
    m_running = false;
    if (m_inSlice) return;
    // Stopping twice (the end of a program and the stop command, say) reports once; a link
    // to the board that a failed start left open is closed.
    if (!wasRunning && !m_context) {
        if (IsIcdLinkOpen()) StopInCircuit();
        return;
    }
    m_elapsed = Now() - m_elapsed;
    m_pendingTicks = 0;
    for (auto& c : m_p->components) {
        try {
            c->StopSimulation();
        } catch (const plat::ComError&) {
            // The run ends for every other component all the same.
        }
    }
    if (m_frame) m_frame->SetPanelSimulationMode(0);
    if (m_p->chip) m_p->chip->ClearPortsChanged();
    m_lastSteps = m_context ? m_context->GetCore().GetStepCount() : 0;
    m_context.reset();
    m_p->globals->RemoveLocals();
    StopInCircuit();
    m_stopReport = DocText(218) + L"\r\n" + DocText(33370, {std::to_wstring(m_elapsed)});
    if (m_lastSteps > 0 && m_elapsed > 0) {
        wchar_t line[64];
        std::swprintf(line, 64, L"At %.2f Ips", static_cast<double>(m_lastSteps) * 1000.0 / m_elapsed);
        m_stopReport += L"\r\n";
        m_stopReport += line;
    }
    if (m_frame) m_frame->ShowDesktopAlert(m_stopReport);
}

void CBrevantoDoc::OnSimStepInto() {
    if (m_p->icdMode) return StepInCircuit(false);
    if (m_running && m_context) {
        m_context->PauseAll();
        if (RunTimeSlice(0) && m_context && !(m_context->GetCore().GetCallFlags() & kCallFlagPaused))
            RunSimulation(false);
    } else if (!StartSimulation(true)) {
        return;
    }
    RefreshComponents();
}

void CBrevantoDoc::OnSimStepOver() {
    if (m_p->icdMode) return StepInCircuit(true);
    if (m_running && m_context) {
        m_context->RequestStepOver();
        if (RunTimeSlice(0) && m_context && !(m_context->GetCore().GetCallFlags() & kCallFlagPaused))
            RunSimulation(false);
    } else if (!StartSimulation(true)) {
        return;
    }
    RefreshComponents();
}

bool CBrevantoDoc::IsSimulationPaused() const {
    if (m_p->icdMode) return IsInCircuitPaused();
    if (!m_running || !m_context) return false;
    return (m_context->GetCore().GetCallFlags() & kCallFlagPaused) != 0;
}

BVCommand* CBrevantoDoc::GetCurrentSimCommand() {
    return m_context ? m_context->GetCore().GetCallFrameOwner(0) : nullptr;
}
