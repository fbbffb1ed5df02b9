#pragma once
// The target's device file as the controls read it: the INI file whose path the host hands
// over with QvdFilename, read afresh at every look-up (a missing file, section or key gives
// the default). [Device] holds the chip's numbers; [Defines] its C define lines
// "Define1", "Define2", ... up to the first missing or empty one.
#include <cstdint>
#include <string>

#include "controls/framework/FrameworkApi.h"

class QV_FRAMEWORK_API DeviceFile {
public:
    DeviceFile() = default;
    explicit DeviceFile(std::wstring path) : m_path(std::move(path)) {}

    const std::wstring& Path() const { return m_path; }
    bool Given() const { return !m_path.empty(); }

    // A [Device] key as a whole number (its leading digits; the default when missing or empty).
    int Number(const std::wstring& key, int fallback = 0) const;
    std::wstring Text(const std::wstring& key, const std::wstring& fallback = {}) const;
    // DORNSystem not 0: an industrial controller target.
    bool IsDorn() const { return Number(L"DORNSystem") != 0; }
    // PortBits: 8, 16 or 32; any other value shows the port-width message and counts as 8.
    int PortBits() const;

    // The value of the first [Defines] line that is "#define ", the name and then a blank or a
    // tab (a longer name that merely begins with this one is another define), with the spaces
    // around it removed; "" when no line defines the name.
    std::wstring GetDefineValue(const std::wstring& name) const;

private:
    std::wstring m_path;
};

// "porta" ... "porth" (exactly) as 0 ... 7; anything else -1.
QV_FRAMEWORK_API std::int16_t PortNameToNumber(const std::wstring& name);
