// Loads arbitrary bytes as a chip definition file and, when it loads, asks every code
// service of the chip: defines, directives, initialisation, configuration words, port and
// delay code, timer rates, pins and ports, and the code of every interrupt.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "engine/KTE_Exception.h"
#include "model/BVPICDeviceCalcCode.h"
#include "model/Calculation.h"
#include "targets/BVPICDevice.h"

namespace {

class FixedCalculation : public Calculation {
public:
    FixedCalculation(std::wstring code, KTE_Var result) : m_code(std::move(code)), m_result(std::move(result)) {}
    std::wstring GetCCode(BVFlowline*) const override { return m_code; }
    KTE_Var GetResult() const override { return m_result; }

private:
    std::wstring m_code;
    KTE_Var m_result;
};

FixedCalculation Constant(std::uint32_t n) {
    KTE_Var value = KTE_Var::FromUInt32(0, n);
    value.SetFlags(KTE_FLAG_CONSTANT);
    return FixedCalculation(std::to_wstring(n), value);
}

void Services(BVPICDevice& chip) {
    std::wstring out;
    chip.WriteDefines(out);
    chip.WriteDirectives(out, 4000000);
    chip.WriteInitialise(out);
    chip.WriteInterruptInit(out);
    chip.WriteConfigCode(out);
    chip.ParseConfigText(chip.FormatConfigText(L"\r\n") + L"1,0x3F;OPT\r\nx\r\n99,1\r\n");
    chip.WriteConfigCode(out);
    std::vector<std::wstring> options;
    chip.GetConfigOptions(options);
    chip.GetSpareText();
    chip.GetMainStart();
    chip.GetIntHandler();
    for (double clock : {1.0, 4e6, 0.0})
        for (int prescale : {0, 3, 40}) chip.GetTimerRate(clock, prescale, 8, 1, 256);

    const FixedCalculation variable(L"v", KTE_Var(0, 0x408));
    for (int pin = 0; pin <= chip.GetPinCount() + 1 && pin < 300; ++pin) {
        int bit = 0;
        const PortRef ref = chip.GetPinPortRef(pin, &bit);
        chip.GetPinLabel(pin);
        chip.GetADCChannelOfPin(pin);
        chip.GetPortName(ref);
        chip.GetPortMask(ref);
        if (pin > 3) continue;
        for (bool oneBit : {false, true}) {
            GenerateInputCode(chip, out, oneBit, !oneBit, 0x0F, ref, nullptr, variable, 1);
            GenerateOutputCode(chip, out, oneBit, !oneBit, 0x0F, ref, nullptr, Constant(1), 2);
        }
    }
    for (int port = 0; port < chip.GetPortCount() && port < 20; ++port) {
        const PortRef ref(static_cast<DWORD>(port));
        chip.GetPortName(ref);
        chip.ParsePortRef(chip.GetPortName(ref) + L"1");
    }
    for (int input = 0; input <= chip.GetADCCount() && input < 300; ++input) chip.GetADCPin(input);
    for (int unit = 0; unit < 4; ++unit) {
        for (std::uint32_t n : {0u, 1u, 65535u, 65536u, 4000000000u})
            GenerateDelayCode(chip, out, unit, nullptr, Constant(n), 1, unit & 1);
        GenerateDelayCode(chip, out, unit, nullptr, variable, 0, false);
    }

    InterruptSettings settings;
    for (int i = 0; i < chip.GetInterruptCount(); ++i) {
        const InterruptDef def = chip.GetInterrupt(i);
        for (const std::wstring* code : {&def.EnableCode, &def.DisableCode, &def.HandlerCode})
            chip.ExpandInterruptCode(*code, def, settings);
        chip.ExpandInterruptCode(chip.GetInterruptInit(), def, settings);
        chip.FindInterrupt(def.section);
    }
    chip.FindInterruptMatching(L"TMR*|INT?|*");
    chip.ResetSimState();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    fuzzfiles::Put("FUZZ.qvd", data, size);
    BVPICDevice chip;
    if (chip.LoadFromFolder(fuzzfiles::Folder().wstring(), L"FUZZ") != 0) return 0;
    try {
        Services(chip);
    } catch (const KTE_Exception&) {
        // Code services may report an engine error for a value they cannot use.
    }
    return 0;
}
