// Expression text utilities: trimming, name measuring, canonical re-printing and token joining.
#include <gtest/gtest.h>

#include <string>

#include "engine/GS_ParseTree.h"
#include "engine/KTE_Parser.h"
#include "engine/KTE_TextUtil.h"
#include "platform/text/Text.h"

TEST(TextUtil, TrimExpression) {
    struct Case {
        const wchar_t* text;
        bool commentIsEmpty;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L" \t \t", false, L""},
        {L" \t \t", true, L""},
        {L"// note", true, L""},
        {L"// note", false, L"// note"},
        {L"  // note  ", true, L""},
        {L"  // note  ", false, L"// note"},
        {L"\r\n a + b \r\n", true, L"a + b"},
        {L"a // note", true, L"a // note"},
        {L"/ x", true, L"/ x"},
        {L"/* c */", true, L"/* c */"},
        {L"", true, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTE_TrimExpression(c.text, c.commentIsEmpty), c.result) << plat::ToUtf8(c.text);
}

TEST(TextUtil, ScanName) {
    struct Case {
        const wchar_t* text;
        int length;
        int plainLength;
    };
    const Case cases[] = {
        {L"abc+1", 3, 3},      {L"abc.d", 5, 3},   {L"abc.", 3, 3},   {L"abc.1", 3, 3}, {L"abc.d.e", 5, 3},
        {L"a_1.b_2[3]", 7, 3}, {L"_", 1, 1},       {L"1abc", 0, 0},   {L"", 0, 0},      {L"$", 0, 0},
        {L"$abc", 4, 0},       {L"$abc.12", 7, 0}, {L"$abc.x", 4, 0}, {L"$abc.", 4, 0}, {L"$1", 0, 0},
        {L".x", 0, 0},         {L"abc[4]", 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KTE_ScanName(c.text, false), c.length) << plat::ToUtf8(c.text);
        EXPECT_EQ(KTE_ScanName(c.text, true), c.plainLength) << plat::ToUtf8(c.text);
    }
}

TEST(TextUtil, RebuildTextInCanonicalSpacing) {
    struct Case {
        const wchar_t* text;
        const wchar_t* rebuilt;
    };
    const Case cases[] = {
        {L"@set a=b+c", L"a = b + c"},
        {L"@exp a[ 1 ]", L"a[1]"},
        {L"@lval  a [ i ] [2]", L"a[i][2]"},
        {L"@exp -a", L"-a"},
        {L"@exp x - -a", L"x - -a"},
        {L"@exp not x and y", L"NOT x AND y"},
        {L"@exp x*(a+b)", L"x * (a + b)"},
        {L"@exp .x+m.y", L".x + m.y"},
        {L"@exp $P.1 or $Q", L"$P.1 OR $Q"},
        // Commas are tight; a name before its bracket keeps one blank.
        {L"@exp f(a, b)", L"f (a,b)"},
        {L"@exp Left$( s , 2 )", L"Left$ (s,2)"},
        {L"@call LCD::Print(s)", L"LCD :: Print (s)"},
        {L"@exp a and\"s\"", L"a AND\"s\""},
        {L"@imm   'c'", L"'c'"},
        // A name ending in "_" keeps its blanks, so it does not run into its neighbours.
        {L"@exp NOT x_", L"NOT x_"},
        {L"@exp b_ AND c", L"b_ AND c"},
        {L"@exp $P.7 or $Q_", L"$P.7 OR $Q_"},
        {L"@exp -_", L"-_"},
        // The comment follows after one blank, without its trailing backslashes.
        {L"@exp a+1 //  note ", L"a + 1 //  note "},
        {L"@exp a // note\\\\\\", L"a // note"},
        {L"@exp a //\\", L"a //"},
        {L"@exp a /* c */", L"a /* c */"},
    };
    for (const Case& c : cases) {
        GS_ParseTree tree;
        KTE_Parse(c.text, tree, 0);
        const std::wstring rebuilt = tree.RebuildText();
        EXPECT_EQ(rebuilt, c.rebuilt) << plat::ToUtf8(c.text);
        // The canonical text, behind the same tag, parses to the same canonical text.
        const std::wstring text = c.text;
        GS_ParseTree again;
        KTE_Parse(text.substr(0, text.find(L' ') + 1) + rebuilt, again, 0);
        EXPECT_EQ(again.RebuildText(), rebuilt) << plat::ToUtf8(c.text);
    }
    GS_ParseTree empty;
    EXPECT_EQ(empty.RebuildText(), L"");
}

TEST(TextUtil, RebuildTextAfterTokensWereReplaced) {
    GS_ParseTree tree;
    KTE_Parse(L"@exp a+b", tree, 0);
    GS_PARSE_LINE* add = tree.FindNode(L"exp_add");
    // An emptied token gets no blank, and the next one gets one.
    tree.AddToken(add->first->next, L"");
    EXPECT_EQ(tree.RebuildText(), L"a b");
    tree.AddToken(add->first, L"");
    EXPECT_EQ(tree.RebuildText(), L"b");
}

TEST(TextUtil, ReformJoinsTokensByList) {
    GS_ParseTree tree;
    KTE_Parse(L"@exp -a - b", tree, 0);
    const GS_PARSE_LINE* expression = tree.FindNode(L"expression");
    struct Case {
        const wchar_t* separator;
        const wchar_t* include;
        const wchar_t* exclude;
        const wchar_t* noSeparatorBefore;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L" ", L"", L"", L"", L"- a - b"},
        {L"", L"", L"", L"", L"-a-b"},
        {L" ", L";exp_var;", L"", L"", L"a b"},
        {L" ", L"", L";exp_var;", L"", L"- -"},
        {L" ", L";exp_neg.f0;", L"", L"", L"-"},
        {L" ", L";exp_sub.r1;", L"", L"", L"-"},
        {L" ", L";exp_sub.F1;exp_var;", L"", L"", L"a - b"},
        {L" ", L";exp_sub.f0;", L"", L"", L""},  // the operator is not the first entry
        {L",", L"", L"", L";exp_var;", L"-a,-b"},
        {L" ", L";exp_neg;exp_var;", L";exp_neg.r1;", L"", L"a b"},
        {L" ", L";exp_va;", L"", L"", L""},  // whole names only
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.Reform(expression, c.separator, c.include, c.exclude, c.noSeparatorBefore), c.result)
            << plat::ToUtf8(c.include) << " / " << plat::ToUtf8(c.exclude);
    // The whole tree when no node is given: the tag is a keyword entry too.
    EXPECT_EQ(tree.Reform(nullptr, L" ", L"", L"", L""), L"@EXP - a - b");
    GS_ParseTree empty;
    EXPECT_EQ(empty.Reform(nullptr, L" ", L"", L"", L""), L"");
}
