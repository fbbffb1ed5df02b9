// The checks behind the variable, constant, import-clash and watch-element dialogs, as tables
// against a real project document: name syntax with bad names and sizes, reserved names,
// clashes, value checks and the constant's inferred type, the proposed import names and the
// element index.
#include <gtest/gtest.h>

#include "document/ProjectFixture.h"
#include "explorer/VariableChecks.h"
#include "model/VarManager.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"

namespace {

// Every text shows its number and its inserts.
std::wstring NumberedText(std::uint32_t number) {
    // Text 606 with the inserts buffer and 9 becomes "[606] buffer|9", so one string shows which
    // text was chosen and what was put into it.
    return L"[" + std::to_wstring(number) + L"] %1|%2";
}

// The number of the text a message starts with; 0 for an accepted input.
int TextNumber(const std::wstring& message) {
    if (message.empty()) return 0;
    // A message without the bracketed number gives -1, which no test expects, so it fails there
    // instead of passing for an accepted input.
    if (message.size() < 3 || message[0] != L'[') return -1;
    // For "[166] x|" the bracket closes at index 4, so three characters are taken from index 1 and
    // give 166.
    return plat::ToInt(message.substr(1, message.find(L']') - 1));
}

// Gives each test a project document with a few globals and a loader that makes messages
// recognisable by number. Tests of variable checks go through Variable(), which leaves the
// finished check in last for a closer look.
class VariableChecks : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        // The base runs first because it provides doc, which the lines below fill.
        ProjectTest::SetUp();
        SetNumberedTextLoader(NumberedText);
        VarManager& set = doc->GetVarManager();
        set.AddVariable(L"count", VAR_BYTE, L"");
        // speed, speed2 and speed3 occupy the first numbered names, so the import test has to
        // arrive at speed4.
        set.AddVariable(L"speed", VAR_INT, L"");
        set.AddVariable(L"speed2", VAR_INT, L"");
        set.AddVariable(L"speed3", VAR_INT, L"");
        set.AddVariable(L"buffer[10]", VAR_BYTE, L"");
    }
    void TearDown() override {
        // The loader is set for the whole program, so it is taken out again before other tests
        // run.
        SetNumberedTextLoader(nullptr);
        ProjectTest::TearDown();
    }
    // Checks a new variable and returns the message number, 0 if accepted. The defaults describe a
    // global BYTE without an initial value; kind 1 is used below for a variable that is not
    // global.
    int Variable(const std::wstring& name, int type = VAR_BYTE, int kind = 0, const std::wstring& value = L"") {
        VariableCheck check;
        check.document = doc.get();
        check.kind = kind;
        check.type = type;
        check.name = name;
        check.value = value;
        // CheckVariable writes the trimmed name and the parsed value back into its argument, so
        // the copy kept in last is what gets checked.
        last = check;
        const int number = TextNumber(CheckVariable(last));
        return number;
    }
    // Overwritten by each call of Variable(), so it has to be read before the next one.
    VariableCheck last;
};

// Only the name and type go in, not the document, so count passes here although a global of that
// name exists. big[1000][2000] is refused although each size alone is below 65536: the sizes are
// also judged together.
TEST_F(VariableChecks, NameSyntaxRefusesBadNamesAndSizes) {
    struct Case {
        const wchar_t* name;
        bool accepted;
        int dims;
    };
    const Case cases[] = {
        {L"count", true, 0},
        {L"_a1", true, 0},
        {L"count[16]", true, 1},
        {L"grid[4][8]", true, 2},
        {L"mask[0x10]", true, 1},
        {L"count[0]", false, -1},
        {L"count[]", false, -1},
        {L"count[-1]", false, -1},
        {L"count[-5]", false, -1},
        {L"my var", false, -1},
        {L" count", false, -1},
        {L"1abc", false, -1},
        {L"9", false, -1},
        {L"gr\u00f6\u00dfe", false, -1},
        {L"\u00e9t\u00e9", false, -1},
        {L"a.b", false, -1},
        {L"$PORTB", false, -1},
        {L"count[x]", false, -1},
        {L"count[65536]", false, -1},
        {L"big[1000][2000]", false, -1},
        {L"count[4", false, -1},
        {L"count[4]x", false, -1},
        {L"", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.name));
        // The two functions have to agree: a refused name has -1 dimensions, an accepted one 0 or
        // more.
        EXPECT_EQ(IsVariableNameSyntax(c.name, VAR_BYTE), c.accepted);
        EXPECT_EQ(CountDeclaredDimensions(c.name, VAR_BYTE), c.dims);
    }
}

