// The chip's fixed pieces of the generated C program and its configuration words.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "targets/BVPICDevice.h"

namespace {

// Language texts that head the sections of the generated program.
constexpr std::uint32_t kTextDefines = 288;
constexpr std::uint32_t kTextDirectives = 289;
constexpr std::uint32_t kTextInitialise = 290;
constexpr std::uint32_t kTextInterruptInit = 291;
constexpr std::uint32_t kTextConfig = 319;

// A heading text as a line of its own, so that the code after it is never commented out.
std::wstring HeadingLine(std::uint32_t number) {
    std::wstring text = LoadNumberedText(number);
    if (!text.empty() && text.back() != L'\n') text += L'\n';
    return text;
}

std::wstring LowerHex(std::uint32_t value) {
    return plat::Format(L"0x%x", value);
}

// A number of a configuration line: "0x" and hexadecimal digits, else decimal; a decimal 0
// counts only as "0". Nothing for unreadable or negative numbers.
std::optional<std::int32_t> ReadConfigNumber(const std::wstring& text) {
    if (text.compare(0, 2, L"0x") == 0) {
        std::uint64_t value = 0;
        size_t i = 2;
        for (; i < text.size() && plat::HexDigitValue(text[i]) >= 0 && value <= 0x7FFFFFFF; ++i)
            value = value * 16 + static_cast<std::uint64_t>(plat::HexDigitValue(text[i]));
        if (i == 2 || value > 0x7FFFFFFF) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    const std::int32_t value = plat::ToInt(text);
    if ((value == 0 && text != L"0") || value < 0) return std::nullopt;
    return value;
}

}  // namespace

// --- Sections ----------------------------------------------------------------------------------

void BVPICDevice::WriteDefines(std::wstring& out) const {
    out = HeadingLine(kTextDefines);
    for (const std::wstring& line : m_defines) out += line + L"\n";
    out += L"\n";
}

void BVPICDevice::WriteDirectives(std::wstring& out, DWORD clockHz) const {
    std::wstring directives = Code(kDirectives);
    plat::Replace(directives, L"%c", plat::Format(L"%u", clockHz));
    out = HeadingLine(kTextDirectives) + directives + L"\n";
}

void BVPICDevice::WriteInitialise(std::wstring& out) const {
    out = L"\t" + HeadingLine(kTextInitialise) + L"\t" + Code(kInitialise) + L"\n";
}

void BVPICDevice::WriteInterruptInit(std::wstring& out) const {
    out = L"\t" + HeadingLine(kTextInterruptInit) + L"\t" + Code(kIntInit) + L"\n";
}

// --- Configuration words -------------------------------------------------------------------------

void BVPICDevice::SetConfigWords(const std::array<std::int32_t, kMaxConfigWords>& values,
                                 const std::array<std::wstring, kMaxConfigWords>& names) {
    if (ConfigOverride) return;
    m_configValues = values;
    m_configNames = names;
    m_configValuesSet = true;
}

bool BVPICDevice::GetConfigWords(std::array<std::int32_t, kMaxConfigWords>& values,
                                 std::array<std::wstring, kMaxConfigWords>& names,
                                 std::vector<std::wstring>& options) const {
    if (ConfigOverride) return false;
    values = m_configValues;
    names = m_configNames;
    options = m_programmerOptions;
    return m_configValuesSet;
}

void BVPICDevice::ResetConfig() {
    if (!ConfigOverride) m_configValuesSet = false;
}

void BVPICDevice::ResetConfigData() {
    if (ConfigOverride) return;
    m_configValuesSet = false;
    m_configValues.fill(-1);
    for (std::wstring& name : m_configNames) name.clear();
}

void BVPICDevice::GetConfigOptions(std::vector<std::wstring>& list) const {
    list.clear();
    if (!ConfigOverride) list = m_programmerOptions;
}

void BVPICDevice::SetConfigOptions(const std::vector<std::wstring>& list) {
    m_programmerOptions.clear();
    if (!ConfigOverride) m_programmerOptions = list;
}

std::wstring BVPICDevice::FormatConfigText(const std::wstring& lineEnd) const {
    std::wstring text;
    if (!m_configValuesSet) return text;
    const int words = std::min(ConfigCount, kMaxConfigWords);
    for (int i = 0; i < words; ++i) {
        const std::uint32_t value = static_cast<std::uint32_t>(m_configValues[i]);
        if (value > 0xFFFF) continue;  // not set (-1)
        const std::uint32_t address = static_cast<std::uint32_t>(ConfigAddress) + static_cast<std::uint32_t>(i);
        text += LowerHex(address) + L"," + LowerHex(value) + lineEnd;
    }
    return text;
}

void BVPICDevice::ParseConfigText(const std::wstring& text) {
    if (ConfigOverride) return;
    ResetConfigData();
    std::wstring rest;
    for (wchar_t c : text) {
        if (c != L' ' && c != L'\t') rest += c;
    }
    const int words = std::min(ConfigCount, kMaxConfigWords);
    while (true) {
        const size_t comma = rest.find(L',');
        if (comma == std::wstring::npos || comma == 0) break;
        const std::wstring index = rest.substr(0, comma);
        rest.erase(0, comma + 1);
        const size_t lineEnd = rest.find(L"\r\n");
        std::wstring value = rest.substr(0, lineEnd);
        rest.erase(0, lineEnd == std::wstring::npos ? rest.size() : lineEnd + 2);

        std::wstring name;
        const size_t semicolon = value.find(L';');
        if (semicolon != std::wstring::npos && semicolon > 0) {
            name = value.substr(semicolon + 1);
            value.erase(semicolon);
        }
        const std::optional<std::int32_t> address = ReadConfigNumber(index);
        const std::optional<std::int32_t> word = ReadConfigNumber(value);
        if (!address || !word) continue;
        const std::int64_t number = static_cast<std::int64_t>(*address) - ConfigAddress;
        if (number < 0 || number >= words) continue;
        m_configValues[static_cast<size_t>(number)] = *word;
        m_configNames[static_cast<size_t>(number)] = name;
        m_configValuesSet = true;
    }
}

void BVPICDevice::WriteConfigCode(std::wstring& out) const {
    out = LoadNumberedText(kTextConfig) + L"\n";
    if (m_configValuesSet) {
        const int words = std::min(ConfigCount, kMaxConfigWords);
        for (int i = 0; i < words; ++i) {
            std::uint32_t value = static_cast<std::uint32_t>(m_configValues[i]);
            // A word not set is written erased, except at the mid-range PIC address where it
            // stays all ones.
            if (m_configValues[i] == -1 && ConfigAddress != 0x2007) value = 0xFF;
            std::wstring line = Code(kConfigData);
            plat::Replace(line, L"%a",
                          LowerHex(static_cast<std::uint32_t>(ConfigAddress) + static_cast<std::uint32_t>(i)));
            plat::Replace(line, L"%v", LowerHex(value));
            out += line;
        }
    }
    out += L"\n";
}
