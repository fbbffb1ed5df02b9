#pragma once
// The target chip, built from its definition file "QVD/<name>.qvd" in the program folder:
// pins and labels, ports and the bits they have, analogue inputs, configuration words,
// in-circuit-debug pins, the C snippets the code generator pastes, interrupt definitions,
// build-tool overrides, and the chip's simulated pin state.
//
// The chip reports no errors by exception: Load returns a code, look-ups fall back to
// defaults (no port, -1, an empty text, 0). Pins count from 1; ports, analogue inputs,
// configuration words and interrupts from 0.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "targets/InterruptDef.h"
#include "targets/PortRef.h"
#include "targets/PortState.h"

namespace chipfile {
class Reader;
}

class BVPICDevice {
public:
    static constexpr int kMaxConfigWords = 18;
    static constexpr int kMaxInterrupts = 32;
    // Limits of what a definition file may declare; a value outside gives the load error
    // of its step. Pins stay within 256 and ports within 16 so that the detail of a pin or
    // port failure fits the low byte of the code.
    static constexpr int kMaxPins = 256;
    static constexpr int kMaxPorts = 16;
    static constexpr int kMaxADCInputs = 256;
    static constexpr int kMaxADCBits = 32;
    static constexpr int kMaxPrescalerBits = 32;

    // Delay units of GenerateDelayCode (any other value: milliseconds).
    enum DelayUnit { kMicroseconds = 0, kMilliseconds = 1, kSeconds = 2 };

    BVPICDevice();
    BVPICDevice(const BVPICDevice&) = delete;
    BVPICDevice& operator=(const BVPICDevice&) = delete;
    virtual ~BVPICDevice();

    // --- Loading ---------------------------------------------------------------------------

    // Loads "<name>.qvd" of the definition folder: 0, or step x 256 + detail of the first
    // failed check (512 also for a missing file).
    int Load(const std::wstring& name);
    // The folder Load reads: the program folder's "QVD" unless a test names its own folder of
    // definitions (an empty text returns to the program folder's).
    static void SetDefinitionFolder(const std::wstring& folder);
    // The same from another folder.
    int LoadFromFolder(const std::wstring& folder, const std::wstring& name);
    // Reads section into interrupt n (at most kMaxInterrupts - 1); false when the section
    // lacks a required key or declares more than the definition holds.
    bool LoadInterrupt(const std::wstring& section, int n, const std::wstring& file);

    // --- Chip facts (virtual operations that other subsystems call) -----------------------

    virtual int GetPortCount() const { return Ports; }
    virtual int GetPinCount() const { return Pins; }
    // The existing bits of the referenced field, right-aligned; 0 outside the ports.
    virtual DWORD GetPortMask(const PortRef& ref) const;
    virtual int GetMaxClock() const { return MaxClock; }
    virtual int GetPrescalerBits() const { return PrescalerBits; }
    // clock / ClockDivider / prescale / postscale / 2^bits, or / count when bits < 0.
    virtual double GetTimerRate(double clock, int prescale, int bits, int postscale, int count) const;
    virtual int GetADCCount() const { return ADCPins; }
    virtual int GetADCBits() const { return ADCBits; }
    virtual int GetADCType() const { return ADCType; }
    // The pin of analogue input i; -1 outside the inputs.
    virtual int GetADCPin(int input) const;
    virtual int GetICDClockPort() const { return m_icdClockPort; }
    virtual int GetICDClockPin() const { return m_icdClockPin; }
    virtual int GetICDDataPort() const { return m_icdDataPort; }
    virtual int GetICDDataPin() const { return m_icdDataPin; }
    virtual int GetConfigCount() const { return ConfigCount; }
    virtual int GetConfigAddress() const { return ConfigAddress; }
    // Word i (-1: not set) and its name; -1 and empty outside the 18 words.
    virtual std::int32_t GetConfigValue(int i) const;
    virtual std::wstring GetConfigName(int i) const;
    virtual std::wstring GetSpareText() const { return Code(kSpare); }

    // --- Code pieces: each fills out (replacing what it held) ---------------------------------

