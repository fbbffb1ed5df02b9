// The catalogue of the explorer's function lists and the reserved-name table it takes its names
// from: counts, entry texts, typed call patterns, the name test and the joined list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>

#include "engine/KTE_Exception.h"
#include "engine/KTE_Function.h"
#include "model/BVReservedWords.h"
#include "model/BuiltinCatalogue.h"
#include "platform/text/Text.h"

namespace {

// Installs a fixed text loader, so the type words in the call patterns do not depend on a language
// archive.
class BuiltinCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        KTE_SetTextLoader([](std::uint32_t number) {
            // The map is static so that it is built once and the lambda needs no capture. A number
            // that is not in it gives an empty text, which would show up as a gap in a pattern.
            static const std::map<std::uint32_t, std::wstring> texts = {
                {435, L"Float"}, {353, L"Byte"}, {354, L"Int"}, {362, L"String"}, {363, L"Integer"}, {602, L"Float"}};
            const auto it = texts.find(number);
            return it == texts.end() ? std::wstring() : it->second;
        });
    }
    void TearDown() override { KTE_SetTextLoader(nullptr); }
};

TEST_F(BuiltinCatalogue, CountsAndTheEndsOfEachKind) {
    // Kind 0 has 12 operators (indices 0 to 11) followed by 40 functions (12 to 51), together 52.
    EXPECT_EQ(GetCatalogueCount(0), 52);
    EXPECT_EQ(GetCatalogueCount(1), 15);
    // Every kind tried other than 0 behaves as the string list, even 255, the highest value of the
    // 8-bit kind.
    EXPECT_EQ(GetCatalogueCount(2), 15);
    EXPECT_EQ(GetCatalogueCount(255), 15);
    // The index equal to the count is the first one past the end. It and negative indices give an
    // empty text instead of failing, with or without the call pattern.
    EXPECT_EQ(GetCatalogueText(0, 52, false), L"");
    EXPECT_EQ(GetCatalogueText(0, 52, true), L"");
    EXPECT_EQ(GetCatalogueText(1, 15, false), L"");
    EXPECT_EQ(GetCatalogueText(0, -1, false), L"");
}

TEST_F(BuiltinCatalogue, EntryTextsInIndexOrder) {
    std::vector<std::wstring> numeric, strings;
    for (int i = 0; i < GetCatalogueCount(0); ++i) numeric.push_back(GetCatalogueText(0, i, false));
    for (int i = 0; i < GetCatalogueCount(1); ++i) strings.push_back(GetCatalogueText(1, i, false));
    // Joining the texts compares content, order and the blanks around symbol operators in one
    // step. Word operators such as MOD carry no blanks, and functions end in a pair of brackets.
    EXPECT_EQ(plat::Join(numeric, L"|"),
              L" = | + | - | * | / |MOD|AND|OR|XOR|NOT| << | >> |fadd()|fsub()|fmul()|fdiv()|fmod()|isinf()|"
              L"isnan()|float_eq()|float_ge()|float_gt()|float_le()|float_lt()|random()|float2int()|int2float()|"
              L"fabs()|floor()|ceil()|round()|fround()|sqrt()|cbrt()|log()|log10()|exp()|pow()|sin()|cos()|tan()|"
              L"asin()|acos()|atan()|atan2()|sinh()|cosh()|tanh()|asinh()|acosh()|atanh()|fact()");
    EXPECT_EQ(plat::Join(strings, L"|"),
              L" = | + |Left$()|Right$()|Mid$()|Length$()|Char$()|ToString$()|ToUpper$()|ToLower$()|Compare$()|"
              L"FloatToString$()|NumberToHex$()|StringToInt$()|StringToFloat$()");
}

