#include "document/SimulationRun.h"

#include <cstdio>

#include "document/DocumentTexts.h"
#include "model/BVExecContext.h"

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