    virtual void WriteDefines(std::wstring& out) const;
    virtual std::wstring GetMainStart() const { return Code(kMainStart); }
    virtual std::wstring GetMainEnd() const { return Code(kMainEnd); }
    virtual std::wstring GetIntStart() const { return Code(kIntStart); }
    virtual std::wstring GetIntEnd() const { return Code(kIntEnd); }
    virtual void WriteDirectives(std::wstring& out, DWORD clockHz) const;
    virtual void WriteInitialise(std::wstring& out) const;
    virtual void WriteInterruptInit(std::wstring& out) const;
    virtual std::wstring GetIntHandler() const { return Code(kIntHandler); }
    // The C text of port reads, writes and delays made from a calculation is the core's
    // (model/BVPICDeviceCalcCode.h): it reads the chip's templates below.

    // --- Simulated state --------------------------------------------------------------------

    // A run starts: both changed flags set, pins and analogue levels reset.
    virtual void ResetSimState();
    // A run stopped.
    virtual void ClearPortsChanged() { m_portsChanged = false; }
    // The chip's own state objects; null before a load (the analogue one also for a chip
    // without analogue inputs).
    virtual PortState* GetPortState() { return m_portState.get(); }
    virtual void CopyPortStateIfChanged(PortState& dst) const;
    virtual AnalogState* GetAnalogState() { return m_analogState.get(); }
    virtual void CopyAnalogState(AnalogState& dst) const;
    virtual void SetAnalogState(const AnalogState& src);
    virtual bool HasStateChanged() const { return m_portsChanged || m_analogChanged; }
    virtual void SetPortStateIfChanged(const PortState& src);

    // --- Interrupts -------------------------------------------------------------------------

    virtual std::wstring GetInterruptInit() const { return GeneralInit; }
    virtual int GetInterruptCount() const { return static_cast<int>(m_interrupts.size()); }
    // A copy of interrupt i; an empty definition outside the interrupts.
    virtual InterruptDef GetInterrupt(int i) const;

    // The name of the referenced port when it has bits, else empty. Virtual so that the
    // variable set can be tested against a chip of its own.
    virtual std::wstring GetPortName(const PortRef& ref) const;

    // --- Pins and ports ---------------------------------------------------------------------

    // A pin outside 1 ... Pins is taken as pin 1; no port (and bit -1) without pins.
    PortRef GetPinPortRef(int pin, int* bit = nullptr) const;
    std::wstring GetPinLabel(int pin) const;
    // The analogue input on the pin, -1 when none.
    int GetADCChannelOfPin(int pin) const;
    int GetPackageSides() const { return m_twoSided ? 2 : 4; }
    // "PORTB" gives port B; a final digit d selects byte d (shift 8 x d). Case counts.
    PortRef ParsePortRef(const std::wstring& text) const;
    // ParsePortRef moved to byte `byte`; no port when that byte lies outside the field.
    PortRef ParsePortByte(const std::wstring& text, int byte) const;

    // Index of the interrupt whose section is name (case counts), -1 when none.
    int FindInterrupt(const std::wstring& name) const;
    // Index of the first interrupt whose section matches one of the "|"-separated wildcard
    // patterns, -1 when none.
    int FindInterruptMatching(const std::wstring& patterns) const;
    // code with its pin placeholders filled from the interrupt and the icon's settings.
    std::wstring ExpandInterruptCode(const std::wstring& code, const InterruptDef& interrupt,
                                     const InterruptSettings& settings) const;

    // --- Configuration words (left alone when the file fixes them: ConfigOverride) -------------

    void SetConfigWords(const std::array<std::int32_t, kMaxConfigWords>& values,
                        const std::array<std::wstring, kMaxConfigWords>& names);
    // False, giving nothing, with ConfigOverride; else whether values have been given.
    bool GetConfigWords(std::array<std::int32_t, kMaxConfigWords>& values,
                        std::array<std::wstring, kMaxConfigWords>& names, std::vector<std::wstring>& options) const;
    void ResetConfig();
    void ResetConfigData();
    void GetConfigOptions(std::vector<std::wstring>& list) const;
    void SetConfigOptions(const std::vector<std::wstring>& list);
    // "address,value" lines (both "0x%x") of the words that are set, each ending in lineEnd.
    std::wstring FormatConfigText(const std::wstring& lineEnd) const;
    // Reads "index,value[;name]" lines separated by CR LF; unreadable lines are skipped.
    void ParseConfigText(const std::wstring& text);
    void WriteConfigCode(std::wstring& out) const;

    // --- The file's other values ------------------------------------------------------------

