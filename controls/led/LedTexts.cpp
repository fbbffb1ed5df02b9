/*
 * Answers a text id with the LED control's English wording, from a map built on the first call, or
 * with an empty string when there is no entry.
 */
#include "controls/led/LedTexts.h"

#include <map>

namespace led {

std::wstring StringTable(int id) {
    static const std::map<int, std::wstring> english = {
        {3, L"Active High"}, {4, L"Active Low"}, {18, L"Blue"},           {23, L"Circle"},
        {27, L"Color"},      {34, L"Custom"},    {45, L"Green"},          {56, L"LED "},
        {63, L"LEDOff"},     {64, L"LEDOn"},     {78, L"Oval"},           {79, L"Polarity"},
        {97, L"Rectangle"},  {98, L"Red"},       {113, L"Shape"},         {116, L"Size"},
        {119, L"Square"},    {148, L"Yellow"},   {149, L"Custom images"}, {150, L"Keep image size"},
        {151, L"ON"},        {153, L"OFF"},
    };
    // Ids arrive 200 above the keys: 263 finds key 63, LEDOff.
    const auto it = english.find(id - 200);
    return it == english.end() ? std::wstring() : it->second;
}

}  // namespace led
