/*
 * Exercises Calculation against a small in-memory project: parsing, normalising and compiling a
 * line, translating it to C, evaluating it and archiving it. The fixture's document supplies the
 * names that expressions resolve against, so a test changes what compiles by adding, removing or
 * retyping variables between calls. Two tests also open a scope with BeginCodeScope, inside which
 * names and finished forms are held until the matching EndParseScope. The two helpers ahead of the
 * archive test write a record in the old layout and read a record back.
 */
#include <gtest/gtest.h>

#include "engine/KTE_Exception.h"
#include "model/BVOperand.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/DocFixture.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"

namespace {

// An open project with a few globals and one macro with a local.
class CalculationTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.globals.AddVariable(L"count", VAR_BYTE, L"");
        doc.globals.AddVariable(L"total", VAR_LONG, L"");
        macro.AddLocal(L"x", VAR_INT);
        doc.macros.push_back(&main);
        doc.macros.push_back(&macro);
        main.SetDocument(&doc);
        macro.SetDocument(&doc);
        // Turns a text number into a predictable string, so a test can expect "text 33300" without
        // loading real message texts.
        KTE_SetTextLoader([](std::uint32_t n) { return L"text " + std::to_wstring(n); });
    }
    // The loader is set through a free function and would outlast the fixture, so it is reset here
    // for the tests that follow.
    void TearDown() override { KTE_SetTextLoader(nullptr); }

    // Declared before the macros because members are destroyed in reverse order: the document
    // whose address both macros were given must go last.
    qvfix::TestDoc doc;
    qvfix::TestMacro main{L"Main"};
    qvfix::TestMacro macro{L"Work"};
};

TEST_F(CalculationTest, ParsesCompilesAndNormalises) {
    Calculation c;
    EXPECT_EQ(c.Parse(L"  count+1 ", L"@exp", nullptr, false, &doc), 0);
    EXPECT_TRUE(c.IsCompiled());
    EXPECT_EQ(c.GetText(), L"count + 1");
    EXPECT_EQ(c.GetGrammar(), L"@exp");
    EXPECT_GT(c.GetProgram(nullptr)->GetSize(), 0u);
    // count is a VAR_BYTE, and adding the constant 1 does not widen the result beyond an unsigned
    // byte.
    EXPECT_EQ(c.GetResult().GetType(), KTE_TYPE_U8);
}

TEST_F(CalculationTest, CommentOnlyTextIsStoredTrimmedWithoutGrammar) {
    Calculation c;
    EXPECT_EQ(c.Parse(L"  // note  ", L"@exp", nullptr, false, &doc), 0);
    EXPECT_EQ(c.GetText(), L"// note");
    EXPECT_EQ(c.GetGrammar(), L"");
    EXPECT_TRUE(c.IsCompiled());
    // Success with nothing to run still leaves a program, of size 0 and with result type 0. A
    // failed compile is different: there GetProgram returns null.
    EXPECT_EQ(c.GetProgram(nullptr)->GetSize(), 0u);
    EXPECT_EQ(c.GetResult().GetType(), 0u);
}

TEST_F(CalculationTest, UnchangedTextIsNotCompiledAgainUnlessForced) {
    Calculation c;
    ASSERT_EQ(c.Parse(L"count + 1", L"@exp", nullptr, false, &doc), 0);
    // Once the name is gone only a real compilation notices.
    doc.globals.RemoveAll();
    // This text equals the stored one exactly, so the earlier result stands and the missing name
    // goes unnoticed. The variant without spaces does not match the stored text, reaches the
    // compiler and gets code 1.
    EXPECT_EQ(c.Parse(L"count + 1", L"@exp", nullptr, false, &doc), 0);
    EXPECT_EQ(c.Parse(L"count+1", L"@exp", nullptr, false, &doc), 1);  // differs in layout only
    EXPECT_EQ(c.Parse(L"count + 1", L"@exp", nullptr, true, &doc), 1);
    EXPECT_FALSE(c.IsCompiled());
    EXPECT_EQ(c.GetProgram(nullptr), nullptr);
}

TEST_F(CalculationTest, FailuresKeepTheOldTextAndReportTheirCode) {
    Calculation c;
    ASSERT_EQ(c.Parse(L"count", L"@exp", nullptr, false, &doc), 0);
    struct Row {
        const wchar_t* text;
        int code;
        const wchar_t* error;
    } rows[] = {
        {L"count +", 4, L"text 33300"},
        {L"nothing + 1", 1, L"text 33324 : nothing"},
        {L"Left$(count)", 2, nullptr},
    };
    // One object takes the failures in turn, so "count" and its grammar have to survive from row
    // to row. A null expected text means that the row checks the code and a non-empty message, not
    // the wording.
    for (const Row& r : rows) {
        EXPECT_EQ(c.Parse(r.text, L"@exp", nullptr, false, &doc), r.code) << r.text;
        EXPECT_EQ(c.GetText(), L"count");
        EXPECT_EQ(c.GetGrammar(), L"@exp");
        if (r.error) {
            EXPECT_EQ(c.GetErrorText(), r.error);
        }
        EXPECT_FALSE(c.GetErrorText().empty());
        // A copy never carries the error.
        Calculation copy(c);
        EXPECT_TRUE(copy.GetErrorText().empty());
    }
}

