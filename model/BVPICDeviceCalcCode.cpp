// The chip's C text of port reads and writes and of delays, made from calculations.
#include "model/BVPICDeviceCalcCode.h"

#include <cstdint>

#include "engine/KTE_Var.h"
#include "model/Calculation.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"

namespace {

// A constant delay is unrolled into repeats of the chip's 8-bit template up to this value;
// above it the wide built-in routine takes the value, so a huge constant cannot turn into
// millions of lines.
constexpr std::uint64_t kMaxUnrolledDelay = 0xFFFF;

// Every line gets `tabs` tabs in front; runs of empty lines stay without them.
std::wstring IndentLines(const std::wstring& text, int tabs) {
    if (tabs <= 0) return text;
    const std::wstring prefix(static_cast<size_t>(tabs), L'\t');
    std::wstring result;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        result += prefix;
        result.append(text, pos, end - pos);
        pos = end;
        while (pos < text.size() && text[pos] == L'\n') result += text[pos++];
    }
    return result;
}

DWORD ShiftIn(DWORD value, int shift) {
    return shift < 32 ? static_cast<DWORD>(static_cast<std::uint64_t>(value) << shift) : 0;
}

std::wstring Hex2(DWORD value) {
    return plat::Format(L"0x%.2X", value);
}

}  // namespace

// --- Port reads and writes -------------------------------------------------------------------

void GeneratePortCode(const BVPICDevice& chip, std::wstring& out, bool output, bool oneBit, bool masked, DWORD mask,
                      const PortRef& ref, BVFlowline* macro, const Calculation& calculation, int indent) {
    using Code = BVPICDevice::CodeIndex;
    const std::wstring code = calculation.GetCCode(macro);
    const std::wstring& first = chip.Code(BVPICDevice::kInitialPortLetter);
    const wchar_t letter = static_cast<wchar_t>((first.empty() ? 0 : first[0]) + ref.GetIndex());

    std::wstring text;
    if (output)
        text = chip.Code(masked ? Code::kOutputCmdMask : oneBit ? Code::kOutputCmdOneBit : Code::kOutputCmdFull);
    else
        text = chip.Code(masked ? Code::kInputCmdMask : oneBit ? Code::kInputCmdOneBit : Code::kInputCmdFull);

    // A read works on the explicit field; a write takes the reference as it is.
    PortRef field = ref;
    if (!output) field.Assign(ref, false);
    const int shift = field.GetShift();
    const DWORD fieldMask = masked || oneBit ? mask : field.GetMask();
    DWORD inPlace = ShiftIn(fieldMask, shift);
    if (!output) inPlace &= 0xFF;

    std::wstring value = code;
    if (output) value = shift == 0 ? L"(" + code + L")" : plat::Format(L"((%s) << %d)", code, shift);
    plat::Replace(text, L"%o", value);
    plat::Replace(text, L"%p", std::wstring(1, letter));
    plat::Replace(text, L"%m", Hex2(inPlace));
    plat::Replace(text, L"%i", Hex2(~inPlace & 0xFF));
    plat::Replace(text, L"%s", plat::Format(L"%d", output ? shift : shift / 8));

    // Only the new statement is indented: callers append it to lines they indented already.
    out += IndentLines(text, indent);
}

void GenerateInputCode(const BVPICDevice& chip, std::wstring& out, bool oneBit, bool masked, DWORD mask,
                       const PortRef& ref, BVFlowline* macro, const Calculation& calculation, int indent) {
    GeneratePortCode(chip, out, false, oneBit, masked, mask, ref, macro, calculation, indent);
}

void GenerateOutputCode(const BVPICDevice& chip, std::wstring& out, bool oneBit, bool masked, DWORD mask,
                        const PortRef& ref, BVFlowline* macro, const Calculation& calculation, int indent) {
    GeneratePortCode(chip, out, true, oneBit, masked, mask, ref, macro, calculation, indent);
}

// --- Delays ----------------------------------------------------------------------------------

void GenerateDelayCode(const BVPICDevice& chip, std::wstring& out, int unit, BVFlowline* macro,
                       const Calculation& calculation, int indent, bool watchdog) {
    out.clear();
    const std::wstring code = calculation.GetCCode(macro);
    const KTE_Var value = calculation.GetResult();

    std::wstring chipText, builtIn;
    if (unit == BVPICDevice::kMicroseconds) {
        chipText = chip.Code(BVPICDevice::kDelayCmdUs);
        builtIn = L"QVI_DELAYINT_US(%o);\n";
    } else if (unit == BVPICDevice::kSeconds) {
        chipText = chip.Code(watchdog ? BVPICDevice::kWdtDelayCmdS : BVPICDevice::kDelayCmdS);
        builtIn = watchdog ? L"QVI_DELAYINTWDT_S(%o);\n" : L"QVI_DELAYINT_S(%o);\n";
    } else {
        chipText = chip.Code(watchdog ? BVPICDevice::kWdtDelayCmdMs : BVPICDevice::kDelayCmdMs);
        builtIn = watchdog ? L"QVI_DELAYINTWDT_MS(%o);\n" : L"QVI_DELAYINT_MS(%o);\n";
    }
    auto with = [](std::wstring text, const std::wstring& operand) {
        plat::Replace(text, L"%o", operand);
        return text;
    };

    if (value.GetFlags() & KTE_FLAG_CONSTANT) {
        const std::uint64_t n = value.GetUInt64(0);
        if (n <= 255) {
            out = with(chipText, code);
        } else if (n <= kMaxUnrolledDelay) {
            const std::wstring full = with(chipText, L"255");
            for (std::uint64_t i = 0; i < n / 255; ++i) out += full;
            if (n % 255 != 0) out += with(chipText, plat::Format(L"%u", static_cast<unsigned>(n % 255)));
        } else {
            out = with(builtIn, code);
        }
    } else {
        out = with((value.GetType() & KTE_WIDTH_MASK) > 8 ? builtIn : chipText, code);
    }
    out = IndentLines(out, indent);
}
