#pragma once
// What the two seven-segment displays share about their simulation: a value's segment
// pattern, SHOW_DIGIT's arguments, and the picture files and the one report of a missing one.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ImageElement.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/lamps/LampPictures.h"
#include "platform/com/ComError.h"

namespace segments {

// The segments of a value: bit 0 A .. bit 6 G, bit 7 the point, a 1 bit a dark segment (the
// levels of a common-anode display). 0 to 9 their digits, any other value all of A to G.
inline std::uint8_t DigitPattern(std::uint8_t value) {
    static constexpr std::uint8_t kDigits[10] = {0xC0, 0xF9, 0xA4, 0xB0, 0x99, 0x92, 0x82, 0xF8, 0x80, 0x98};
    return value < 10 ? kDigits[value] : 0x00;
}

// The segment pins' names, A to G and the point: their texts and the English fallbacks.
inline constexpr SHORT kSegmentPinTexts[8] = {105, 106, 107, 108, 110, 111, 112, 109};
inline constexpr const wchar_t* kSegmentPinNames[8] = {L"Segment A", L"Segment B", L"Segment C", L"Segment D",
                                                       L"Segment E", L"Segment F", L"Segment G", L"Segment DP"};

// SHOW_DIGIT's arguments, count signed 16-bit integers; a missing one, or the value (the
// argument at valueAt) outside 0 to 255, fails the call.
inline std::vector<std::int16_t> ShowDigitArguments(const std::vector<BYTE>& block, size_t count, size_t valueAt) {
    MacroArgumentReader reader(block);
    std::vector<std::int16_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<std::int16_t>(reader.Read(1).integer));
    if (out.at(valueAt) < 0 || out.at(valueAt) > 255) plat::ComIssueError(CTL_E_OVERFLOW);
    return out;
}

// A display's pictures from its picture folder: a file that does not load is told once in the
// display's life, and its element draws nothing.
class PictureLoader {
public:
    explicit PictureLoader(std::wstring libraryPath) : m_library(std::move(libraryPath)) {}
    void Load(ImageElement& element, const std::string& file) {
        const std::wstring path = lamps::PicturePath(m_library, file);
        if (!element.HasImageControl() || element.LoadFile(path) || m_told) return;
        m_told = true;
        ControlMessageBox(L"Cannot load the picture " + path);
    }

private:
    std::wstring m_library;
    bool m_told = false;
};

}  // namespace segments
