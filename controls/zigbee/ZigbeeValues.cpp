/*
 * Formats a 32-bit value as hexadecimal of a given least width, reporting longer digits in a
 * message.
 */
#include "controls/zigbee/ZigbeeValues.h"

#include <cwchar>

#include "controls/framework/ControlMessages.h"

namespace zigbee {

std::wstring GetFixedWidthHex(std::int32_t value, std::int16_t width) {
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%X", static_cast<std::uint32_t>(value));
    std::wstring text = digits;
    if (text.size() > static_cast<size_t>(width < 0 ? 0 : width)) {
        ControlMessageBox(L"Error: " + std::to_wstring(value) + L" creates too long a string: " + text);
        return text;
    }
    // The check above leaves width at least text.size(), so the subtraction cannot wrap: 0x2A at
    // width 4 gives "002A".
    return std::wstring(static_cast<size_t>(width) - text.size(), L'0') + text;
}

}  // namespace zigbee
