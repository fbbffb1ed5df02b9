// Arbitrary bytes as the output of the outside build tools: the first line names the C file
// and the chip, the rest arrives in pieces (each byte below 0x08 ends a piece, its low bits
// asking for a break before or after it), as the compiler-messages window receives it. Its
// lines must hold no line ends; each line is searched for the icon it points at (lines 1 to
// 500 of the generated file have one) and has its tool names fixed for the chip's family.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "app/CompilerBuild.h"
#include "platform/text/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const std::wstring text = plat::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    const std::size_t end = text.find(L'\n');
    const std::wstring head = text.substr(0, end);
    const std::size_t space = head.find(L' ');
    const std::wstring cFile = head.substr(0, space);
    const std::wstring chip = space == std::wstring::npos ? L"PIC16F877A" : head.substr(space + 1);

    std::vector<std::wstring> lines;
    std::wstring piece;
    auto deliver = [&](wchar_t mark) {
        AppendMessageText(lines, piece, (mark & 1) != 0, (mark & 2) != 0);
        piece.clear();
    };
    for (std::size_t i = end == std::wstring::npos ? text.size() : end + 1; i < text.size(); ++i) {
        if (text[i] < 8)
            deliver(text[i]);
        else
            piece += text[i];
    }
    deliver(0);

    // Any non-null answer stands for the icon of a line; it is never used as one.
    static char marker;
    BVCommand* const kIcon = reinterpret_cast<BVCommand*>(&marker);
    for (const std::wstring& line : lines) {
        if (line.find_first_of(L"\r\n") != std::wstring::npos) std::abort();
        BVCommand* found = FindCommandInText(cFile, line, [&](int number) -> BVCommand* {
            if (number <= 0) std::abort();  // only line numbers are looked up
            return number <= 500 ? kIcon : nullptr;
        });
        (void)found;
        (void)FixChipFamilyName(line, chip, L"boostc.pic16");
    }
    return 0;
}
