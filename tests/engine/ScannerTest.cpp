// The next-token service for syntax colouring, and the scanner's token forms behind it.
#include <gtest/gtest.h>

#include <string>

#include "engine/KTE_Exception.h"
#include "engine/KTE_Grammar.h"
#include "engine/KTE_Parser.h"
#include "engine/KTE_Scanner.h"
#include "platform/text/Text.h"

// Checks the scanner through its two entry points. KTE_NextToken reports the length and class name
// of the token at the start of a text, and KTE_ScanToken starts at a given position, can fold case
// for keywords and reports a symbol number. A table of texts fixes the token forms first, then the
// terminal table is walked to tie each keyword to its index. The last tests cover positions inside
// and past a text, and the exception raised for a grammar number other than 0.
TEST(Scanner, NextTokenLengthAndClass) {
    struct Case {
        const wchar_t* text;
        int length;
        const wchar_t* cls;
    };
    // Keywords and operators have their own text as class, other tokens a general name such as
    // "integer". The longest form wins: "0789" gives 2, because 8 ends the octal number after
    // "07". In "a\" + "b" the string runs to the quote before b, 8 characters, as the escaped
    // quote closes it only when no later quote does.
    const Case cases[] = {
        {L"", 0, L""},
        // No case folding here: only capitals are keywords.
        {L"and", 3, L"name"},
        {L"AND", 3, L"AND"},
        {L"And b", 3, L"name"},
        {L"ANDY", 4, L"name"},
        {L"OR(", 2, L"OR"},
        {L"AND$(s)", 4, L"stringfunc"},
        {L"@EXP 1", 4, L"@EXP"},
        {L"@exp 1", 0, L""},
        {L"@EXPA", 4, L"@EXP"},
        // White space is a token without class; other characters start no token.
        {L"   x", 3, L""},
        {L"\t x", 2, L""},
        {L"\nx", 0, L""},
        {L"\r", 0, L""},
        {L":", 0, L""},
        {L"$", 0, L""},
        {L"$1", 0, L""},
        {L"#", 0, L""},
        {L"\x00e9t\x00e9", 0, L""},
        // Names, ports and pins.
        {L"_x1+", 3, L"name"},
        {L"Left$(s)", 5, L"stringfunc"},
        {L"$PORTB.7+1", 8, L"portpin"},
        {L"$PORTB.", 6, L"port"},
        {L"$PORTB.x", 6, L"port"},
        {L"$_a", 3, L"port"},
        // Integers: decimal without leading zero, octal, hexadecimal, binary.
        {L"123abc", 3, L"integer"},
        {L"0", 1, L"integer"},
        {L"0777", 4, L"integer"},
        {L"08", 1, L"integer"},
        {L"0789", 2, L"integer"},
        {L"0x1Fg", 4, L"integer"},
        {L"0X1f", 4, L"integer"},
        {L"0x", 1, L"integer"},
        {L"0b101", 5, L"integer"},
        {L"0B12", 3, L"integer"},
        {L"0b2", 1, L"integer"},
        // Floats need a digit after the point; no exponent.
        {L"1.", 1, L"integer"},
        {L"1.5", 3, L"float"},
        {L".5", 2, L"float"},
        {L"1.5.2", 3, L"float"},
        {L"1.5e3", 3, L"float"},
        {L".", 1, L"."},
        // Comments.
        {L"// note\nx", 7, L"comment"},
        {L"// note\rx", 7, L"comment"},
        {L"//", 2, L"comment"},
        {L"/* a */ b", 7, L"comment"},
        {L"/**/", 4, L"comment"},
        {L"/* a */ + /* b */", 17, L"comment"},  // the longest closing wins
        {L"/* x **/", 1, L"/"},                  // a star takes the next character: not closed
        {L"/* a ***/", 9, L"comment"},
        {L"/*/", 1, L"/"},
        {L"/* \n */", 7, L"comment"},
        // Strings and characters.
        {L"\"abc\" + \"d\"", 5, L"string"},
        {L"\"\"", 2, L"string"},
        {L"\"a\\\"b\"", 6, L"string"},
        {L"\"a\\\" + \"b\"", 8, L"string"},
        {L"\"a\\\"", 4, L"string"},  // the closing quote may follow a backslash
        {L"\"abc", 0, L""},
        {L"\"a\nb\"", 5, L"string"},
        {L"'A'", 3, L"char"},
        {L"'AB'", 4, L"char"},
        {L"''", 2, L"char"},
        {L"'\"'", 3, L"char"},
        {L"'a", 0, L""},
        // Operators: the longest wins.
        {L">>=", 2, L">>"},
        {L">=", 2, L">="},
        {L"=>", 1, L"="},
        {L"===", 2, L"=="},
        {L"<>", 2, L"<>"},
        {L"<<", 2, L"<<"},
        {L"|||", 2, L"||"},
        {L"&&&", 2, L"&&"},
        {L"!=", 2, L"!="},
        {L"!!", 1, L"!"},
        {L"::x", 2, L"::"},
    };
    for (const Case& c : cases) {
        // The start value shows that the class is written even when no token is found: for ":" it
        // must become empty, not stay "unset".
        std::wstring_view cls = L"unset";
        EXPECT_EQ(KTE_NextToken(c.text, cls, 0), c.length) << plat::ToUtf8(c.text);
        EXPECT_EQ(cls, c.cls) << plat::ToUtf8(c.text);
        // The same call again with an owning string as output; length and class must not depend on
        // the output type.
        std::wstring owned = L"unset";
        EXPECT_EQ(KTE_NextToken(c.text, owned, 0), c.length);
        EXPECT_EQ(owned, c.cls);
    }
}

