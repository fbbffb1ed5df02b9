#include "targets/BVPICDevice.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"
#include "support/TextUtilities.h"
#include "targets/ChipFile.h"

namespace {

// Load failure codes: step x 256 + detail.
constexpr int Fail(int step, int detail = 0) {
    return step * 256 + detail;
}

constexpr int kStepPins = 1;
constexpr int kStepPorts = 2;
constexpr int kStepConfigCount = 3;
constexpr int kStepConfigAddress = 4;
constexpr int kStepADC = 5;
constexpr int kStepMaxClock = 7;
constexpr int kStepPrescaler = 8;  // also the clock divider
constexpr int kStepPinLabel = 9;
constexpr int kStepPortPin = 10;
constexpr int kStepPortMask = 11;
constexpr int kStepADCPin = 12;
constexpr int kStepFirstCode = 15;
constexpr int kStepGeneralInit = 37;
constexpr int kStepInterruptCount = 38;
constexpr int kStepInterrupt = 39;

const wchar_t kDevice[] = L"Device";

// A name that could leave the chip folder names no chip.
bool IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name) {
        if (c == L'/' || c == L'\\' || c == 0) return false;
    }
    return true;
}

// folder/name.qvd; its name is matched without case, as the platform's file system does.
std::wstring FindChipFile(const std::wstring& folder, const std::wstring& name) {
    namespace fs = std::filesystem;
    const std::wstring leaf = name + L".qvd";
    std::error_code ec;
    const fs::path dir = plat::ToPath(folder);
    const fs::path exact = dir / plat::ToPath(leaf);
    if (fs::is_regular_file(exact, ec)) return plat::FromPath(exact);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (plat::EqualsNoCase(plat::FromPath(it->path().filename()), leaf) && it->is_regular_file(ec))
            return plat::FromPath(it->path());
    }
    return {};
}

}  // namespace

BVPICDevice::BVPICDevice() : GeneralInit(L"//no interrupts\n") {
    m_configValues.fill(-1);
}

BVPICDevice::~BVPICDevice() = default;

void BVPICDevice::FreeTables() {
    Pins = 0;
    Ports = 0;
    ADCPins = 0;
    m_pinLabels.clear();
    m_pinPorts.clear();
    m_adcPins.clear();
    m_portMasks.clear();
    m_portNames.clear();
    m_portState.reset();
    m_analogState.reset();
    m_defines.clear();
}

namespace {

std::wstring& DefinitionFolderOverride() {
    static std::wstring folder;
    return folder;
}

}  // namespace

void BVPICDevice::SetDefinitionFolder(const std::wstring& folder) {
    DefinitionFolderOverride() = folder;
}

int BVPICDevice::Load(const std::wstring& name) {
    const std::wstring& folder = DefinitionFolderOverride();
    return LoadFromFolder(folder.empty() ? plat::ProgramPath(L"QVD") : folder, name);
}

int BVPICDevice::LoadFromFolder(const std::wstring& folder, const std::wstring& name) {
    FreeTables();
    m_requestedName = name;
    m_filePath = IsPlainFileName(name) ? FindChipFile(folder, name) : std::wstring();
    if (m_filePath.empty()) {
        m_filePath = folder + L"/" + name + L".qvd";
        return Fail(kStepPorts);
    }
    const int result = LoadFile(m_filePath);
    if (result != 0) FreeTables();
    return result;
}