TEST_F(VariableChecks, VariableNamesLongReservedOrTakenAreRefused) {
    EXPECT_EQ(Variable(std::wstring(32, L'a')), 0);
    // Names may have 32 characters. Anything longer gets the same 166 as bad syntax, and so does a
    // size that is zero, negative or too large.
    EXPECT_EQ(Variable(std::wstring(33, L'a')), 166);
    EXPECT_EQ(Variable(std::wstring(40, L'b')), 166);
    EXPECT_EQ(Variable(std::wstring(300, L'c')), 166);
    EXPECT_EQ(Variable(L"two words"), 166);
    EXPECT_EQ(Variable(L"2fast"), 166);
    EXPECT_EQ(Variable(L"na\u00efve"), 166);
    EXPECT_EQ(Variable(L"table[0]"), 166);
    EXPECT_EQ(Variable(L"table[-3]"), 166);
    EXPECT_EQ(Variable(L"table[70000]"), 166);
    for (const wchar_t* reserved : {L"sin", L"SIN", L"Sin", L"and", L"Mod", L"random"}) {
        SCOPED_TRACE(plat::ToUtf8(reserved));
        // Reserved words are matched without regard to case, so sin, SIN and Sin are all refused
        // with 275.
        EXPECT_EQ(Variable(reserved), 275);
    }
    // A global name is refused for a new global only.
    EXPECT_EQ(Variable(L"count"), 167);
    // The clash test ignores both case and size: COUNT[4] meets the global count.
    EXPECT_EQ(Variable(L"COUNT[4]"), 167);
    EXPECT_EQ(Variable(L"count", VAR_BYTE, 1), 0);
    // CheckVariable trims before it checks the syntax; the bare syntax function refuses a name
    // with a leading blank.
    EXPECT_EQ(Variable(L"  trimmed  "), 0);
    EXPECT_EQ(last.name, L"trimmed");
}

TEST_F(VariableChecks, VariableValuesAreChecked) {
    EXPECT_EQ(Variable(L"level", VAR_BYTE, 0, L"12"), 0);
    // The parsed value sits in the field that fits the type: integer for BYTE, real for FLOAT,
    // text for STRING. A string arrives there without its quotes.
    EXPECT_EQ(last.result.integer, 12);
    EXPECT_EQ(Variable(L"ratio", VAR_FLOAT, 0, L"1.5"), 0);
    EXPECT_DOUBLE_EQ(last.result.real, 1.5);
    EXPECT_EQ(Variable(L"msg", VAR_STRING, 0, L"\"hi\""), 0);
    EXPECT_EQ(last.result.text, L"hi");
    EXPECT_EQ(Variable(L"level", VAR_BYTE, 0, L"(1"), 33325);
    EXPECT_EQ(Variable(L"level", VAR_BYTE, 0, L"count"), 33325);  // not a constant
    EXPECT_EQ(Variable(L"level", VAR_BYTE, 0, L""), 0);           // no value: no check
}

// One check object is passed repeatedly with single fields changed, so each step shows the effect
// of that field alone.
TEST_F(VariableChecks, EditingInUseKeepsTheDimensionsAndACaseChangeSkipsTheNameChecks) {
    VariableCheck check;
    check.document = doc.get();
    check.editing = true;
    check.previousName = L"count";
    check.previousType = VAR_BYTE;
    check.type = VAR_BYTE;
    // COUNT would clash with the global count, but it differs from previousName in case alone and
    // is accepted.
    check.name = L"COUNT";
    EXPECT_EQ(TextNumber(CheckVariable(check)), 0);
    // Going from count to count[4] changes the dimensions from 0 to 1, which is refused with 303
    // while something uses the variable.
    check.inUse = true;
    check.name = L"count[4]";
    EXPECT_EQ(TextNumber(CheckVariable(check)), 303);
    check.inUse = false;
    EXPECT_EQ(TextNumber(CheckVariable(check)), 0);  // resizing is no clash with itself
    // Editing does not lift the clash test against other globals: speed still belongs to another
    // variable.
    check.name = L"speed";
    EXPECT_EQ(TextNumber(CheckVariable(check)), 167);
}

