#include "controls/speech/PhonemeData.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/text/Text.h"

namespace speech {

namespace {

// The compiler joins a line ending in a backslash (blanks after it too) to the next.
bool EndsInBackslash(const std::wstring& line) {
    // Blanks at the end are skipped first, so a backslash followed by spaces or tabs is found too.
    // An empty or blank line gives npos and counts as not ending in one.
    const size_t last = line.find_last_not_of(L" \t\f\v");
    return last != std::wstring::npos && line[last] == L'\\';
}

// The text of a generated comment line: never ending in a backslash.
std::wstring CommentText(std::wstring text) {
    while (EndsInBackslash(text)) text.erase(text.find_last_of(L'\\'));
    return text;
}

// The file's lines (ended by CR LF, LF or CR), read in the 8-bit code page; false with the
// message when it cannot be read, holds a line that is too long or one ending in a backslash.
bool ReadDataLines(const std::wstring& path, std::vector<std::wstring>& lines, std::wstring& error) {
    std::ifstream in(plat::ToPath(path), std::ios::binary);
    if (!in) {
        error = L"Error - cannot read phoneme data file:\r\n\r\n" + path;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        // The length is measured in bytes, before the conversion and without the line end.
        if (end - start > kLongestLine) {
            error = L"Error - phoneme data file has a line longer than " + std::to_wstring(kLongestLine) +
                    L" characters:\r\n\r\n" + path;
            return false;
        }
        std::wstring line = plat::FromCp1252(std::string_view(bytes).substr(start, end - start));
        // Lines go into the C as comments and pragmas: a final backslash would join the next
        // line to them.
        if (EndsInBackslash(line)) {
            // The line is not in the list yet, hence the + 1 for a number counted from 1. Empty
            // lines are stored as well, which keeps this number in step with the file.
            error = L"Error - phoneme data file line " + std::to_wstring(lines.size() + 1) +
                    L" ends in a backslash:\r\n\r\n" + line + L"\r\n\r\n" + path;
            return false;
        }
        lines.push_back(std::move(line));
        // CR LF is one line end: without this step the LF would start an extra empty line and
        // shift the line numbers.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return true;
}

std::wstring MissingFile(const std::wstring& path) {
    return L"Error - cannot find phoneme data file:\r\n\r\n" + path;
}

// The label of the line before a header: its characters from the third up to its first blank,
// which must stand at the fifth place or later.
std::wstring LabelOf(const std::wstring& line) {
    // "//OY nOIse" has its first blank at index 4 and gives the label "OY". "// OY" has it at
    // index 2 and gives "Data Error".
    const size_t blank = line.find(L' ');
    if (blank == std::wstring::npos || blank < 4) return L"Data Error";
    return line.substr(2, blank - 2);
}

// Relies on the default rounding mode of the C library: 1.5 and 2.5 both become 2.
std::int32_t HalfToEven(double v) {
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// A number as the page reads one: blanks around it, a sign, digits with a decimal point.
bool ReadNumber(const std::wstring& text, double& value) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return false;
    const size_t last = text.find_last_not_of(L' ');
    const std::wstring t = text.substr(first, last - first + 1);
    // Checked before the conversion because wcstod would also take exponents, hexadecimal numbers,
    // "inf" and "nan".
    for (wchar_t ch : t)
        if (!std::iswdigit(ch) && ch != L'.' && ch != L'-' && ch != L'+') return false;
    wchar_t* end = nullptr;
    value = std::wcstod(t.c_str(), &end);
    // The whole text must have been used, which rejects "1-2" and a lone sign. A number too large
    // for a double comes back infinite and is rejected as well.
    return end && *end == 0 && std::isfinite(value);
}

}  // namespace

std::wstring DataFileBeside(const std::wstring& libraryPath) {
    return plat::FromPath(plat::ToPath(libraryPath).parent_path() / plat::ToPath(kDataFileName));
}

const std::array<const wchar_t*, kPhonemeCount>& PhonemeCaptions() {
    static const std::array<const wchar_t*, kPhonemeCount> captions = {
        L"OY - nOIse", L"AY - skY",    L"EH - Extent",    L"KK3 - Crane", L"PP - triP",     L"JH - inJure",
        L"NN1 - thiN", L"IH - sIt",    L"TT2 - Test",     L"RR1 - WRite", L"AX - Apple",    L"MM - Milk",
        L"TT1 - tesT", L"DH1 - THey",  L"IY - trEAt",     L"EY - grEAt",  L"DD1 - enD",     L"UW1 - compUter",
        L"AO - AUght", L"AA - hOt",    L"YY2 - Yes",      L"AE - hAt",    L"HH1 - Help",    L"BB1 - Brown",
        L"TH - THin",  L"UH - bOOk",   L"UW2 - fOOd",     L"AW - sOUnd",  L"DD2 - Down",    L"GG3 - anGer",
        L"VV - Vest",  L"GG1 - Get",   L"SH - SHip",      L"ZH - aZure",  L"RR2 - gRease",  L"FF - Food",
        L"KK2 - tasK", L"KK1 - Clown", L"ZZ - phaSe",     L"NG - aNGer",  L"LL - Lake",     L"WW - Work",
        L"XR - haiR",  L"WH - WHite",  L"YY1 - compUter", L"CH - CHurCH", L"ER1 -intERupt", L"ER2 - bIRd",
        L"OW -zOne",   L"DH2 - baTHe", L"SS - teSt",      L"NN2 - Now",   L"HH2 - Hope",    L"OR - stORe",
        L"AR - alARm", L"YR - clEAR",  L"GG2 - Green",    L"EL - angLE",  L"BB2 - Business"};
    return captions;
}

// Each word holds 15 phonemes in bits 0 to 14, starting with phoneme 4; bit 15 is not used.
// Phoneme 20 has index 16, which is bit 1 of word 1, and the last one, 63, is bit 14 of word 3.
// Numbers outside 4 to 63 count as not selected.
bool Selected(const Selection& words, int phoneme) {
    const int index = phoneme - 4;
    if (index < 0 || index >= 60) return false;
    return ((static_cast<std::uint16_t>(words[static_cast<size_t>(index / 15)]) >> (index % 15)) & 1) != 0;
}

// Uses the mapping of Selected, and the two must change together. Numbers outside 4 to 63 change
// nothing, and the other bits of the word are kept.
void SetSelected(Selection& words, int phoneme, bool on) {
    const int index = phoneme - 4;
    if (index < 0 || index >= 60) return;
    std::int16_t& word = words[static_cast<size_t>(index / 15)];
    const auto bit = static_cast<std::uint16_t>(1u << (index % 15));
    word = static_cast<std::int16_t>(on ? (static_cast<std::uint16_t>(word) | bit)
                                        : (static_cast<std::uint16_t>(word) & ~bit));
}

// The count comes from the line's length alone, at six characters a value; the values themselves
// are not read. "0x12, 0x34," has 11 characters: 10 / 6 = 1.67, rounded to 2. Lines of up to four
// characters give 0, as 3 / 6 = 0.5 rounds to the even 0, so the spacing in the data file matters.
int ByteCount(const std::wstring& line) {
    if (line.empty()) return 0;
    return HalfToEven((static_cast<double>(line.size()) - 1) / 6);
}

// The number right after the prefix, or -1 when the prefix or the digits are missing. Reading
// stops once the number reaches 1000, which keeps it from overflowing; a digit still left over
// then makes the line no header.
int HeaderNumber(const std::wstring& line) {
    static const std::wstring prefix = L"PhonemeData";
    if (line.compare(0, prefix.size(), prefix) != 0) return -1;
    size_t at = prefix.size();
    int n = 0;
    while (at < line.size() && std::iswdigit(line[at]) && n < 1000) n = n * 10 + (line[at++] - L'0');
    if (at == prefix.size() || (at < line.size() && std::iswdigit(line[at]))) return -1;
    return n;
}

// Makes one pass over the file: the phonemes are taken in rising order and the reading goes on
// where the last block ended, without going back. The blocks of the selected phonemes must
// therefore stand in the file in rising order. Data is placed without gaps from the base address
// upwards, and phonemes that are not selected get the address -1. After an error the tables may be
// partly filled.
std::vector<std::wstring> BuildPhonemeTables(const std::wstring& path, const Selection& words, std::int32_t base,
                                             PhonemeTables& tables) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(plat::ToPath(path), ec)) return {MissingFile(path), L"File not found"};
    std::vector<std::wstring> lines;
    std::wstring error;
    if (!ReadDataLines(path, lines, error)) return {error};