int BVPICDevice::LoadFile(const std::wstring& file) {
    using chipfile::kMissing;
    const chipfile::Reader ini(file);

    // [Device]
    ChipName = ini.Text(kDevice, L"ChipName", m_requestedName);
    AltChipName = ini.Text(kDevice, L"AltChipName", L"");
    m_industrialController = plat::EqualsNoCase(AltChipName, L"DORN_SYSTEM");
    QuorvaneProduct = ini.Text(kDevice, L"QuorvaneProduct", L"PIC");
    Family = ini.Text(kDevice, L"Family", L"");

    const int pins = ini.Int(kDevice, L"Pins", 0);
    if (pins < 1 || pins > kMaxPins) return Fail(kStepPins);
    const int ports = ini.Int(kDevice, L"Ports", 0);
    if (ports < 1 || ports > kMaxPorts) return Fail(kStepPorts);
    ConfigCount = ini.Int(kDevice, L"ConfigCount", 0);
    if (ConfigCount < 1 || ConfigCount > kMaxConfigWords) return Fail(kStepConfigCount);

    const std::wstring address = ini.Text(kDevice, L"ConfigAddress", kMissing);
    if (address == kMissing) return Fail(kStepConfigAddress, 0);
    if (address.compare(0, 2, L"0x") != 0) return Fail(kStepConfigAddress, 1);
    std::uint32_t addressValue = 0;
    if (!ParseHexText(std::wstring_view(address).substr(2), addressValue)) return Fail(kStepConfigAddress, 2);
    ConfigAddress = static_cast<std::int32_t>(addressValue);

    const int adcInputs = ini.Int(kDevice, L"ADCPins", 0);
    if (adcInputs < 0 || adcInputs > kMaxADCInputs) return Fail(kStepADC, 1);
    ADCBits = 0;
    if (adcInputs > 0) {
        ADCBits = ini.Int(kDevice, L"ADCBits", 0);
        if (ADCBits < 1 || ADCBits > kMaxADCBits) return Fail(kStepADC);
    }
    ADCType = ini.Int(kDevice, L"ADCType", 0);
    MaxClock = ini.Int(kDevice, L"MaxClock", 0);
    if (MaxClock < 1) return Fail(kStepMaxClock);
    PrescalerBits = ini.Int(kDevice, L"PrescalerBits", 0);
    if (PrescalerBits < 0 || PrescalerBits > kMaxPrescalerBits) return Fail(kStepPrescaler);
    ClockDivider = ini.Int(kDevice, L"ClockDivider", 0);
    if (ClockDivider < 0) return Fail(kStepPrescaler, 1);
    m_twoSided = ini.Int(kDevice, L"DefaultPackageType", 0) != 1;

    // [ICD]
    m_icdClockPort = ini.Int(L"ICD", L"ClockPort", 1);
    m_icdClockPin = ini.Int(L"ICD", L"ClockPin", 6);
    m_icdDataPort = ini.Int(L"ICD", L"DataPort", 1);
    m_icdDataPin = ini.Int(L"ICD", L"DataPin", 7);

    // [Pins], [Ports]
    for (int n = 1; n <= pins; ++n) {
        std::wstring label = ini.Text(L"Pins", plat::Format(L"Pin%d", n), kMissing);
        if (label == kMissing) return Fail(kStepPinLabel, n - 1);
        m_pinLabels.push_back(std::move(label));
    }
    for (int n = 1; n <= pins; ++n) {
        const std::wstring value = ini.Text(L"Ports", plat::Format(L"PortPin%d", n), L"FFFF");
        PinPort pin;
        std::uint32_t code = 0;
        // "FFFF", an empty value or one that is not hexadecimal: not a port pin.
        if (!value.empty() && !plat::EqualsNoCase(value, L"FFFF") && ParseHexNumber(value, code)) {
            const std::uint32_t port = code >> 8, bit = code & 0xFF;
            if (bit >= 8 || port >= static_cast<std::uint32_t>(ports)) return Fail(kStepPortPin, n - 1);
            pin.port.SetPort(static_cast<int>(port), false);
            pin.bit = static_cast<std::int32_t>(bit);
        }
        m_pinPorts.push_back(pin);
    }
    Pins = pins;

    // [PortMasks]
    for (int i = 0; i < ports; ++i) {
        const std::wstring value = ini.Text(L"PortMasks", plat::Format(L"PortMask%d", i), kMissing);
        if (value == kMissing) return Fail(kStepPortMask, i);
        std::uint32_t mask = 0;
        if (!ParseHexNumber(value, mask)) return Fail(kStepPortMask, 16 * i);
        m_portMasks.push_back(static_cast<WORD>(mask));
        m_portNames.push_back(plat::Format(L"PORT%c", static_cast<wchar_t>(L'A' + i)));
    }
    Ports = ports;

    // [ADCPins]: each a pin number of the package (0: none).
    for (int i = 0; i < adcInputs; ++i) {
        const int pin = ini.Int(L"ADCPins", plat::Format(L"ADC%d", i), 0);
        if (pin < 0 || pin > pins) return Fail(kStepADCPin, i);
        m_adcPins.push_back(static_cast<WORD>(pin));
    }
    ADCPins = adcInputs;
    if (ADCPins > 0) m_analogState = std::make_unique<AnalogState>(ADCPins);
    m_portState = std::make_unique<PortState>(Ports, m_industrialController);

    LoadDefines(ini);

    // [Code]
    static const wchar_t* const kCodeKeys[kCodeCount] = {
        L"Directives",        L"MainStart",     L"MainEnd",         L"IntStart",      L"IntEnd",
        L"Initialise",        L"IntInit",       L"IntHandler",      L"InputCmdFull",  L"InputCmdOneBit",
        L"InputCmdMask",      L"OutputCmdFull", L"OutputCmdOneBit", L"OutputCmdMask", L"DelayCmdS",
        L"DelayCmdMs",        L"DelayCmdUs",    L"WdtDelayCmdS",    L"WdtDelayCmdMs", nullptr,
        L"InitialPortLetter", L"ConfigData",
    };
    int step = kStepFirstCode;
    for (int i = 0; i < kCodeCount; ++i) {
        if (!kCodeKeys[i]) continue;
        if (!ReadCodeKey(ini, kCodeKeys[i], m_code[i])) return Fail(step);
        ++step;
    }

    // [Interrupts]
    GeneralInit = ini.Text(L"Interrupts", L"GeneralInit", kMissing);
    if (GeneralInit == kMissing) return Fail(kStepGeneralInit);
    const int count = ini.Int(L"Interrupts", L"Count", 0);
    if (count < 0 || count > kMaxInterrupts) return Fail(kStepInterruptCount);
    m_interrupts.clear();
    for (int k = 1; k <= count; ++k) {
        const std::wstring section = ini.Text(L"Interrupts", plat::Format(L"%d", k), kMissing);
        if (section == kMissing) return Fail(kStepInterrupt, k - 1);
        if (!LoadInterrupt(section, k - 1, ini)) return Fail(kStepInterrupt, 16 * (k - 1));
    }

    // [Device] again, [Config]
    ConfigOverride = ini.Int(kDevice, L"ConfigOverride", 0) != 0;
    for (int i = 0; i < kMaxConfigWords; ++i) {
        const int value = ini.Int(L"Config", plat::Format(L"%d", i), -1);
        if (value < 0) continue;
        m_configValues[i] = value;
        m_configNames[i] = ini.Text(L"Config", plat::Format(L"Name%d", i), L"");
        m_configValuesSet = true;
    }
    ClockOverrideValue = ini.Int(kDevice, L"ClockOverrideValue", 0);
    if (ClockOverrideValue < 0) ClockOverrideValue = 0;
    ProgrammerOverride = ini.Text(kDevice, L"ProgrammerOverride", L"");
    m_programmerOverrideSet = !ProgrammerOverride.empty();
    ProgSwitchesOverride = ini.Text(kDevice, L"ProgSwitchesOverride", L"");
    ExtraLinkerParams = ini.Text(kDevice, L"ExtraLinkerParams", L"");
    CodeReformerFile = ini.Text(kDevice, L"CodeReformerFile", L"");
    return 0;
}

