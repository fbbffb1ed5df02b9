#pragma once
// The simulated pins and analogue inputs of the target chip during a run.
#include <cstdint>
#include <vector>

#include "platform/types.h"
#include "targets/PortRef.h"

// One value word and one input-mark word per port (a set mark: a component drives the
// pin), and for the industrial controller a register file of 256 words. References are
// checked against this state's own port count, whatever chip was loaded last.
class PortState {
public:
    static constexpr int kRegisterSlots = 256;
    // The register slot that mirrors sixteen port pins.
    static constexpr int kMirrorSlot = 11;

    explicit PortState(int portCount = 0, bool withRegisters = false);

    // Bank (address bits 8-10) times 32 plus the register in the bank (bits 0-4).
    static int RegisterSlot(int address) { return (((address >> 8) * 32) + (address & 0x1F)) & 0xFF; }

    // Values to 0 (input marks stay).
    void Reset();

    // A port reference writes (value << shift) under mask AND the field's bits in place;
    // a register reference writes value under mask into its slot. Invalid: nothing.
    void Write(const PortRef& ref, DWORD value, DWORD mask);
    DWORD Read(const PortRef& ref) const;
    // Bit n counts from the field's first bit.
    void SetBit(const PortRef& ref, int n);
    void ClearBit(const PortRef& ref, int n);
    bool TestBit(const PortRef& ref, int n) const;
    void MarkInputBit(const PortRef& ref, int n);

    int GetPortCount() const { return m_portCount; }
    bool HasRegisters() const { return m_hasRegisters; }
    // 0 outside the ports or without a register file.
    DWORD GetPortValue(int port) const;
    DWORD GetInputMarks(int port) const;
    DWORD GetRegisterValue(int slot) const;
    DWORD GetRegisterInputMarks(int slot) const;

private:
    bool Usable(const PortRef& ref) const;
    // The bit position of bit n of a usable field inside its word; false when there is none.
    bool LocateBit(const PortRef& ref, int n, int& bit) const;
    // The value or input-mark word of a usable reference.
    DWORD& Word(const PortRef& ref, bool marks);
    void AfterBitChange(const PortRef& ref);
    void MirrorSlotToPins();
    void MirrorPortToSlot(int port);

    std::vector<DWORD> m_values;
    std::vector<DWORD> m_inputMarks;
    std::int32_t m_portCount = 0;
    bool m_hasRegisters = false;
    std::vector<DWORD> m_registerValues;      // kRegisterSlots words, or none
    std::vector<DWORD> m_registerInputMarks;  // kRegisterSlots words, or none
};

// One level and one in-use mark (driven by a component) per analogue input. An index
// outside the inputs reads as 0 or false and writes nothing.
class AnalogState {
public:
    explicit AnalogState(int count = 0);

    void Reset();  // levels to 0 (marks stay)
    double GetValue(int i) const;
    void SetValue(int i, double v);
    bool IsEnabled(int i) const;
    void SetEnabled(int i, bool on);
    int GetCount() const { return m_count; }

private:
    bool InRange(int i) const { return i >= 0 && i < m_count; }

    std::vector<double> m_values;
    std::vector<std::uint8_t> m_inUse;
    std::int32_t m_count = 0;
};
