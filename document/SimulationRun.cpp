#include "document/SimulationRun.h"

#include <cstdio>
#include <cwchar>

#include "document/DocumentTexts.h"
#include "document/SliceClock.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "platform/com/ComError.h"

namespace {

constexpr DWORD kRunFullRefreshMs = 750;
constexpr DWORD kRunComponentRedrawMs = 20;

}  // namespace

SimulationRun::SimulationRun() = default;

SimulationRun::~SimulationRun() {
    m_running = false;
    m_context.reset();
}

void SimulationRun::SetContext(std::unique_ptr<BVExecContext> context) {
    m_context = std::move(context);
}

void SimulationRun::ResetContext() {
    m_context.reset();
}

bool SimulationRun::TakeDueTick(DWORD now) {
    if (m_pendingTicks == 0) return false;
    if (m_tickInterval != 0 && now - m_lastTick < m_tickInterval) return false;
    --m_pendingTicks;
    m_lastTick = now;
    return true;
}

long SimulationRun::NextTickIn(DWORD now) const {
    if (!m_running || m_pendingTicks == 0) return -1;
    const DWORD since = now - m_lastTick;
    return m_tickInterval == 0 || since >= m_tickInterval ? 0 : static_cast<long>(m_tickInterval - since);
}

bool SimulationRun::TakeFullRefresh(DWORD now) {
    if (now - m_lastFullRefresh <= kRunFullRefreshMs) return false;
    m_lastFullRefresh = now;
    return true;
}

bool SimulationRun::TakeComponentRedraw(DWORD now) {
    if (m_pendingTicks == 0) return true;
    const bool empty = !(m_messagesWaiting && m_messagesWaiting());
    m_moreIdle = empty;
    if (!empty) return true;
    if (now - m_lastEmptyQueue < kRunComponentRedrawMs) return false;
    m_lastEmptyQueue = now;
    return true;
}

const std::wstring& SimulationRun::Report(std::uint32_t steps) {
    m_lastSteps = steps;
    m_stopReport = FormatStopReport(m_elapsed, m_lastSteps);
    return m_stopReport;
}

std::wstring SimulationRun::FormatStopReport(DWORD elapsedMs, std::uint32_t steps) {
    std::wstring report = DocText(218) + L"\r\n" + DocText(33370, {std::to_wstring(elapsedMs)});
    if (steps > 0 && elapsedMs > 0) {
        wchar_t line[64];
        std::swprintf(line, 64, L"At %.2f Ips", static_cast<double>(steps) * 1000.0 / elapsedMs);
        report += L"\r\n";
        report += line;
    }
    return report;
}

std::wstring GetSpeedText(int i) {
    static const wchar_t* const kSpeeds[] = {L"1000", L"500", L"200", L"100", L"50",  L"20",
                                             L"10",   L"5",   L"2",   L"1",   L"0.5", L"0.25"};
    return i >= 0 && i < 12 ? kSpeeds[i] : L"";
}

bool SimulationRun::IsPaused() const {
    if (!m_running || !m_context) return false;
    return (m_context->GetCore().GetCallFlags() & kCallFlagPaused) != 0;
}

BVCommand* SimulationRun::CurrentCommand() const {
    return m_context ? m_context->GetCore().GetCallFrameOwner(0) : nullptr;
}

BVCommand* SimulationRun::Prepare(std::unique_ptr<BVExecContext> context) {
    m_context = std::move(context);
    m_context->UpdateHighlight(true);
    return m_context->GetFirstFailed();
}

void SimulationRun::Arm(bool paused, DWORD now) {
    if (paused)
        m_context->PauseAll();
    else
        m_context->ResumeAll();
    MarkStart(now);
}

bool SimulationRun::Go(LONG speed, bool fromRunCommand, const std::function<DWORD()>& clock) {
    if (!m_context) return false;
    const bool fullSpeed = speed <= 0 || speed > 12;
    // A step goes on running only when it stepped over a call: the called macro then runs
    // fast to its return and the caller stays paused, at any speed (resumed at a chosen
    // speed, the rest of the program would run on).
    if (fromRunCommand) m_context->SetFastRun(fullSpeed);
    if (!fromRunCommand || fullSpeed) {
        // Resumed before the forced update: in fast mode it takes the start's highlight away,
        // so no icon stays marked as the next one for the whole unseen run.
        if (fromRunCommand) m_context->ResumeAll();
        if (m_context->GetStepCount() == 0) m_context->UpdateHighlight(true);
        m_tickInterval = 0;
    } else {
        m_context->ResumeAll();
        const double rate = std::wcstod(GetSpeedText(speed - 1).c_str(), nullptr);
        PaceFrom(static_cast<DWORD>(1000.0 / rate), clock());
    }
    OweTick();
    return true;
}