TEST_F(BuiltinCatalogue, CallPatternsCarryTheTypedPlaceholders) {
    struct Case {
        std::uint8_t kind;
        int index;
        const wchar_t* pattern;
    };
    // Operators read the same in both forms. A function grows from its short text to the full call
    // with result and parameters: index 12 is fadd() in the list and <float> = fadd( <float>,
    // <float> ) here. The string functions show the loader's words String, Integer and Float
    // without angle brackets.
    const Case cases[] = {
        {0, 0, L" = "},
        {0, 5, L"MOD"},
        {0, 11, L" >> "},
        {0, 12, L"<float> = fadd( <float>, <float> )"},
        {0, 17, L"<byte> = isinf( <float> )"},
        {0, 19, L"<byte> = float_eq( <float>, <float> )"},
        {0, 24, L"<int> = random()"},
        {0, 25, L"<int> = float2int( <float> )"},
        {0, 26, L"<float> = int2float( <int> )"},
        {0, 31, L"<float> = fround( <float>, <int> )"},
        {0, 44, L"<float> = atan2( <float>, <float> )"},
        {0, 51, L"<float> = fact( <float> )"},
        {1, 1, L" + "},
        {1, 2, L"String = Left$( String, Integer )"},
        {1, 4, L"String = Mid$( String, Integer, Integer )"},
        {1, 5, L"Integer = Length$( String )"},
        {1, 10, L"Integer = Compare$( String, String, Integer )"},
        {1, 11, L"String = FloatToString$( Float )"},
        {1, 14, L"Float = StringToFloat$( String )"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCatalogueText(c.kind, c.index, true), c.pattern) << int(c.kind) << " " << c.index;
}

TEST_F(BuiltinCatalogue, FunctionsAgreeWithTheEngineWhereItHasThem) {
    // Six numeric functions are offered without an engine built-in; every other one, and every
    // string function, is one.
    const std::vector<std::wstring> without = {L"floor", L"ceil", L"round", L"sinh", L"cosh", L"tanh"};
    int found = 0;
    // Starts after the twelve operators, which have no brackets to cut off.
    for (int i = 12; i < GetCatalogueCount(0); ++i) {
        std::wstring name = GetCatalogueText(0, i, false);
        // Removes the closing "()" of the list text, as the engine looks functions up by bare
        // name: fadd() becomes fadd.
        name.resize(name.size() - 2);
        const bool missing = std::find(without.begin(), without.end(), name) != without.end();
        // The check works both ways: a listed exception that the engine does know fails as well.
        EXPECT_EQ(KTE_FindFunction(name) >= 0, !missing) << plat::ToUtf8(name);
        found += KTE_FindFunction(name) >= 0;
    }
    // 40 numeric functions less the 6 exceptions. The total also shows that each exception really
    // occurs in the catalogue.
    EXPECT_EQ(found, 34);
    // The string list has only two operators, = and +, before its functions.
    for (int i = 2; i < GetCatalogueCount(1); ++i) {
        std::wstring name = GetCatalogueText(1, i, false);
        name.resize(name.size() - 2);
        EXPECT_GE(KTE_FindFunction(name), 0) << plat::ToUtf8(name);
    }
}

TEST(ReservedNames, EveryNumericWordIsRefusedInAnyLetterCase) {
    const BVReservedWords& words = BVReservedWords::GetInstance();
    for (int i = 0; i < static_cast<int>(words.NumericWords().size()); ++i) {
        const std::wstring word = words.GetNumericName(i);
        // Gives the third spelling, lower case with a capital first letter: SIN is tried as SIN,
        // sin and Sin.
        std::wstring mixed = plat::MakeLower(word);
        mixed[0] = static_cast<wchar_t>(std::towupper(mixed[0]));
        for (const std::wstring& name : {word, plat::MakeLower(word), mixed})
            EXPECT_TRUE(words.IsReserved(name)) << plat::ToUtf8(name);
    }
    struct Case {
        const wchar_t* name;
        bool reserved;
    };
    // The whole name has to match, so sine, sin[2] and a mod with a leading blank are free. String
    // function names such as Left$ are not reserved here.
    const Case cases[] = {{L"sin", true},     {L"Sin", true},   {L"SIN", true},      {L"Left$", false},
                          {L"sin[2]", false}, {L"sine", false}, {L"", false},        {L"float_eq", true},
                          {L"x", false},      {L" mod", false}, {L"Int2Float", true}};
    for (const Case& c : cases) EXPECT_EQ(words.IsReserved(c.name), c.reserved) << plat::ToUtf8(c.name);
}

TEST(ReservedNames, JoinedForMessages) {
    const BVReservedWords& words = BVReservedWords::GetInstance();
    const std::wstring joined = words.Join(L", ");
    // With start position 0 rfind looks only at the beginning of the text, so this is a prefix
    // test that does not search the rest.
    EXPECT_EQ(joined.rfind(L"MOD, AND, XOR, OR, NOT, SIN", 0), 0u);
    // The two last names and their separator take 9 + 2 + 9 = 20 characters.
    EXPECT_EQ(joined.substr(joined.size() - 20), L"FLOAT2INT, INT2FLOAT");
    // These indices are not those of the catalogue, where Mid$ has index 4 because = and + come
    // before the functions.
    EXPECT_EQ(words.GetStringName(2), L"Mid$");
    EXPECT_EQ(words.GetNumericName(44), L"INT2FLOAT");
}

}  // namespace
