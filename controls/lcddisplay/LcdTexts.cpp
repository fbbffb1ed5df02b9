/*
 * Holds the control's English wording, looked up by number in a map that is built on the first
 * call and reused afterwards.
 */
#include "controls/lcddisplay/LcdTexts.h"

#include <map>

namespace lcd {

std::wstring StringTable(int id) {
    static const std::map<int, std::wstring> english = {
        {16, L"Background Color"},
        {17, L"Black"},
        {18, L"Blue"},
        {22, L"Character"},
        {24, L"Clear"},
        {26, L"ClearLine"},
        {28, L"Command"},
        {33, L"Cursor"},
        {35, L"Data"},
        {40, L"Direction"},
        {42, L"Enable"},
        {45, L"Green"},
        {46, L"Grey"},
        {48, L"in"},
        {53, L"LCD Display"},
        {55, L"LCD Size:"},
        {65, L"Line"},
        {66, L"mask"},
        {71, L"Num_Positions"},
        {72, L"Number"},
        {76, L"Orange"},
        {81, L"PrintASCII"},
        {82, L"PrintNumber"},
        {83, L"PrintString"},
        {87, L"RAM_Write"},
        {88, L"RawSend"},
        {98, L"Red"},
        {102, L"RS"},
        {104, L"ScrollDisplay"},
        {120, L"Start"},
        {121, L"String"},
        {130, L"Text Color"},
        {131, L"Text Size"},
        {145, L"White"},
        {146, L"x"},
        {147, L"y"},
        {148, L"Yellow"},
    };
    // Callers pass numbers 200 above the keys, so 235 finds "Data" and a bare 35 finds nothing. An
    // unknown number gives an empty string rather than an error, so a missing entry shows up only
    // as blank text.
    const auto it = english.find(id - 200);
    return it == english.end() ? std::wstring() : it->second;
}

}  // namespace lcd
