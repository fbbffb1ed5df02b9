#include "controls/framework/DeviceFile.h"

#include <array>

#include "controls/framework/ControlMessages.h"
#include "platform/profile/Profile.h"

namespace {

// Keyed values are read into a buffer of 255 characters.
constexpr size_t kDeviceValueBuffer = 255;

std::wstring TrimSpaces(const std::wstring& s) {
    const size_t first = s.find_first_not_of(L' ');
    if (first == std::wstring::npos) return std::wstring();
    return s.substr(first, s.find_last_not_of(L' ') - first + 1);
}

}  // namespace

int DeviceFile::Number(const std::wstring& key, int fallback) const {
    return plat::ReadProfileInt(m_path, L"Device", key, fallback);
}

std::wstring DeviceFile::Text(const std::wstring& key, const std::wstring& fallback) const {
    return plat::ReadProfileString(m_path, L"Device", key, fallback, kDeviceValueBuffer);
}

int DeviceFile::PortBits() const {
    const int bits = Number(L"PortBits");
    if (bits == 8 || bits == 16 || bits == 32) return bits;
    ControlMessageBox(L"Internal error: PORT_WIDTH is set wrong. Please report this problem to technical support.");
    return 8;
}

std::wstring DeviceFile::GetDefineValue(const std::wstring& name) const {
    const std::wstring prefix = L"#define " + name;
    for (int n = 1;; ++n) {
        const std::wstring line =
            plat::ReadProfileString(m_path, L"Defines", L"Define" + std::to_wstring(n), L"", kDeviceValueBuffer);
        if (line.empty()) return std::wstring();
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        if (line.size() > prefix.size() && line[prefix.size()] != L' ' && line[prefix.size()] != L'\t') continue;
        return TrimSpaces(line.substr(prefix.size()));
    }
}

std::int16_t PortNameToNumber(const std::wstring& name) {
    static const std::array<const wchar_t*, 8> names = {L"porta", L"portb", L"portc", L"portd",
                                                        L"porte", L"portf", L"portg", L"porth"};
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return static_cast<std::int16_t>(i);
    return -1;
}