TEST(Scanner, EveryKeywordScansAsItself) {
    const KTE_TerminalDef* terminals = KTE_GetTerminals();
    // The table index doubles as the symbol number, so the keywords must fill the places below
    // KTE_FIRST_CLASS without a gap.
    for (std::int32_t i = 0; i < KTE_FIRST_CLASS; ++i) {
        ASSERT_EQ(terminals[i].kind, KTE_SYMBOL_KEYWORD);
        const std::wstring text(terminals[i].text);
        std::wstring_view cls;
        // The added blank ends the token, so the length must be that of the keyword alone.
        EXPECT_EQ(KTE_NextToken(text + L" ", cls, 0), static_cast<int>(text.size())) << plat::ToUtf8(text);
        EXPECT_EQ(cls, terminals[i].text);
        // Folded, lower-case keywords are keywords too.
        std::int32_t symbol = -1;
        EXPECT_EQ(KTE_ScanToken(plat::MakeLower(text), 0, true, symbol), text.size());
        EXPECT_EQ(symbol, i) << plat::ToUtf8(text);
    }
    EXPECT_EQ(terminals[KTE_T_END].kind, KTE_SYMBOL_END);
}

TEST(Scanner, ScansFromAPositionAndFoldsOnlyKeywords) {
    std::int32_t symbol = 0;
    const std::wstring text = L"x mod 0XfF";
    // The blank at position 1 is a token of length 1 without a symbol: -1 here matches the empty
    // class of KTE_NextToken.
    EXPECT_EQ(KTE_ScanToken(text, 1, true, symbol), 1u);
    EXPECT_EQ(symbol, -1);
    EXPECT_EQ(KTE_ScanToken(text, 2, true, symbol), 3u);
    EXPECT_EQ(symbol, KTE_T_MOD);
    // Without folding "mod" keeps its length of 3 but becomes a name.
    EXPECT_EQ(KTE_ScanToken(text, 2, false, symbol), 3u);
    EXPECT_EQ(symbol, KTE_T_NAME);
    EXPECT_EQ(KTE_ScanToken(text, 6, true, symbol), 4u);
    EXPECT_EQ(symbol, KTE_T_INTEGER);
    // A start at the end of the text, or beyond it, gives length 0.
    EXPECT_EQ(KTE_ScanToken(text, text.size(), true, symbol), 0u);
    EXPECT_EQ(KTE_ScanToken(text, text.size() + 5, true, symbol), 0u);
}

TEST(Scanner, NextTokenRefusesOtherGrammars) {
    std::wstring_view cls;
    try {
        KTE_NextToken(L"a", cls, 1);
        // Reached only when the call returns without throwing.
        FAIL();
    } catch (const KTE_Exception& e) {
        EXPECT_EQ(e.GetCategory(), 4);
        EXPECT_EQ(e.GetTextNumber(), 33299);
    }
}
