/*
 * Looks up the quad display's English texts by resource number, for the control and its page.
 */
#include "controls/7seg4/7seg4Texts.h"

#include <map>

namespace sevenseg4 {

std::wstring StringTable(int id) {
    static const std::map<int, std::wstring> english = {
        {10, L"Anode 0"},     {11, L"Anode 1"},      {12, L"Anode 2"},    {13, L"Anode 3"},    {18, L"Blue"},
        {27, L"Color"},       {37, L"DecimalPoint"}, {39, L"Digit"},      {45, L"Green"},      {61, L"LED7SEG4"},
        {98, L"Red"},         {105, L"Segment A"},   {106, L"Segment B"}, {107, L"Segment C"}, {108, L"Segment D"},
        {109, L"Segment DP"}, {110, L"Segment E"},   {111, L"Segment F"}, {112, L"Segment G"}, {115, L"ShowDigit"},
        {116, L"Size"},       {137, L"Value"},       {148, L"Yellow"},
    };
    // The keys are the resource numbers less 200: id 210 finds key 10, "Anode 0", while id 10
    // itself finds nothing and gives an empty string.
    const auto it = english.find(id - 200);
    return it == english.end() ? std::wstring() : it->second;
}

}  // namespace sevenseg4