bool BVPICDevice::ReadCodeKey(const chipfile::Reader& ini, const wchar_t* key, std::wstring& text) const {
    text = ini.Text(L"Code", key, chipfile::kMissing);
    if (chipfile::IsMissing(text)) return false;
    plat::Replace(text, L"\\n", L"\n");
    plat::Replace(text, L"\\t", L"\t");
    return true;
}

void BVPICDevice::LoadDefines(const chipfile::Reader& ini) {
    for (int n = 1;; ++n) {
        std::wstring line = ini.Text(L"Defines", plat::Format(L"Define%d", n), chipfile::kMissing);
        if (line == chipfile::kMissing) break;
        m_defines.push_back(std::move(line));
    }
}

// --- Look-ups --------------------------------------------------------------------------------

int BVPICDevice::PinIndex(int pin) const {
    if (m_pinPorts.empty()) return -1;
    return pin >= 1 && pin <= static_cast<int>(m_pinPorts.size()) ? pin - 1 : 0;
}

PortRef BVPICDevice::GetPinPortRef(int pin, int* bit) const {
    const int i = PinIndex(pin);
    if (bit) *bit = i < 0 ? -1 : m_pinPorts[i].bit;
    return i < 0 ? PortRef() : m_pinPorts[i].port;
}

std::wstring BVPICDevice::GetPinLabel(int pin) const {
    const int i = PinIndex(pin);
    return i < 0 || i >= static_cast<int>(m_pinLabels.size()) ? std::wstring() : m_pinLabels[i];
}

