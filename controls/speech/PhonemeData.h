#pragma once
// The speech control's phoneme data file "phonemes.raw" and what is made of it: the data
// tables of the chosen phonemes packed from a base address (the control), the data sizes its
// headers give (the page) and the memory figures of a choice (the page). The file holds one
// block a phoneme in ascending number: a label line, the header "PhonemeData<n>[0x<size>]",
// data lines of "0x.." items and the end line "//".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace speech {

inline constexpr int kFirstPhoneme = 5;
inline constexpr int kLastPhoneme = 63;
inline constexpr int kPhonemeCount = kLastPhoneme - kFirstPhoneme + 1;
// The data file's name, in the control's folder.
inline constexpr const wchar_t* kDataFileName = L"phonemes.raw";
// The data file beside the control library at that path.
std::wstring DataFileBeside(const std::wstring& libraryPath);
// Lines longer than this are an error of the file.
inline constexpr size_t kLongestLine = 32767;

// The page's captions of phonemes 5 to 63, in number order.
const std::array<const wchar_t*, kPhonemeCount>& PhonemeCaptions();

// The four selection words: bit b of word w selects phoneme 4 + 15 w + b (bit 0 of word 0
// and bit 15 of every word select nothing the control uses).
using Selection = std::array<std::int16_t, 4>;
bool Selected(const Selection& words, int phoneme);
void SetSelected(Selection& words, int phoneme, bool on);

// The bytes a data line lists: (length - 1) / 6 rounded half to even.
int ByteCount(const std::wstring& line);
// The header's phoneme number when the line is "PhonemeData" followed by that number as a
// whole (the next character not a digit); -1 otherwise.
int HeaderNumber(const std::wstring& line);

struct PhonemeTables {
    // Start address of phonemes 5 to 63, -1 for a phoneme not placed; 0 before any build.
    std::array<std::int32_t, kPhonemeCount> address{};
    std::wstring pragma, psect;
};

// Rebuilds the tables from the data file for the selection from the base address. What went
// wrong comes back as the message texts to show, in order: a missing file leaves the tables
// as they were; any other error ends the build with what was made before it kept.
std::vector<std::wstring> BuildPhonemeTables(const std::wstring& path, const Selection& words, std::int32_t base,
                                             PhonemeTables& tables);

// The data size of each phoneme 0 to 64 from the headers, -1 where none was read.
struct PhonemeSizes {
    std::array<std::int32_t, 65> size;
    PhonemeSizes() { size.fill(-1); }
};
// The header's size text "0xHHHH" (upper-case digits) as a number, else -1.
std::int32_t ParseDataSize(const std::wstring& text);
// Reads the sizes; the messages to show come back.
std::vector<std::wstring> ReadPhonemeSizes(const std::wstring& path, PhonemeSizes& sizes);

// The memory a choice takes and the base address that puts it at the top of the memory.
struct MemoryFigures {
    std::int32_t used = 0;
    // Phoneme with no size read (the first ticked one), 0 when every size was read; then
    // there is no suggestion.
    int sizeError = 0;
    std::int64_t suggestion = 0;
    bool usable = false;    // "Use" takes the suggestion
    bool low = false;       // the suggestion is below 2048 (yellow)
    bool negative = false;  // below 0 (red)
};
MemoryFigures ComputeMemory(const PhonemeSizes& sizes, const Selection& words, std::int32_t maximum);

}  // namespace speech
