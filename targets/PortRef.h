#pragma once
// A reference to a port of the target chip or to a bit field of one, in one 32-bit word.
// Only the bare form (the port index, a whole 8-bit port) is provided so far.
#include "platform/types.h"

class PortRef {
public:
    static constexpr DWORD kNoPort = 0xFFF;

    PortRef() = default;  // a reference to no port

    // With keepField false: the whole 8-bit port with that index.
    void SetPort(int index, bool keepField) {
        DWORD field = keepField ? (m_raw & ~kNoPort) : 0;
        m_raw = field | (static_cast<DWORD>(index) & kNoPort);
    }
    int GetIndex() const { return static_cast<int>(m_raw & kNoPort); }
    bool IsValid() const { return (m_raw & kNoPort) != kNoPort; }

private:
    DWORD m_raw = kNoPort;
};