// A string without a size gets 20 when the dialog closes. A size that was typed is kept, and other
// types are left alone.
TEST_F(VariableChecks, StringsCloseWithTheDefaultSize) {
    EXPECT_EQ(ClosingVariableName(L"msg", VAR_STRING), L"msg[20]");
    EXPECT_EQ(ClosingVariableName(L"msg[40]", VAR_STRING), L"msg[40]");
    EXPECT_EQ(ClosingVariableName(L"msg", VAR_BYTE), L"msg");
}

TEST_F(VariableChecks, ConstantsInferTheirType) {
    struct Case {
        const wchar_t* value;
        int text;
        int type;
        std::int32_t integer;
    };
    // The integer column holds 32 signed bits. An unsigned value above 2147483647 is stored by its
    // bit pattern, so 3000000000 is compared as -1294967296.
    const Case cases[] = {
        {L"12", 0, VAR_INT, 12},
        // The edges of each range: a 16-bit INT, then a 32-bit LONG, then unsigned.
        {L"-32769", 0, VAR_LONG, -32769},
        {L"-32768", 0, VAR_INT, -32768},
        {L"32767", 0, VAR_INT, 32767},
        {L"32768", 0, VAR_LONG, 32768},
        {L"65535", 0, VAR_LONG, 65535},
        {L"65536", 0, VAR_LONG, 65536},
        {L"2147483648", 0, VAR_UINT32, static_cast<std::int32_t>(2147483648u)},
        {L"40000", 0, VAR_LONG, 40000},
        {L"-40000", 0, VAR_LONG, -40000},
        {L"2147483647", 0, VAR_LONG, 2147483647},
        {L"3000000000", 0, VAR_UINT32, static_cast<std::int32_t>(3000000000u)},
        {L"1.5", 0, VAR_FLOAT, 0},
        {L"\"text\"", 0, VAR_STRING, 0},
        {L"", 33325, -1, 0},
        {L"(1", 33325, -1, 0},
        {L"count", 33325, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.value));
        ConstantCheck check;
        check.document = doc.get();
        // LIMIT is not among the fixture's globals, so the value alone decides the result.
        check.name = L"LIMIT";
        check.value = c.value;
        EXPECT_EQ(TextNumber(CheckConstant(check)), c.text);
        // The check writes the inferred type into the structure; -1 marks a value that has none.
        EXPECT_EQ(check.type, c.type);
        // Each type is read from its own field of the result. The 0 in the integer column of the
        // FLOAT and STRING rows is not compared, and refused rows stop at the number and type.
        if (c.type == VAR_FLOAT) {
            EXPECT_DOUBLE_EQ(check.result.real, 1.5);
        } else if (c.type == VAR_STRING) {
            EXPECT_EQ(check.result.text, L"text");
        } else if (c.type != -1) {
            EXPECT_EQ(check.result.integer, c.integer);
        }
    }
}

TEST_F(VariableChecks, ConstantNamesAreCheckedButNeverArrays) {
    // Without a macro the constant is a global one. openedName is the name the dialog started with
    // and is empty for a new constant.
    auto check = [&](const std::wstring& name, BVFlowline* macro = nullptr, const std::wstring& opened = L"") {
        ConstantCheck c;
        c.document = doc.get();
        c.macro = macro;
        c.openedName = opened;
        c.name = name;
        c.value = L"1";
        return TextNumber(CheckConstant(c));
    };
    // The 32-character limit of variables does not hold for constants: 40 characters pass.
    EXPECT_EQ(check(std::wstring(40, L'K')), 0);
    // A size gets a message of its own, 33456, rather than the general 166.
    EXPECT_EQ(check(L"K[4]"), 33456);
    EXPECT_EQ(check(L"1K"), 166);
    EXPECT_EQ(check(L"two words"), 166);
    EXPECT_EQ(check(L"cos"), 275);
    EXPECT_EQ(check(L"count"), 167);
    EXPECT_EQ(check(L"count", nullptr, L"count"), 0);     // unchanged
    EXPECT_EQ(check(L"count", nullptr, L"Count"), 167);   // the comparison keeps case
    EXPECT_EQ(check(L"count", doc->GetFirstMacro()), 0);  // locals are not checked against globals
}

