/*
 * Looks up the RGB LED control's English texts. The table is keyed by the id less 200, so 256
 * gives "LED ", and an id without an entry gives an empty string.
 */
#include "controls/ledrgb/LedRgbTexts.h"

#include <map>

namespace ledrgb {

std::wstring StringTable(int id) {
    static const std::map<int, std::wstring> english = {
        {3, L"Active High"}, {4, L"Active Low"}, {23, L"Circle"}, {34, L"Custom"}, {56, L"LED "},    {78, L"Oval"},
        {79, L"Polarity"},   {97, L"Rectangle"}, {113, L"Shape"}, {116, L"Size"},  {119, L"Square"},
    };
    const auto it = english.find(id - 200);
    return it == english.end() ? std::wstring() : it->second;
}

}  // namespace ledrgb