void SimulationRun::Pause() {
    if (!m_running || !m_context) return;
    m_pendingTicks = 0;
    m_context->PauseAll();
    m_context->UpdateHighlight(true);
    m_context->RefreshVariableView();
    m_context->RefreshCallStack();
    m_context->RefreshChipView();
    m_context->RefreshAnalogueView();
}

void SimulationRun::IdlePass(Host& host, LONG speed) {
    BeginIdlePass();
    if (!m_running || m_pendingTicks == 0) return;
    const std::function<DWORD()>& clock = host.Clock();
    DWORD now = clock();
    if (TakeDueTick(now)) {
        host.Tick();
        now = clock();
        if (speed == 0 && m_context && TakeFullRefresh(now)) {
            m_context->RefreshChipView();
            m_context->RefreshAnalogueView();
        }
    }
    if (!TakeComponentRedraw(now)) return;
    host.RedrawComponents();
}

void SimulationRun::Tick(Host& host, LONG speed) {
    if (!m_running || !m_context) return;
    const DWORD budget = speed != 0 ? 0 : m_sliceBudget;
    if (!RunSlice(host, budget)) return;
    // After each tick's slice, so that a message reaches its component within the steps of
    // one tick of its arrival.
    host.DeliverNetMessages();
    if (!m_context) return;
    if (m_context->GetCore().GetCallFlags() & kCallFlagPaused) {
        m_context->RefreshVariableView();
        m_context->RefreshCallStack();
        m_context->RefreshChipView();
        m_context->RefreshAnalogueView();
        host.RedrawComponents();
        return;
    }
    OweTick();
}

bool SimulationRun::RunSlice(Host& host, DWORD budgetMs) {
    if (m_running && !m_inSlice && m_context) {
        m_inSlice = true;
        SliceClock clock(m_clockStride, host.Clock(), budgetMs);
        bool more = false;
        try {
            std::uint32_t left = clock.First();
            // A full-speed slice lets a step perform a run of plain icons as one block, as many
            // as are left before the next read of the clock. The placed components take part
            // at the block's ends: a run ends before a component macro call, a pin access or a
            // breakpoint, none of which a plain icon holds.
            const bool batches = budgetMs != 0;
            for (;;) {
                m_context->SetStepBatch(batches ? left : 1, batches ? &clock : nullptr);
                const std::uint32_t before = m_context->GetStepCount();
                more = m_context->Step();
                if (!more || !m_running || budgetMs == 0 || clock.IsOver()) break;
                if (m_context->GetCore().GetCallFlags() & kCallFlagPaused) break;
                const std::uint32_t done = m_context->GetStepCount() - before;
                left += clock.TakeGranted();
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
            host.ShowRunError(e.ErrorMessage());
        }
        if (m_context) m_context->SetStepBatch(1);  // the clock ends with the slice
        m_inSlice = false;
        if (more && m_running) return true;
    }
    // A slice asked for while one runs only stops the run; the running slice finishes it.
    if (!m_inSlice)
        host.StopRun();
    else
        m_running = false;
    return false;
}

bool SimulationRun::StepOnce(Host& host, bool over) {
    if (over)
        m_context->RequestStepOver();
    else
        m_context->PauseAll();
    return RunSlice(host, 0) && m_context && !(m_context->GetCore().GetCallFlags() & kCallFlagPaused);
}

SimulationRun::StopKind SimulationRun::BeginStop() {
    const bool wasRunning = m_running;
    m_running = false;
    if (m_inSlice) return StopKind::InSlice;
    // Stopping twice (the end of a program and the stop command, say) reports once.
    return !wasRunning && !m_context ? StopKind::Idle : StopKind::Report;
}

std::uint32_t SimulationRun::EndContext() {
    const std::uint32_t steps = m_context ? m_context->GetCore().GetStepCount() : 0;
    m_context.reset();
    return steps;
}
