#pragma once
// The placeholder values that many controls form alike from a pin and the target: the port
// letter, the bit number, the instance prefix and the DORN pair. Port arithmetic failures
// (ComError: overflow, division by zero) fail the placeholder pass before the text changes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controls/framework/FrameworkApi.h"
#include "controls/framework/WidePort.h"
#include "platform/types.h"

namespace placeholders {

// The letter of the pin's port on the port width: the character the port index lies after
// "a" ("a" for the first port); an index that would leave the 8-bit character set fails
// (ComError CTL_E_ILLEGALFUNCTIONCALL).
QV_FRAMEWORK_API std::wstring PortLetter(const WidePort& wide, LONG port, std::int16_t portBits);
// The pin's bit on the port width in decimal (an unconnected pin too: -1 at 8 bits, -9 at 16).
QV_FRAMEWORK_API std::wstring BitNumber(const WidePort& wide, LONG bit, LONG port, std::int16_t portBits);
// The control's prefix and the host's instance number ("ONEWIRE_3").
inline std::wstring InstancePrefix(const std::wstring& prefix, const std::wstring& instance) {
    return prefix + instance;
}

struct DornPair {
    std::wstring high, low;
};
// On a DORN target the high and the low byte of the pin's wide port in decimal; "dummy" and
// "dummy" on any other. A DORN target with the pin unconnected gives "dummy" followed by the
// line #error "<error>" in the high value, so the compile stops there with that text.
QV_FRAMEWORK_API DornPair Dorn(const WidePort& wide, LONG port, std::int16_t portBits, bool dornTarget,
                               const std::wstring& error);

// The value as the inside of a C string or character literal: backslash, both quotes and the
// question mark (trigraphs) behind a backslash, carriage return and line feed as \r and \n,
// other control characters as three octal digits, a character beyond the 8-bit range as "?";
// the rest (tabs, the 8-bit letters) as it is. The literal then holds exactly the text.
QV_FRAMEWORK_API std::wstring CLiteralText(const std::wstring& value);

// One scan of the text: at each place the first entry of the table (placeholder, value) that
// begins there is replaced by its value, and the scan goes on behind it, so a value put in is
// never searched again: a user's text can neither bring in another placeholder's value nor
// repeat itself. A placeholder that stands inside a string or character literal of the C text
// gets its value as CLiteralText; anywhere else the value goes in as it is.
QV_FRAMEWORK_API std::wstring ReplaceOnce(const std::wstring& text,
                                          const std::vector<std::pair<std::wstring, std::wstring>>& table);

}  // namespace placeholders