int BVPICDevice::GetADCChannelOfPin(int pin) const {
    const int i = PinIndex(pin);
    if (i < 0) return -1;
    for (size_t channel = 0; channel < m_adcPins.size(); ++channel) {
        if (m_adcPins[channel] == i + 1) return static_cast<int>(channel);
    }
    return -1;
}

int BVPICDevice::GetADCPin(int input) const {
    return input >= 0 && input < static_cast<int>(m_adcPins.size()) ? m_adcPins[input] : -1;
}

DWORD BVPICDevice::GetPortMask(const PortRef& ref) const {
    const size_t port = static_cast<size_t>(ref.GetIndex());
    if (port >= m_portMasks.size()) return 0;
    const int shift = ref.GetShift();
    const DWORD bits = shift < 32 ? static_cast<DWORD>(m_portMasks[port]) >> shift : 0;
    return ref.GetMask() & bits;
}

std::wstring BVPICDevice::GetPortName(const PortRef& ref) const {
    return GetPortMask(ref) != 0 ? m_portNames[static_cast<size_t>(ref.GetIndex())] : std::wstring();
}

PortRef BVPICDevice::ParsePortRef(const std::wstring& text) const {
    if (text.empty()) return PortRef();
    std::wstring name = text;
    DWORD shift = 0;
    if (plat::IsDigit(name.back())) {
        shift = 8 * static_cast<DWORD>(name.back() - L'0');
        name.pop_back();
    }
    for (size_t i = 0; i < m_portNames.size(); ++i) {
        if (m_portNames[i] == name) return PortRef(PortRef::MakeRaw(static_cast<DWORD>(i), 8, shift));
    }
    return PortRef();
}

PortRef BVPICDevice::ParsePortByte(const std::wstring& text, int byte) const {
    const PortRef parsed = ParsePortRef(text);
    if (parsed.GetIndex() == static_cast<int>(PortRef::kNoPort) || byte < 0 || 8 * byte >= parsed.GetWidth())
        return PortRef();
    return PortRef(PortRef::MakeRaw(static_cast<DWORD>(parsed.GetIndex()), 8, static_cast<DWORD>(8 * byte)));
}

double BVPICDevice::GetTimerRate(double clock, int prescale, int bits, int postscale, int count) const {
    // A chip file without a divider counts every clock.
    const double divider = ClockDivider > 0 ? ClockDivider : 1;
    const double counts = bits < 0 ? static_cast<double>(count) : std::ldexp(1.0, bits);
    return clock / divider / prescale / postscale / counts;
}

std::int32_t BVPICDevice::GetConfigValue(int i) const {
    return i >= 0 && i < kMaxConfigWords ? m_configValues[i] : -1;
}

std::wstring BVPICDevice::GetConfigName(int i) const {
    return i >= 0 && i < kMaxConfigWords ? m_configNames[i] : std::wstring();
}

int BVPICDevice::FindInterrupt(const std::wstring& name) const {
    for (size_t i = 0; i < m_interrupts.size(); ++i) {
        if (m_interrupts[i].section == name) return static_cast<int>(i);
    }
    return -1;
}

int BVPICDevice::FindInterruptMatching(const std::wstring& patterns) const {
    for (size_t i = 0; i < m_interrupts.size(); ++i) {
        if (MatchWildcardList(patterns, m_interrupts[i].section)) return static_cast<int>(i);
    }
    return -1;
}

InterruptDef BVPICDevice::GetInterrupt(int i) const {
    return i >= 0 && i < static_cast<int>(m_interrupts.size()) ? m_interrupts[i] : InterruptDef();
}

// --- Simulated state --------------------------------------------------------------------------

void BVPICDevice::ResetSimState() {
    m_portsChanged = true;
    m_analogChanged = true;
    if (m_portState) m_portState->Reset();
    if (m_analogState) m_analogState->Reset();
}

void BVPICDevice::CopyPortStateIfChanged(PortState& dst) const {
    if (m_portsChanged && m_portState) dst = *m_portState;
}

void BVPICDevice::SetPortStateIfChanged(const PortState& src) {
    if (m_portsChanged && m_portState) *m_portState = src;
}

void BVPICDevice::CopyAnalogState(AnalogState& dst) const {
    if (m_analogState) dst = *m_analogState;
}

void BVPICDevice::SetAnalogState(const AnalogState& src) {
    if (m_analogState) *m_analogState = src;
}
