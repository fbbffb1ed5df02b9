// Interrupt sections of the chip definition and the expansion of their pin placeholders.
#include <cstdint>
#include <vector>

#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"
#include "support/TextUtilities.h"
#include "targets/BVPICDevice.h"
#include "targets/ChipFile.h"

namespace {

// One mask of the file: bytes separated by runs of ",; :|", each a C integer cut to
// 8 bits; missing or unreadable bytes are 0.
InterruptPinBits ReadMask(const std::wstring& text) {
    InterruptPinBits mask{};
    std::vector<std::wstring> pieces;
    SplitString(text, L",; :|", pieces);
    for (size_t i = 0; i < pieces.size() && i < mask.size(); ++i) {
        std::uint32_t value = 0;
        if (ParseCInteger(pieces[i], value)) mask[i] = static_cast<BYTE>(value & 0xFF);
    }
    return mask;
}

}  // namespace

bool BVPICDevice::LoadInterrupt(const std::wstring& section, int n, const std::wstring& file) {
    return LoadInterrupt(section, n, chipfile::Reader(file));
}

bool BVPICDevice::LoadInterrupt(const std::wstring& section, int n, const chipfile::Reader& ini) {
    using chipfile::IsMissing;
    using chipfile::kMissing;

    if (n < 0 || n >= kMaxInterrupts) return false;
    InterruptDef def;
    def.section = section;
    def.Name = ini.Text(section, L"Name", kMissing);
    if (IsMissing(def.Name)) return false;

    def.OptCnt = ini.Int(section, L"OptCnt", 0);
    def.EdgeOpt = ini.Int(section, L"EdgeOpt", 0);
    def.PrescaleOpt = ini.Int(section, L"PrescaleOpt", 0);
    def.BitCountOpt = ini.Int(section, L"BitCountOpt", 0);
    def.PostScaleOpt = ini.Int(section, L"PostScaleOpt", 0);
    def.RolloverOpt = ini.Int(section, L"RolloverOpt", 0);
    def.MaxTimerOverflow = ini.Int(section, L"MaxTimerOverflow", 256);

    // The definition holds at most 4 groups of at most 64 entries each.
    if (def.OptCnt < 0 || def.OptCnt > InterruptDef::kMaxOptionGroups) return false;
    for (int g = 1; g <= def.OptCnt; ++g) {
        InterruptDef::OptionGroup& group = def.options[static_cast<size_t>(g - 1)];
        group.name = ini.Text(section, plat::Format(L"Opt%d", g), kMissing);
        if (IsMissing(group.name)) return false;
        group.count = ini.Int(section, plat::Format(L"Opt%dCnt", g), 0);
        if (group.count < 1 || group.count > InterruptDef::kMaxOptionEntries) return false;
        for (int e = 1; e <= group.count; ++e) {
            std::wstring& label = group.labels[static_cast<size_t>(e - 1)];
            std::wstring& value = group.values[static_cast<size_t>(e - 1)];
            label = ini.Text(section, plat::Format(L"Opt%d_%d", g, e), kMissing);
            value = ini.Text(section, plat::Format(L"Opt%d_%dVal", g, e), kMissing);
            if (IsMissing(label) || IsMissing(value)) return false;
        }
    }

    // Pin map: "MapMask<k>" names the pin that mask bit k stands for, as a port letter
    // and a bit number ("B2"); "0", "NULL" or an empty value name none.
    const int mapCount = ini.Int(section, L"MapRegCnt", 0);
    if (mapCount < 0 || mapCount > InterruptDef::kMaxPinMapEntries) return false;
    for (int k = 0; k < mapCount; ++k) {
        const std::wstring value = ini.Text(section, plat::Format(L"MapMask%d", k), L"0");
        if (value.empty() || value == L"0" || plat::EqualsNoCase(value, L"NULL")) continue;
        if (value[0] < L'A' || value[0] > L'`') continue;
        const std::int32_t bit = plat::ToInt(std::wstring_view(value).substr(1));
        if (bit < 0) continue;
        InterruptDef::PinMapEntry entry;
        entry.port.SetPort(value[0] - L'A', false);
        entry.bit = bit;
        entry.mapBit = k;
        def.pinMap.push_back(entry);
    }

    def.risingMask = ReadMask(ini.Text(section, L"REMask", L""));
    def.fallingMask = ReadMask(ini.Text(section, L"FEMask", L""));
    def.ConfOpt = ini.Int(section, L"ConfOpt", 0);
    def.ExtTmrRange = ini.Int(section, L"ExtTmrRange", 0);
    def.HandlerCode = ini.Text(section, L"HandlerCode", L"");
    def.EnableCode = ini.Text(section, L"EnableCode", L"");
    def.DisableCode = ini.Text(section, L"DisableCode", L"");
    def.MapMasksToPinOrder();

    if (static_cast<int>(m_interrupts.size()) <= n) m_interrupts.resize(static_cast<size_t>(n) + 1);
    m_interrupts[static_cast<size_t>(n)] = std::move(def);
    return true;
}

