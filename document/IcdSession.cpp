#include "document/IcdSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "document/CICD.h"

IcdSession::IcdSession(CBrevantoDoc& document) : m_document(document) {}

IcdSession::~IcdSession() = default;

CICD& IcdSession::Link() {
    if (!m_link) m_link = std::make_unique<CICD>(&m_document);
    return *m_link;
}

bool IcdSession::IsOpen() const {
    return m_link && m_link->IsOpen();
}

bool IcdSession::IsHalted() const {
    return IsOpen() && !m_link->IsRunning();
}

void IcdSession::SetBreakpointWhileOpen(int marker, bool on) {
    if (!IsOpen() || marker < 0) return;
    m_link->EnableBreakpoints(true);
    m_link->SetBreakpoint(marker, on);
}

bool IcdSession::ReadProgramId(std::array<BYTE, 8>& id) {
    CICD& link = Link();
    for (int i = 0; i < 10; ++i) {
        if (link.ReadProgramId(id)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int IcdSession::UsableStackDepth(LONG stackSize, const IcdCallStack& stack) {
    // The depth comes from the board: only entries it actually sent are used.
    const LONG entries = std::min<LONG>(stackSize, static_cast<LONG>(stack.macros.size()));
    return static_cast<int>(std::min<LONG>(stack.depth, entries));
}

std::wstring IcdSession::IdText(const std::array<BYTE, 8>& id) {
    std::wstring text;
    for (BYTE b : id) {
        wchar_t item[16];
        std::swprintf(item, 16, L"0x%.2x ", b);
        text += item;
    }
    return text;
}
