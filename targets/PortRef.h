#pragma once
// A port of the target chip, or a bit field of one, in one 32-bit word. Icons store the
// word in project files, so its layout is fixed:
//   bits 0-11  port number (0 = port A); 0xFFF = no port
//   bit  16    register flag: the number is a register address of the register file
//   bits 17-23 width of the field in bits
//   bits 24-30 number of the field's first bit
// A word whose bits 16-30 are all 0 is "bare": the whole port, 8 bits from bit 0.
#include "platform/types.h"

class PortRef {
public:
    static constexpr DWORD kNoPort = 0xFFF;
    static constexpr DWORD kPortMask = 0xFFF;
    static constexpr DWORD kRegisterFlag = 0x10000;
    static constexpr DWORD kUsedBits = 0x7FFF0FFF;

    // The word of an explicit field (port and register flag kept as given).
    static constexpr DWORD MakeRaw(DWORD port, DWORD width, DWORD shift, bool reg = false) {
        return (port & kPortMask) | (reg ? kRegisterFlag : 0) | ((width & 0x7F) << 17) | ((shift & 0x7F) << 24);
    }

    PortRef() = default;  // no port
    explicit PortRef(DWORD raw) { Set(raw, false); }

    void Clear() { m_raw = kNoPort; }
    // bare: the word is the port number; otherwise the port's whole byte in explicit form.
    void SetPort(int port, bool bare) {
        m_raw = static_cast<DWORD>(port) & kPortMask;
        if (!bare) m_raw = ToExplicit(m_raw);
    }
    // Takes raw without the unused bits; with bare false a bare value becomes explicit.
    // An explicit value stays explicit even when bare is true.
    void Set(DWORD raw, bool bare) {
        m_raw = raw & kUsedBits;
        if (!bare && IsBare()) m_raw = ToExplicit(m_raw);
    }
    // Copies other, converted to the requested form unless it is a register reference.
    void Assign(const PortRef& other, bool bare) {
        m_raw = other.m_raw;
        if (IsRegister() || IsBare() == bare) return;
        m_raw = bare ? ToBare(m_raw) : ToExplicit(m_raw);
    }
    DWORD GetRaw(bool bare) const {
        PortRef copy;
        copy.Assign(*this, bare);
        return copy.m_raw;
    }

    bool IsBare() const { return (m_raw & 0x7FFF0000) == 0; }
    bool IsRegister() const { return (m_raw & kRegisterFlag) != 0; }
    // A port number other than "no port", below the current chip's port limit.
    bool IsValid() const { return IsValid(s_portLimit); }
    // The same against a given port count (a chip's own).
    bool IsValid(int portCount) const {
        const DWORD index = m_raw & kPortMask;
        return index != kNoPort && portCount > 0 && index < static_cast<DWORD>(portCount);
    }
    // The limit that IsValid() answers against; the owner of the project's chip sets it.
    static void SetPortLimit(int count) { s_portLimit = count < 0 ? 0 : count; }
    static int GetPortLimit() { return s_portLimit; }

    int GetIndex() const { return static_cast<int>(m_raw & kPortMask); }
    wchar_t GetPortLetter() const { return static_cast<wchar_t>(L'A' + GetIndex()); }
    int GetWidth() const { return IsBare() ? 8 : static_cast<int>((m_raw >> 17) & 0x7F); }
    int GetShift() const { return IsBare() ? 0 : static_cast<int>((m_raw >> 24) & 0x7F); }
    // Right-aligned mask of the field's width.
    DWORD GetMask() const {
        if (IsBare()) return 0xFF;
        const int width = GetWidth();
        return width > 31 ? 0xFFFFFFFFu : (DWORD{1} << width) - 1;
    }

    void MakeExplicit() {
        if (IsBare()) m_raw = ToExplicit(m_raw);
    }
    // The field's first bit alone (port and register flag kept).
    void MakeSingleBit() {
        MakeExplicit();
        m_raw = MakeRaw(m_raw & kPortMask, 1, 0, IsRegister());
    }
    // Same port number, width and shift as the getters report them.
    bool SameField(const PortRef& other) const {
        return GetIndex() == other.GetIndex() && GetWidth() == other.GetWidth() && GetShift() == other.GetShift();
    }

private:
    // Only the byte number of the shift (bits 27-30) moves the port number on.
    static DWORD ToBare(DWORD raw) {
        const DWORD port = ((raw & kPortMask) + ((raw >> 27) & 0xF)) & kPortMask;
        return port | (raw & kRegisterFlag);
    }
    static DWORD ToExplicit(DWORD raw) { return MakeRaw(raw & kPortMask, 8, 0, (raw & kRegisterFlag) != 0); }

    DWORD m_raw = kNoPort;
    // Until a chip's owner sets it, every port number but "no port" counts as valid; no
    // array is indexed by it (each PortState checks its own port count).
    static inline int s_portLimit = static_cast<int>(kNoPort);
};
