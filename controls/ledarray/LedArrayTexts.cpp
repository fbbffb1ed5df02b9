/*
 * Supplies the array's English captions by number and composes the text drawn beside an LED;
 * beyond the constant caption table, nothing is kept between calls.
 */
#include "controls/ledarray/LedArrayTexts.h"

#include <map>

namespace ledarray {

std::wstring StringTable(int id) {
    static const std::map<int, std::wstring> english = {
        {18, L"Blue"},      {23, L"Circle"},          {27, L"Color"},       {38, L"Default"},  {40, L"Direction"},
        {45, L"Green"},     {47, L"Horizontal"},      {56, L"LED "},        {62, L"LEDarray"}, {63, L"LEDOff"},
        {64, L"LEDOn"},     {73, L"Number of LEDs:"}, {77, L"Orientation"}, {78, L"Oval"},     {97, L"Rectangle"},
        {98, L"Red"},       {99, L"Reverse"},         {113, L"Shape"},      {116, L"Size"},    {119, L"Square"},
        {138, L"Vertical"}, {143, L"WhichLED"},       {148, L"Yellow"},
    };
    // Ids come in 200 above the table's keys: 227 finds 27, "Color". An unknown id gives an empty
    // string.
    const auto it = english.find(id - 200);
    return it == english.end() ? std::wstring() : it->second;
}

std::wstring LabelText(bool showConnect, bool showLabels, long port0, long bit, const std::wstring& label) {
    std::wstring text;
    if (showConnect) {
        if (bit == -1 || port0 == -1)
            text = L" n/c";
        else
            text = L" " + std::wstring(1, static_cast<wchar_t>(L'A' + port0)) + std::to_wstring(bit);
    }
    // An empty label adds nothing, not even the "-". Port 0, bit 3 and the label "Run" give "
    // A3-Run", or " Run" without the connection.
    if (showLabels && !label.empty()) {
        if (showConnect)
            text += L"-";
        else
            text = L" ";
        text += label;
    }
    return text;
}

}  // namespace ledarray