TEST_F(VariableChecks, ImportClashesProposeAFreeName) {
    // A reference to the live variables, so the names added further down are seen by the later
    // calls.
    const VarManager& vars = doc->GetVarManager();
    EXPECT_EQ(ProposeConflictName(vars, L"speed"), L"speed4");
    EXPECT_EQ(ProposeConflictName(vars, L"speed[8]"), L"speed4[8]");
    // The given name itself is not tested: fresh is free and still comes back with a number.
    EXPECT_EQ(ProposeConflictName(vars, L"fresh"), L"fresh2");
    for (int i = 4; i <= 9; ++i) doc->GetVarManager().AddVariable(L"speed" + std::to_wstring(i), VAR_INT, L"");
    // With speed2 to speed9 taken there is no number left, and the name comes back as it was
    // given.
    EXPECT_EQ(ProposeConflictName(vars, L"speed"), L"speed");
    std::wstring name;
    // Without an imported set the name is checked against the document alone.
    EXPECT_EQ(TextNumber(CheckConflictName(vars, nullptr, L"speed", L"speed", name)), 167);

    VarManager imported;
    imported.AddVariable(L"other", VAR_INT, L"");
    EXPECT_EQ(TextNumber(CheckConflictName(vars, &imported, L"speed", L"other", name)), 167);
    // The typed name is handed back even when it is refused.
    EXPECT_EQ(name, L"other");
    EXPECT_EQ(TextNumber(CheckConflictName(vars, &imported, L"speed", L"fast", name)), 0);
    EXPECT_EQ(name, L"fast");
    // speed has no dimension, so a replacement with one is refused with 301.
    EXPECT_EQ(TextNumber(CheckConflictName(vars, &imported, L"speed", L"fast[4]", name)), 301);
    EXPECT_EQ(TextNumber(CheckConflictName(vars, &imported, L"speed", L"two words", name)), 166);
    EXPECT_EQ(TextNumber(CheckConflictName(vars, &imported, L"speed", L"sqrt", name)), 275);
    // An existing variable can stand in for the imported one if the number of dimensions agrees.
    // buffer[10] against buffer[4] is fine, against plain buffer it is not.
    EXPECT_FALSE(CanKeepExistingVariable(L"buffer[10]", L"buffer"));
    EXPECT_TRUE(CanKeepExistingVariable(L"buffer[10]", L"buffer[4]"));
}

// With 10 elements the last index is 9, so buffer[9] passes and buffer[10] gets 606. An index too
// long for 32 bits gets 606 too and must not wrap round into the range. Another array name, even
// one that differs in case alone, gives 302.
TEST_F(VariableChecks, WatchedElementsStayInsideTheArray) {
    struct Case {
        const wchar_t* text;
        int message;
    };
    const Case cases[] = {{L"buffer[9]", 0},   {L"buffer[0]", 0},
                          {L" buffer[3] ", 0}, {L"buffer[10]", 606},
                          {L"buffer", 0},      {L"buffer[-1]", 0},
                          {L"buffer[x]", 0},   {L"buf[2]", 302},
                          {L"Buffer[2]", 302}, {L"buffer[99999999999]", 606}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.text));
        EXPECT_EQ(TextNumber(CheckWatchElement(c.text, L"buffer", 10)), c.message);
    }
    // The prompt shares text 606 with the refusal and shows the last index, 10 - 1 = 9, not the
    // number of elements.
    EXPECT_EQ(WatchElementPrompt(L"buffer", 10), L"[606] buffer|9");
}

}  // namespace
