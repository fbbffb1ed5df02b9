#pragma once
// The programmer boards the program knows: their type codes (as the HID board check reports
// them), names and families, and the board commands the program relies on.
#include <string>

enum KtBoardType {
    KtBoardUnknown = 0,
    KtBoardCompact1 = 1,
    KtBoardCompact2 = 2,
    KtBoardVersa2 = 4,
    KtBoardVersa3 = 5,
    KtBoardBench3 = 6,
};

// "Compact programmer v1" ... "Bench board v3"; empty for unknown codes.
std::string BoardNameFromType(int type);
// Types 1 and 2: no 13 V programming supply, low-voltage programming only.
bool IsCompactBoard(int type);
// Types 4 to 6: 13 V when the board reports it.
bool IsVersaBoard(int type);
// Whether a board of this type programs with 13 V, given the board's own 13 V flag.
bool BoardUses13V(int type, bool reports13V);

// Board commands of the older (HID) firmware.
namespace KtBoardCmd {
inline constexpr int StartMeasurement = 8;  // then 100 ms, then ReadSupply
inline constexpr int EndMeasurement = 9;    // also the keep-alive
inline constexpr int ReadSupply = 12;       // answers a 16-bit supply reading
inline constexpr int BoardInfo = 13;        // 13 V flag, firmware version, board identity
inline constexpr int StepAddress = 24;      // steps the chip's address n times
inline constexpr int ReadProgWords = 25;    // four 16-bit program words
inline constexpr int ReadDataBytes = 26;    // eight data bytes
inline constexpr int ReadProgWords2 = 27;   // four 16-bit program words
}  // namespace KtBoardCmd

// The newer firmware's boot loader keeps the start of its FLASH for itself.
inline constexpr int kBootLoaderReservedBytes = 0x800;
