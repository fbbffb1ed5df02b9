#pragma once
// What the network controls share of their code file and target: the code-file variant of a
// board, the pin names of a wiring, the UART choice a target can give and the C string text
// of a user's value.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/framework/CodeFile.h"

namespace network {

// The code file's variant suffix: "_MS" on a DORN target, else "_2" for a board other than
// the first, else "_1".
std::wstring CodeFileVariant(int dornSystem, int hwVersion);

// The pins a wiring uses: one on a DORN target; else 5, 2, 3 or 1 by the board and the bus.
int PinCountFor(bool dorn, int hwVersion, int softwareBus);
// Their names from [Pins] of the code file: "Ethernet" for a DORN pin the file does not name,
// "??" for any other.
std::vector<std::wstring> LoadPinNames(const CodeFile& code, bool dorn, int hwVersion, int softwareBus);
// The largest pin table any wiring needs: every entry exists whatever the wiring.
inline constexpr int kMaxPins = 5;

// The UART choice kept once the target's UART count is known: a choice beyond the count
// becomes 1, or 0 on a target without a UART.
std::int16_t LimitCommsOpt(std::int16_t commsOpt, int uartCount);

// The text as the inside of a C string constant: backslash and double quote escaped,
// control characters and characters beyond 7 bits as octal escapes of their low byte
// (characters beyond 8 bits as "?").
std::wstring CStringText(const std::wstring& text);

// A code block the code file lacks (the "//Error Reading Code For" line) as a line that stops
// the compile with that text; any other text unchanged.
std::wstring MissingBlockAsError(const std::wstring& code);

// The line that stops the compile when the code file at path is missing.
std::wstring MissingFileAsError(const std::wstring& path);

}  // namespace network
