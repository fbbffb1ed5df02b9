#include "model/BuiltinCatalogue.h"

#include <array>

#include "engine/KTE_Exception.h"
#include "model/BVReservedWords.h"
#include "platform/text/Text.h"

namespace {

// Placeholder letters of the call patterns.
enum Slot : char { F = 'F', B = 'B', I = 'I', S = 'S', N = 'N', R = 'R' };

struct Function {
    int word;             // index into the numeric or string list
    const char* pattern;  // result letter, then the argument letters
};

constexpr int kNumericOperators = 12;
constexpr std::array<const wchar_t*, 5> kOperatorTexts = {L" = ", L" + ", L" - ", L" * ", L" / "};
// MOD, AND, OR, XOR, NOT: numeric-list entries in this order.
constexpr std::array<int, 5> kWordOperators = {0, 1, 3, 2, 4};

constexpr std::array<Function, 40> kNumeric = {{
    {34, "FFF"}, {35, "FFF"}, {36, "FFF"}, {37, "FFF"}, {23, "FFF"}, {29, "BF"}, {28, "BF"}, {40, "BFF"},
    {42, "BFF"}, {41, "BFF"}, {38, "BFF"}, {39, "BFF"}, {30, "I"},   {43, "IF"}, {44, "FI"}, {26, "FF"},
    {25, "FF"},  {24, "FF"},  {31, "FF"},  {32, "FFI"}, {20, "FF"},  {21, "FF"}, {18, "FF"}, {19, "FF"},
    {22, "FF"},  {33, "FFF"}, {5, "FF"},   {6, "FF"},   {7, "FF"},   {11, "FF"}, {12, "FF"}, {13, "FF"},
    {14, "FFF"}, {8, "FF"},   {9, "FF"},   {10, "FF"},  {15, "FF"},  {16, "FF"}, {17, "FF"}, {27, "FF"},
}};

constexpr std::array<const char*, 13> kString = {"SSN", "SSN",  "SSNN", "NS", "NSN", "SN", "SS",
                                                 "SS",  "NSSN", "SR",   "SN", "NS",  "RS"};

std::wstring Placeholder(char slot) {
    auto typed = [](std::uint32_t text) { return L"<" + plat::MakeLower(KTE_LoadText(text)) + L">"; };
    switch (slot) {
        case F:
            return typed(435);
        case B:
            return typed(353);
        case I:
            return typed(354);
        case S:
            return KTE_LoadText(362);
        case N:
            return KTE_LoadText(363);
        case R:
            return KTE_LoadText(602);
        default:
            return {};
    }
}

std::wstring CallPattern(const std::wstring& name, const char* pattern) {
    std::wstring text = Placeholder(pattern[0]) + L" = " + name + L"(";
    for (const char* arg = pattern + 1; *arg; ++arg) text += (arg == pattern + 1 ? L" " : L", ") + Placeholder(*arg);
    if (pattern[1]) text += L" ";
    return text + L")";
}

}  // namespace

int GetCatalogueCount(std::uint8_t kind) {
    return kind == 0 ? kNumericOperators + static_cast<int>(kNumeric.size()) : 2 + static_cast<int>(kString.size());
}

std::wstring GetCatalogueText(std::uint8_t kind, int index, bool detailed) {
    const BVReservedWords& words = BVReservedWords::GetInstance();
    if (index < 0 || index >= GetCatalogueCount(kind)) return {};
    if (kind == 0) {
        if (index < 5) return kOperatorTexts[static_cast<size_t>(index)];
        if (index < 10) return words.GetNumericName(kWordOperators[static_cast<size_t>(index - 5)]);
        if (index < kNumericOperators) return index == 10 ? L" << " : L" >> ";
        const Function& function = kNumeric[static_cast<size_t>(index - kNumericOperators)];
        const std::wstring name = plat::MakeLower(words.GetNumericName(function.word));
        return detailed ? CallPattern(name, function.pattern) : name + L"()";
    }
    if (index < 2) return kOperatorTexts[static_cast<size_t>(index)];
    const std::wstring name = words.GetStringName(index - 2);
    return detailed ? CallPattern(name, kString[static_cast<size_t>(index - 2)]) : name + L"()";
}