    const std::wstring& GetChipName() const { return ChipName; }
    const std::wstring& GetAltChipName() const { return AltChipName; }
    const std::wstring& GetQuorvaneProduct() const { return QuorvaneProduct; }
    const std::wstring& GetFamily() const { return Family; }
    const std::wstring& GetFilePath() const { return m_filePath; }
    const std::wstring& GetRequestedName() const { return m_requestedName; }
    bool IsIndustrialController() const { return m_industrialController; }
    bool HasConfigOverride() const { return ConfigOverride; }
    bool HasConfigValues() const { return m_configValuesSet; }
    int GetClockOverrideValue() const { return ClockOverrideValue; }
    int GetClockDivider() const { return ClockDivider; }
    bool HasProgrammerOverride() const { return m_programmerOverrideSet; }
    const std::wstring& GetProgrammerOverride() const { return ProgrammerOverride; }
    const std::wstring& GetProgSwitchesOverride() const { return ProgSwitchesOverride; }
    const std::wstring& GetExtraLinkerParams() const { return ExtraLinkerParams; }
    const std::wstring& GetCodeReformerFile() const { return CodeReformerFile; }
    const std::vector<std::wstring>& GetDefines() const { return m_defines; }

    // The [Code] texts in the order Load reads them; kSpare is filled by no key.
    enum CodeIndex {
        kDirectives,
        kMainStart,
        kMainEnd,
        kIntStart,
        kIntEnd,
        kInitialise,
        kIntInit,
        kIntHandler,
        kInputCmdFull,
        kInputCmdOneBit,
        kInputCmdMask,
        kOutputCmdFull,
        kOutputCmdOneBit,
        kOutputCmdMask,
        kDelayCmdS,
        kDelayCmdMs,
        kDelayCmdUs,
        kWdtDelayCmdS,
        kWdtDelayCmdMs,
        kSpare,
        kInitialPortLetter,
        kConfigData,
        kCodeCount
    };
    const std::wstring& Code(CodeIndex i) const { return m_code[i]; }

private:
    struct PinPort {
        PortRef port;
        std::int32_t bit = -1;
    };

    void FreeTables();
    int LoadFile(const std::wstring& file);
    bool LoadInterrupt(const std::wstring& section, int n, const chipfile::Reader& ini);
    bool ReadCodeKey(const chipfile::Reader& ini, const wchar_t* key, std::wstring& text) const;
    void LoadDefines(const chipfile::Reader& ini);
    // Pins outside 1 ... Pins count as pin 1; -1 without pins.
    int PinIndex(int pin) const;

    std::int32_t Pins = 0;
    std::wstring ChipName;
    std::wstring AltChipName;
    std::wstring QuorvaneProduct;
    std::wstring Family;
    std::vector<std::wstring> m_pinLabels;  // Pins entries
    std::vector<PinPort> m_pinPorts;        // Pins entries
    std::vector<WORD> m_adcPins;            // ADCPins entries
    std::vector<WORD> m_portMasks;          // Ports entries
    std::vector<std::wstring> m_portNames;  // Ports entries
    std::int32_t Ports = 0;
    std::int32_t ADCPins = 0;
    std::int32_t ADCBits = 0;
    std::int32_t ADCType = 0;
    std::int32_t MaxClock = 0;
    std::int32_t PrescalerBits = 0;
    std::int32_t ConfigCount = 0;
    std::int32_t ConfigAddress = 0;
    std::array<std::int32_t, kMaxConfigWords> m_configValues;
    std::array<std::wstring, kMaxConfigWords> m_configNames;
    std::wstring m_filePath;
    std::wstring m_requestedName;
    bool ConfigOverride = false;
    std::int32_t ClockOverrideValue = 0;
    bool m_programmerOverrideSet = false;
    std::wstring ProgrammerOverride;
    std::wstring ProgSwitchesOverride;
    std::wstring ExtraLinkerParams;
    std::wstring CodeReformerFile;
    bool m_twoSided = true;
    bool m_industrialController = false;
    std::int32_t m_icdClockPort = 1;
    std::int32_t m_icdClockPin = 6;
    std::int32_t m_icdDataPort = 1;
    std::int32_t m_icdDataPin = 7;
    std::array<std::wstring, kCodeCount> m_code;
    std::vector<std::wstring> m_defines;
    std::int32_t ClockDivider = 0;
    bool m_portsChanged = false;
    bool m_analogChanged = false;
    bool m_configValuesSet = false;
    std::vector<std::wstring> m_programmerOptions;
    std::unique_ptr<PortState> m_portState;
    std::unique_ptr<AnalogState> m_analogState;
    std::wstring GeneralInit;
    std::vector<InterruptDef> m_interrupts;  // at most kMaxInterrupts
};
