/*
 * Looks up the single display's English texts by resource number, for the control and its page.
 */
#include "controls/7seg/7segTexts.h"

#include <map>

namespace sevenseg {

std::wstring StringTable(int id) {
    static const std::map<int, std::wstring> english = {
        {14, L"Anodes"},     {18, L"Blue"},         {20, L"Cathodes"},   {25, L"ClearDigit"}, {27, L"Color"},
        {29, L"Common"},     {37, L"DecimalPoint"}, {45, L"Green"},      {60, L"LED7SEG1"},   {98, L"Red"},
        {105, L"Segment A"}, {106, L"Segment B"},   {107, L"Segment C"}, {108, L"Segment D"}, {109, L"Segment DP"},
        {110, L"Segment E"}, {111, L"Segment F"},   {112, L"Segment G"}, {115, L"ShowDigit"}, {116, L"Size"},
        {137, L"Value"},     {148, L"Yellow"},
    };
    // The keys are the resource numbers less 200: id 229 finds key 29, "Common". An id without an
    // entry gives an empty string.
    const auto it = english.find(id - 200);
    return it == english.end() ? std::wstring() : it->second;
}

}  // namespace sevenseg