TEST(CalculationCodes, CategoriesMapToErrorCodes) {
    // The index is the category, so 7 maps to code 4 and 8 to 10 map to code 1. A further category
    // needs a new entry here and a higher bound in the loop.
    const int expected[] = {0, 6, 6, 6, 6, 6, 6, 4, 1, 1, 1, 3, 2, 7, 7, 7, 2, 3, 6};
    for (int category = 0; category <= 18; ++category)
        EXPECT_EQ(Calculation::ErrorCodeOf(category), expected[category]) << category;
}

TEST_F(CalculationTest, SetTextChecksTheParseOnly) {
    Calculation c;
    // An unknown name is no obstacle here: names are looked up when compiling, and SetText leaves
    // the calculation uncompiled.
    EXPECT_EQ(c.SetText(L"nothing+1", L"@exp"), 0);
    EXPECT_EQ(c.GetText(), L"nothing + 1");
    EXPECT_FALSE(c.IsCompiled());
    // A text that does not parse is stored as typed and the return value is still 0, so the error
    // text is what shows the failure.
    EXPECT_EQ(c.SetText(L"1 +", L"@exp"), 0);
    EXPECT_EQ(c.GetText(), L"1 +");
    EXPECT_FALSE(c.GetErrorText().empty());
    // Compile keeps the stored text as it is.
    c.SetText(L"count*2", L"@exp");
    EXPECT_EQ(c.Compile(nullptr, &doc), 0);
    EXPECT_EQ(c.GetText(), L"count * 2");
}

TEST_F(CalculationTest, ExecuteEvaluatesInTheProgramsScope) {
    KTE_Var result;
    std::wstring error;
    EXPECT_EQ(Calculation::Execute(L"2*3+1", L"@exp", nullptr, result, error, &doc), 0);
    EXPECT_EQ(result.GetInt64(0), 7);
    // The leading dot names a local of the macro passed in. x has no value yet and counts as 0, so
    // the result is 5.
    EXPECT_EQ(Calculation::Execute(L".x + 5", L"@exp", &macro, result, error, &doc), 0);
    EXPECT_EQ(result.GetInt64(0), 5);
    // Empty text succeeds and resets the result to type 0, so the 5 of the previous call does not
    // linger.
    EXPECT_EQ(Calculation::Execute(L"", L"@exp", nullptr, result, error, &doc), 0);
    EXPECT_EQ(result.GetType(), 0u);
    EXPECT_NE(Calculation::Execute(L"2 +", L"@exp", nullptr, result, error, &doc), 0);
    EXPECT_FALSE(error.empty());
}

TEST_F(CalculationTest, ScopeCoreIsLoadedOnceAndTranslationErrorsGoToTheBuffer) {
    CodeBuffer buffer;
    // This counts as the first entry and the nested BeginParseScope as the second, so two
    // EndParseScope calls are needed to leave the scope.
    BeginCodeScope(&doc, &buffer);
    BeginParseScope(&doc);  // nested entries only count
    doc.globals.AddVariable(L"later", VAR_BYTE, L"");
    Calculation seen, unseen;
    EXPECT_EQ(seen.Parse(L"count = 3", L"@set", nullptr, false, &doc), 0);
    // later was added after the scope had loaded the document's names, so it is unknown here
    // although the document has it.
    EXPECT_EQ(unseen.Parse(L"later", L"@exp", nullptr, false, &doc), 1);

    std::wstring c;
    seen.TranslateToC(c, nullptr, &doc);
    EXPECT_EQ(c, L"QVV_COUNT = 3");
    unseen.SetText(L"later + 1", L"@exp");
    unseen.TranslateToC(c, nullptr, &doc);
    // With position 0, rfind can match at the very start and nowhere else, which makes this a
    // prefix test.
    EXPECT_EQ(c.rfind(L"/* Error: ", 0), 0u) << c;
    EXPECT_EQ(c.substr(c.size() - 3), L" */");
    // The single entry belongs to the failed translation; the failed Parse earlier in the scope
    // adds none.
    EXPECT_EQ(buffer.GetErrorCount(), 1);
    EndParseScope();
    EndParseScope();
    EndParseScope();  // one too many is harmless
    // Out of the scope the document is read again.
    EXPECT_EQ(unseen.Parse(L"later + 1", L"@exp", nullptr, true, &doc), 0);
    unseen.TranslateToC(c, nullptr, &doc);
    EXPECT_EQ(c, L"QVV_LATER + 1");
    EXPECT_EQ(buffer.GetErrorCount(), 1);
}