    // Kept in 64 bits so that passing the 32-bit limit can be detected after an addition instead
    // of wrapping round.
    std::int64_t running = base;
    tables.pragma.clear();
    tables.psect.clear();
    size_t next = 0;
    // Declared outside the loop because the label stands on the line before a header, which may
    // have been read while an earlier phoneme was handled.
    std::wstring previous;
    for (int n = kFirstPhoneme; n <= kLastPhoneme; ++n) {
        std::int32_t& address = tables.address[static_cast<size_t>(n - kFirstPhoneme)];
        if (!Selected(words, n) || next >= lines.size()) {
            address = -1;
            continue;
        }
        address = static_cast<std::int32_t>(running);
        bool inBlock = false, ended = false;
        while (next < lines.size() && !ended) {
            const std::wstring& line = lines[next++];
            if (!inBlock) {
                if (HeaderNumber(line) == n) {
                    inBlock = true;
                    tables.pragma += L"\r\n// " + CommentText(line) + L"\r\n";
                    // With "//OY nOIse" before the header and 1000 as the running address, the
                    // section is named OY, starts with ORG 1000 and carries the label lookupOY.
                    const std::wstring label = LabelOf(previous);
                    tables.psect += L" PSECT " + label + L",class=CODE,abs\nORG " + std::to_wstring(running) +
                                    L"\nlookup" + label + L":\n";
                }
            } else if (line == L"//") {
                // Only a line of exactly two slashes ends a block; longer text after the slashes
                // does not.
                tables.psect += L"\n";
                ended = true;
            } else if (const int count = ByteCount(line); count > 0) {
                const std::wstring taken = line.back() == L',' ? line.substr(0, line.size() - 1) : line;
                tables.pragma += L"#pragma DATA " + std::to_wstring(running) + L"," + taken + L"\n";
                tables.psect += L"DB " + taken + L"\n";
                running += count;
                if (running > std::numeric_limits<std::int32_t>::max())
                    return {L"Error - phoneme data beyond the 32-bit address range:\r\n\r\n" + path};
            }
            previous = line;
        }
        // A block cut off by the end of the file: what it held is placed, and the file is wrong.
        if (inBlock && !ended)
            return {L"Error - phoneme data file ends inside the data of phoneme " + std::to_wstring(n) + L":\r\n\r\n" +
                    path};
    }
    return {};
}

