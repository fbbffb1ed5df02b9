/*
 * Checks the translation between variable names and the symbols of the generated C code. It covers
 * references to variables and ports, the way back from a symbol to a name, the C type names in
 * both directions and the names of string size constants. The functions are called directly with
 * literal input, so no document or loader is needed.
 */
#include <gtest/gtest.h>

#include "model/CNames.h"

namespace {

TEST(CNames, ReferenceNames) {
    // For a port, read wraps the register letter and mask in QVP_GET, otherwise only the two
    // arguments are given. The mask is cut to the number of bits: all ones become 0xff with 8 bits
    // and 0xffffffff with 32. For $PORTB1 the mask 1 moves up by 8 bits to 0x100.
    struct Row {
        const wchar_t* name;
        bool read;
        std::uint32_t bits, mask;
        const wchar_t* c;
    } rows[] = {
        {L"Main.Return", false, 8, 0xFFFFFFFF, L"QVR_RETVAL"},
        {L"main.return", false, 8, 0xFFFFFFFF, L"QVR_RETVAL"},
        {L"main.count", false, 8, 0xFFFFFFFF, L"QVL_MAIN_COUNT"},
        {L"x[3]", false, 8, 0xFFFFFFFF, L"QVV_X"},
        {L"Counter", true, 8, 0xFFFFFFFF, L"QVV_COUNTER"},
        {L"$PORTB", true, 8, 4, L"QVP_GET(B, 0x4)"},
        {L"$PORTB", false, 8, 0xFFFFFFFF, L"B, 0xff"},
        {L"$portc", false, 32, 0xFFFFFFFF, L"C, 0xffffffff"},
        // A byte register keeps its mask at the byte's position.
        {L"$PORTB1", false, 8, 1, L"B, 0x100"},
    };
    for (const Row& r : rows) EXPECT_EQ(GetCVariableName(r.name, r.read, r.bits, r.mask), r.c) << r.name;
}

TEST(CNames, SymbolsBackToNames) {
    EXPECT_EQ(CSymbolToVariableName(L"qvr_retval"), L"Return");
    // The underscore after the macro name is not split off again; the leading dot alone marks the
    // symbol as local.
    EXPECT_EQ(CSymbolToVariableName(L"QVL_MAIN_X"), L".MAIN_X");
    EXPECT_EQ(CSymbolToVariableName(L"QVV_COUNT"), L"COUNT");
    // A prefix with nothing behind it is no symbol and comes back unchanged, like any other word.
    EXPECT_EQ(CSymbolToVariableName(L"QVV_"), L"QVV_");
    EXPECT_EQ(CSymbolToVariableName(L"main"), L"main");
}

TEST(CNames, TypeNames) {
    // The position in the list is the type number, so the order must not change.
    const wchar_t* expected[] = {L"KT_UINT8",  L"KT_SINT16", L"KT_CHAR",   L"KT_FLOAT", L"void",
                                 L"KT_SINT32", L"KT_BOOL",   L"KT_UINT16", L"KT_UINT32"};
    for (int type = 0; type <= 8; ++type) EXPECT_EQ(GetCTypeName(type, false), expected[type]) << type;
    EXPECT_EQ(GetCTypeName(-2, true), L"void");
    // The flag adds the star for a string but not for a byte.
    EXPECT_EQ(GetCTypeName(2, true), L"KT_CHAR*");
    EXPECT_EQ(GetCTypeName(0, true), L"KT_UINT8");
    EXPECT_EQ(GetCTypeNameFromCode(0x120, 0, false), L"KT_SINT32");
    EXPECT_EQ(GetCTypeNameFromCode(0x408, -1, false), L"KT_UINT8*");

    struct Row {
        const wchar_t* text;
        int type;
    } rows[] = {{L"unsigned char", -2}, {L"int", 1},    {L"char*", 2}, {L"char *", 2}, {L"KT_UINT8", 0},
                {L"char", 0},           {L"bool", 6},   {L"long", 5},  {L"ushort", 7}, {L"ULONG", 8},
                {L"float", 3},          {L"string", 2}, {L"void", -2}, {L"", -2},      {L"INT|LONG", -2}};
    // Letter case does not matter, and char is a byte while char* is a string. Whatever does not
    // match as a whole gives -2, the same as void.
    for (const Row& r : rows) EXPECT_EQ(ParseVarTypeName(r.text), r.type) << r.text;
}

TEST(CNames, StringSizeNames) {
    EXPECT_EQ(GetCStringSizeName(L"s"), L"QVSZ_S");
    // The index is dropped before the name is formed.
    EXPECT_EQ(GetCStringSizeName(L"Main.s[30]"), L"QV_MAIN_SZ_S");
    EXPECT_EQ(GetCStringSizeName(L"Main.Return"), L"QV_MAIN_SZ_RETURN");
    EXPECT_EQ(GetCStringSizeName(L"$PORTB"), L"8");
    EXPECT_EQ(MakeSizeDefineName(L"Main.s"), L"QV_MAIN_SZ_S");
    EXPECT_EQ(MakeSizeDefineName(L"text"), L"QVSZ_TEXT");
    // With no macro name before the dot the variable is not taken as local, and the dot stays in
    // the result.
    EXPECT_EQ(MakeSizeDefineName(L".x"), L"QVSZ_.X");
}

}  // namespace