// A generation keeps what its check made of a text for the macro it was made in: the same
// text elsewhere, or after an edit, is made again in its own scope.
TEST_F(CalculationTest, AGenerationKeepsEachTextsFormPerMacroAndForgetsItAtItsEnd) {
    // Has a local x like Work, but a float where Work has an int, so one text must give two
    // different forms.
    qvfix::TestMacro other{L"Other"};
    other.AddLocal(L"x", VAR_FLOAT);
    other.SetDocument(&doc);
    doc.macros.push_back(&other);
    Calculation work, inOther, workAgain;
    for (Calculation* c : {&work, &inOther, &workAgain}) c->SetText(L".x * 2 + count", L"@exp");
    // What each macro makes of the text outside a generation.
    std::wstring plainWork, plainOther;
    work.TranslateToC(plainWork, &macro, &doc);
    inOther.TranslateToC(plainOther, &other, &doc);
    // If both macros gave the same C text, the comparisons below could not show a form being used
    // for the wrong macro.
    ASSERT_NE(plainWork, plainOther);

    CodeBuffer buffer;
    BeginCodeScope(&doc, &buffer);
    EXPECT_EQ(work.Compile(&macro, &doc), 0);
    EXPECT_EQ(inOther.Compile(&other, &doc), 0);
    EXPECT_EQ(workAgain.Compile(&macro, &doc), 0);
    EXPECT_EQ(work.GetResult().GetType(), workAgain.GetResult().GetType());
    EXPECT_NE(work.GetResult().GetType(), inOther.GetResult().GetType());
    EXPECT_EQ(workAgain.GetProgram(nullptr)->GetSize(), work.GetProgram(nullptr)->GetSize());
    std::wstring c;
    for (Calculation* calc : {&work, &workAgain}) {
        calc->TranslateToC(c, &macro, &doc);
        EXPECT_EQ(c, plainWork);
    }
    inOther.TranslateToC(c, &other, &doc);
    EXPECT_EQ(c, plainOther);
    work.TranslateToC(c, &other, &doc);  // checked in one macro, translated for the other
    EXPECT_EQ(c, plainOther);
    EndParseScope();

    // The next generation sees the edited local.
    macro.GetLocal(0)->SetType(VAR_FLOAT);
    std::wstring edited;
    work.TranslateToC(edited, &macro, &doc);
    ASSERT_NE(edited, plainWork);
    BeginCodeScope(&doc, &buffer);
    EXPECT_EQ(work.Compile(&macro, &doc), 0);
    // Both locals are floats now, so the new result type matches the one inOther got in the first
    // generation.
    EXPECT_EQ(work.GetResult().GetType(), inOther.GetResult().GetType());
    work.TranslateToC(c, &macro, &doc);
    EXPECT_EQ(c, edited);
    EndParseScope();
    EXPECT_EQ(buffer.GetErrorCount(), 0);
    // other is a local of this test and dies before the fixture's document, so its pointer leaves
    // the list first.
    doc.macros.pop_back();
}

// Writes the old record layout: the expression text first, then a separate operand that names the
// target.
std::vector<std::uint8_t> StoreOld(const std::wstring& text, const std::wstring& target) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    ar << text;
    BVOperand operand;
    operand.SetText(target);
    operand.Serialize(ar);
    ar.Close();
    return file.Data();
}

// No document takes part in loading, so the calculation comes back with its text and grammar but
// uncompiled.
Calculation LoadCalculation(const std::vector<std::uint8_t>& bytes) {
    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    Calculation c;
    c.Serialize(ar);
    return c;
}

TEST_F(CalculationTest, ArchiveRoundTripAndOldLines) {
    Calculation c;
    ASSERT_EQ(c.Parse(L"count = count + 1 // step", L"@set", nullptr, false, &doc), 0);
    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        c.Serialize(ar);
        ar.Close();
    }
    Calculation back = LoadCalculation(file.Data());
    EXPECT_EQ(back.GetText(), c.GetText());
    EXPECT_EQ(back.GetGrammar(), L"@set");
    EXPECT_FALSE(back.IsCompiled());

    Calculation old = LoadCalculation(StoreOld(L"y + 1", L"x"));
    // The separate target x is folded into the text, which turns the expression into an assignment
    // and its grammar into @set.
    EXPECT_EQ(old.GetText(), L"x = y + 1");
    EXPECT_EQ(old.GetGrammar(), L"@set");
    // With "0" as the target there is nothing to assign to: a comment is kept, trimmed, while an
    // expression such as y + 1 is dropped and leaves empty text.
    EXPECT_EQ(LoadCalculation(StoreOld(L"  // kept", L"0")).GetText(), L"// kept");
    EXPECT_EQ(LoadCalculation(StoreOld(L"y + 1", L"0")).GetText(), L"");
}

}  // namespace