// Accepts exactly "0x" and four hexadecimal digits with capital letters: "0x00A0" gives 160.
// Everything else gives -1, which cannot be mistaken for a size.
std::int32_t ParseDataSize(const std::wstring& text) {
    if (text.size() != 6 || text.compare(0, 2, L"0x") != 0) return -1;
    std::int32_t value = 0;
    for (size_t i = 2; i < 6; ++i) {
        const wchar_t ch = text[i];
        int digit;
        if (ch >= L'0' && ch <= L'9')
            digit = ch - L'0';
        else if (ch >= L'A' && ch <= L'F')
            digit = ch - L'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Reads headers such as "PhonemeData12[0x00A0]", which sets entry 12 to 160. Entries without a
// header in the file keep the value the caller gave them, and a repeated header overwrites the
// earlier one.
std::vector<std::wstring> ReadPhonemeSizes(const std::wstring& path, PhonemeSizes& sizes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(plat::ToPath(path), ec)) return {MissingFile(path)};
    std::vector<std::wstring> lines;
    std::wstring error;
    if (!ReadDataLines(path, lines, error)) return {error};
    for (const std::wstring& line : lines) {
        if (line.compare(0, 11, L"PhonemeData") != 0) continue;
        const size_t open = line.find(L'[', 11);
        if (open == std::wstring::npos) continue;
        const size_t close = line.find(L']', open);
        if (close == std::wstring::npos) continue;
        double number = 0;
        if (!ReadNumber(line.substr(11, open - 11), number)) continue;
        const double n = std::nearbyint(number);
        const std::int32_t size = ParseDataSize(line.substr(open + 1, close - open - 1));
        // The limit of 64 guards the array index below. A number or size out of range ends the
        // reading without a message. A size that cannot be parsed is -1, passes this test and is
        // stored, for ComputeMemory to report.
        if (n < 0 || n > 64 || size >= 0x8000) break;
        sizes.size[static_cast<size_t>(n)] = size;
    }
    return {};
}

MemoryFigures ComputeMemory(const PhonemeSizes& sizes, const Selection& words, std::int32_t maximum) {
    MemoryFigures m;
    for (int n = kFirstPhoneme; n <= kLastPhoneme; ++n) {
        if (!Selected(words, n)) continue;
        const std::int32_t size = sizes.size[static_cast<size_t>(n)];
        // A selected phoneme without a usable size makes the total meaningless, so the sum is
        // reset and the phoneme's number is returned in sizeError. Only the first such phoneme is
        // reported.
        if (size < 1) {
            m.used = 0;
            m.sizeError = n;
            return m;
        }
        m.used += size;
    }
    // Widened to 64 bits so that the subtraction cannot overflow. A maximum of 8192 with 1000 used
    // gives 7191; with 7000 used it gives 1191, which is low but still usable. A negative result
    // sets low as well.
    m.suggestion = static_cast<std::int64_t>(maximum) - m.used - 1;
    m.low = m.suggestion < 2048;
    m.negative = m.suggestion < 0;
    m.usable = !m.negative;
    return m;
}

}  // namespace speech
