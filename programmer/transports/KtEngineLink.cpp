#include "programmer/transports/KtEngineLink.h"

#include <chrono>
#include <thread>

#include "programmer/engine/Qlpcomms.h"

bool KtEngineLink::EngineIs18F() const {
    return m_engine && m_engine->Is18F;
}
int KtEngineLink::EngineVddSwitching() const {
    return m_engine ? m_engine->nVddSwitching : 2;
}
bool KtEngineLink::EngineManualVdd() const {
    return m_engine && m_engine->ManualVdd;
}
bool KtEngineLink::EngineCanReadBack() const {
    return !m_engine || m_engine->bCanReadBack;
}
bool KtEngineLink::EngineCancelRequested() const {
    return m_engine && m_engine->CancelRequested;
}

void KtEngineLink::EngineDelayMs(int milliseconds) const {
    if (m_engine) {
        m_engine->DelayMs(milliseconds);
    } else if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