std::wstring BVPICDevice::ExpandInterruptCode(const std::wstring& code, const InterruptDef& interrupt,
                                              const InterruptSettings& settings) const {
    InterruptDef def = interrupt;
    def.RemapMasks();
    InterruptPinBits rising{}, falling{};
    def.GatherPinBits(settings.risingPins, rising);
    def.GatherPinBits(settings.fallingPins, falling);

    std::wstring result = code;
    auto put = [&result](const std::wstring& placeholder, const std::wstring& value) {
        plat::Replace(result, placeholder, value);
    };
    auto hex = [](std::uint32_t v) { return plat::Format(L"0x%X", v); };

    // Every port is one byte wide, so map byte b is port b's.
    std::uint32_t packed = 0;
    int packedCount = 0;
    for (int p = 0; p < Ports && p < kInterruptMaskSize; ++p) {
        const wchar_t letter = static_cast<wchar_t>(L'A' + p);
        const int j = 0;
        const size_t b = static_cast<size_t>(p + j);
        const std::uint32_t h = rising[b] & def.risingMask[b];
        const std::uint32_t l = falling[b] & def.fallingMask[b];
        const std::uint32_t m = def.risingMask[b] | def.fallingMask[b];
        const std::uint32_t v = (rising[b] | falling[b]) & m;

        const std::wstring byteName = plat::Format(L"%%p%c%d", letter, j);
        put(byteName + L"h", hex(h));
        put(byteName + L"l", hex(l));
        put(byteName + L"m", hex(m));
        put(byteName + L"v", hex(v));
        put(byteName + L"?", plat::Format(L"%d", v != 0 ? 1 : 0));

        // The whole port: its bytes side by side (one here).
        const std::uint32_t portH = h << (8 * j), portL = l << (8 * j), portM = m << (8 * j), portV = v << (8 * j);
        for (int bit = 0; bit < 8; ++bit) {
            if (!(m & (1u << bit))) continue;
            if (packedCount < 32 && (v & (1u << bit))) packed |= 1u << packedCount;
            ++packedCount;
        }
        const std::wstring portName = plat::Format(L"%%p%c*", letter);
        put(portName + L"m", hex(portM));
        put(portName + L"v", hex(portV));
        put(portName + L"h", hex(portH));
        put(portName + L"l", hex(portL));
        put(portName + L"?", plat::Format(L"%d", portV != 0 ? 1 : 0));
    }
    // The chosen pins packed side by side across all their mask bits; 32 bits at most.
    put(L"%iocb", plat::Format(L"%d", packedCount));
    put(L"%iocm", hex(packedCount >= 32 ? 0xFFFFFFFFu : (1u << packedCount) - 1));
    put(L"%iocv", plat::Format(L"%u", packed));
    return result;
}
