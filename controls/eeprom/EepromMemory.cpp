/*
 * Holds the simulated cells and converts between their numbers and the texts shown or typed.
 * Output goes through HexDigits, with the callers adding leading zeros; hexadecimal input goes
 * through HexValue, with the callers setting the digit limit and the result type. EditedValue
 * joins the input side together and applies the cell's range, while Memory itself checks only
 * addresses.
 */
#include "controls/eeprom/EepromMemory.h"

#include <chrono>
#include <random>

#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"

namespace eeprom {

namespace {

// Peels off the lowest four bits each turn and puts the digit in front; testing at the end makes 0
// give "0" and not an empty text.
std::wstring HexDigits(std::uint32_t v) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    do {
        text.insert(text.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    return text;
}

std::wstring_view Trimmed(std::wstring_view text) {
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.remove_suffix(1);
    return text;
}

// Blanks and tabs at the ends do not count towards maxDigits. The limit must stay at 8 or less, or
// the shift would push leading digits out of the 32 bits.
std::optional<std::uint32_t> HexValue(std::wstring_view text, size_t maxDigits) {
    text = Trimmed(text);
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::uint32_t v = 0;
    for (wchar_t ch : text) {
        int d = -1;
        if (ch >= L'0' && ch <= L'9') d = ch - L'0';
        if (ch >= L'A' && ch <= L'F') d = ch - L'A' + 10;
        if (ch >= L'a' && ch <= L'f') d = ch - L'a' + 10;
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

}  // namespace

void Memory::Fill(std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    for (int i = 0; i < kMaxCells; ++i) m_cells[static_cast<size_t>(i)] = static_cast<LONG>(fraction(generator) * 255);
    // The extra last cell lies outside the random range and is reset here, so a refill also clears
    // what Set wrote to it.
    m_cells[kMaxCells] = 0;
}

LONG Memory::At(int address) const {
    return Holds(address) ? m_cells[static_cast<size_t>(address)] : 0;
}

void Memory::Set(int address, LONG value) {
    if (Holds(address)) m_cells[static_cast<size_t>(address)] = value;
}

std::uint32_t ClockSeed() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Folds the upper half of the count into the lower, so both affect the 32 bits kept.
    return static_cast<std::uint32_t>(now ^ (now >> 32));
}

std::wstring MyHex(int value) {
    const std::wstring digits = HexDigits(static_cast<std::uint16_t>(value));
    return value >= 0 && value < 16 ? L"0" + digits : digits;
}

// For 16 bits each test adds one zero: 10 passes all three and gives "000A", 255 passes two and
// gives "00FF".
std::wstring MyHexLong(LONG value, int cellBits) {
    if (cellBits == 8) value %= 256;
    std::wstring zeros;
    if (cellBits == 16 && value < 4096) zeros += L"0";
    if (cellBits == 16 && value < 256) zeros += L"0";
    if (value < 16) zeros += L"0";
    return zeros + HexDigits(static_cast<std::uint32_t>(value));
}

std::optional<LONG> HexToLong(std::wstring_view text) {
    const std::optional<std::uint32_t> v = HexValue(text, 8);
    if (!v) return std::nullopt;
    return static_cast<LONG>(*v);
}

// The four digits are taken as a signed pattern: "7FFF" gives 32767 and "FFFF" gives -1.
std::optional<std::int16_t> HexToInt(std::wstring_view text) {
    const std::optional<std::uint32_t> v = HexValue(text, 4);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(*v));
}

std::optional<LONG> DecimalToLong(std::wstring_view text) {
    try {
        return vb::CLng(text);
    } catch (const plat::ComError&) {
        return std::nullopt;
    }
}

std::optional<LONG> EditedValue(std::wstring_view text, bool hex, int cellBits) {
    const std::optional<LONG> v = hex ? HexToLong(text) : DecimalToLong(text);
    const LONG limit = cellBits == 16 ? 65535 : 255;
    // The test for negatives also matters in hexadecimal, where "FFFFFFFF" arrives as -1. For an
    // 8-bit cell "100" is refused as hexadecimal, being 256, but accepted as decimal.
    if (!v || *v < 0 || *v > limit) return std::nullopt;
    return v;
}

int FamilyCellBits(const std::wstring& family) {
    if (family == L"PIC" || family == L"AVR") return 8;
    if (family == L"PIC24" || family == L"dsPIC30" || family == L"dsPIC33") return 16;
    return 0;
}

}  // namespace eeprom
