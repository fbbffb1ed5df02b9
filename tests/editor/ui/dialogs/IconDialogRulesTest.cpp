// The icon dialogs' rules that need no window, on a real document with real macros and
// variables: line splitting and parsing of calculations, name insertion and dragged C names,
// the code-length notice, the delay, decision and loop checks, connection point texts, and
// the help ids.
#include <gtest/gtest.h>

#include "editor/IconDialogRules.h"
#include "model/BVCalculationCmd.h"
#include "model/BVConPtCmd.h"
#include "model/CNames.h"
#include "model/Calculation.h"
#include "model/IconFixture.h"

using namespace icondlg;

namespace {

// Fixture for the tests that need a document: a project with a byte, an integer, a string and a
// byte array as globals, and one calculation icon in its main macro. The parsers and validators
// under test are given that icon or that project, so the names in their texts belong to real
// variables.
class Rules : public ::testing::Test {
protected:
    Rules() {
        project.Global(L"count", VAR_BYTE);
        project.Global(L"total", VAR_INT);
        project.doc.globals.AddVariable(L"name[12]", VAR_STRING, L"");
        project.doc.globals.AddVariable(L"table[4]", VAR_BYTE, L"");
        calc = new BVCalculationCmd;
        project.main.InsertCommand(calc, project.main.GetFirstCommand());
    }

    // Declared before the project, so it is constructed first and destroyed last.
    icontest::Texts texts;
    icontest::Project project;
    // Set in the constructor body, once the project exists. The icon sits in the main macro, and
    // the fixture never deletes it itself.
    BVCalculationCmd* calc = nullptr;
};

// Copies the texts out so that lists compare by content; comparing the vectors themselves would
// compare pointers.
std::vector<std::wstring> Texts(const std::vector<Calculation*>& list) {
    std::vector<std::wstring> out;
    for (const Calculation* c : list) out.push_back(c->GetText());
    return out;
}

}  // namespace

TEST(IconDialogRules, HelpIdsAreTheBasePlusTheTemplate) {
    // Each help id lies 131072 above its template: 134 + 131072 = 131206.
    const struct {
        int templateId, help;
    } cases[] = {{134, 131206}, {132, 131204}, {187, 131259}, {164, 131236},
                 {133, 131205}, {135, 131207}, {185, 131257}};
    for (const auto& c : cases) EXPECT_EQ(HelpIdOf(c.templateId), c.help) << c.templateId;
}

TEST(IconDialogRules, CalculationLinesSplitAtEachLineBreak) {
    // A line break ends a line rather than opening a new one. A final break therefore adds
    // nothing, a lone break is one empty line, and an empty text has no lines at all. Two breaks
    // after "a = 1" give that line and one empty line.
    const struct {
        std::wstring text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"", {}},
        {L"a = 1", {L"a = 1"}},
        {L"a = 1\r\n", {L"a = 1"}},
        {L"a = 1\r\n\r\nb = 2", {L"a = 1", L"", L"b = 2"}},
        {L"a = 1\r\n\r\n", {L"a = 1", L""}},
        {L"\r\n", {L""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCalculationLines(c.text), c.lines) << plat::ToUtf8(c.text);
}

TEST(IconDialogRules, LineEndsOfAWindowBecomeTheDialogs) {
    // A lone line feed, a lone carriage return and a full pair each become one pair. Existing
    // pairs must pass unchanged, or a text converted twice would gain empty lines.
    EXPECT_EQ(ToDialogLineEnds(L"a\nb\r\nc\rd"), L"a\r\nb\r\nc\r\nd");
    EXPECT_EQ(ToDialogLineEnds(L"\r\n\r\n"), L"\r\n\r\n");
}

TEST(IconDialogRules, WholeLinesAreFoundOnlyBetweenLineBreaks) {
    // "a = 1" also occurs at 1, inside "xa = 1", and at 8, at the start of "a = 1x". Neither fills
    // its line, so the search must go on to 16: two lines of six characters with their
    // two-character breaks. The "b" follows at 16 + 5 + 2 = 23.
    const std::wstring text = L"xa = 1\r\na = 1x\r\na = 1\r\nb";
    EXPECT_EQ(FindWholeLine(text, L"a = 1"), 16);
    EXPECT_EQ(FindWholeLine(text, L"b"), 23);
    EXPECT_EQ(FindWholeLine(L"b = 2", L"b = 2"), 0);
    EXPECT_EQ(FindWholeLine(text, L"c"), -1);
}

TEST_F(Rules, AllLinesParsedReplaceTheIconsList) {
    calc->AddCalculation(L"count = 1");
    // A reference to the icon's own list, so the parse below is seen through it without fetching
    // it again.
    std::vector<Calculation*>& list = calc->GetCalculations();
    // The last line gets its break too, and splitting that text again gives back the same single
    // line.
    EXPECT_EQ(JoinCalculationLines(list), L"count = 1\r\n");
    const ParsedLines parsed =
        ParseCalculationLines(L"count = count + 1\r\n\r\ntotal = count * 2\r\n", &project.doc, *calc, list);
    EXPECT_TRUE(parsed.ok) << plat::ToUtf8(parsed.message);
    // The blank line in the middle stays as a calculation with an empty text, so the user's
    // spacing survives the dialog.
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"count = count + 1", L"", L"total = count * 2"}));
    // An empty text leaves no lines.
    EXPECT_TRUE(ParseCalculationLines(L"", &project.doc, *calc, list).ok);
    EXPECT_TRUE(list.empty());
}

TEST_F(Rules, OfSeveralBadLinesTheLastIsNamedAndTheListKept) {
    calc->AddCalculation(L"count = 1");
    std::vector<Calculation*>& list = calc->GetCalculations();
    // The first and third lines are bad and the second is good. The good one must not reach the
    // list either: the parse stores all lines or none.
    const ParsedLines parsed =
        ParseCalculationLines(L"count = = 2\r\ntotal = 3\r\nnosuch = 4 +\r\n", &project.doc, *calc, list);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.failedLine, L"nosuch = 4 +");
    // rfind with position 0 can match only at the start, so this is a prefix test: the message
    // opens with the language text and a line break.
    EXPECT_EQ(parsed.message.rfind(LanguageText(33326) + L"\r\n", 0), 0u) << plat::ToUtf8(parsed.message);
    // The 2 is the line break after the heading; anything longer means that a reason was added.
    EXPECT_GT(parsed.message.size(), LanguageText(33326).size() + 2) << "the parser's error follows";
    EXPECT_EQ(Texts(list), std::vector<std::wstring>{L"count = 1"});
}

TEST_F(Rules, InsertedNamesAndTheirCaret) {
    VarManager* vars = &project.doc.globals;
    // The caret is an offset into the inserted text, not into the reference. In "table[]" it is 6,
    // just after the bracket, where the subscript is to be typed; in ".count" it is 6 as well, but
    // there that is the end.
    const struct {
        std::wstring reference, text;
        size_t caret;
    } cases[] = {
        {L"Main.count", L".count", 6},                       // a macro's variable: the dot and the name
        {L"table[4]", L"table[]", 6},                        // a numeric array: the caret between the brackets
        {L"name[12]", L"name", 4},                           // a string's size is no subscript
        {L"abs(x)", L"abs(x)", 4},                           // a function: just after its "("
        {L"count", L"count", 5},       {L"[x]", L"[x]", 1},  // a bracket at the start is kept
    };
    for (const auto& c : cases) {
        // "table[4]" and "name[12]" have the same form, so the text alone cannot tell them apart;
        // the variable manager is passed along to supply the type.
        const NameInsertion n = MakeNameInsertion(c.reference, vars);
        EXPECT_EQ(n.text, c.text) << plat::ToUtf8(c.reference);
        EXPECT_EQ(n.caret, c.caret) << plat::ToUtf8(c.reference);
    }
}

TEST_F(Rules, DraggedCNamesNameAnArrayByItsFirstElement) {
    VarManager* vars = &project.doc.globals;
    // The number in the reference is the declared size, not an element, so "table[4]" must become
    // index 0 and not 4. A macro's variable carries the macro's name in its C name.
    const struct {
        std::wstring reference, name;
    } cases[] = {
        {L"table[4]", L"QVV_TABLE[0]"},  // a numeric array by its first element
        {L"name[12]", L"QVV_NAME"},      // a string by its name
        {L"count", L"QVV_COUNT"},
        {L"Main.total", L"QVL_MAIN_TOTAL"},
    };
    for (const auto& c : cases) EXPECT_EQ(CCodeDragName(c.reference, vars), c.name) << plat::ToUtf8(c.reference);
}

TEST(IconDialogRules, TheCodeNoticeComesAfterFourLines) {
    // Four lines pass with or without a final break, because that break opens no fifth line. Blank
    // lines count: the last case has four lines, two of them empty, and so stays just within the
    // limit.
    const struct {
        std::wstring code;
        bool notice;
    } cases[] = {
        {L"", false},
        {L"a;\r\nb;\r\nc;\r\nd;", false},
        {L"a;\r\nb;\r\nc;\r\nd;\r\n", false},
        {L"a;\r\nb;\r\nc;\r\nd;\r\ne;", true},
        {L"a;\r\n\r\n\r\nb;", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeNeedsLineNotice(c.code), c.notice) << plat::ToUtf8(c.code);
}

TEST_F(Rules, TheDelayLiesBetweenZeroAndTwoThousand) {
    // The limits bind plain numbers. An expression such as "total * 2" has no known value yet and
    // is accepted once it parses, while "1000 +" fails as incomplete.
    const struct {
        std::wstring text;
        bool accepted;
    } cases[] = {{L"0", true}, {L"2000", true},  {L"2001", false},   {L"-1", false},      {L"70000", false},
                 {L"", false}, {L"count", true}, {L"1000 +", false}, {L"total * 2", true}};
    for (const auto& c : cases) {
        ValidatorList list;
        ValidatorData record = DelayValidator();
        record.grammar = L"@exp";
        record.text = c.text;
        record.checkRequested = true;
        list.Add(record);
        list.SetOwner(&project.main, calc);
        const int failed = list.FindFirstInvalid();
        // FindFirstInvalid answers the index of the failing record, or a negative number when all
        // pass.
        EXPECT_EQ(failed < 0, c.accepted) << plat::ToUtf8(c.text);
        // A refusal must come with a text to show the user.
        if (failed >= 0) {
            EXPECT_FALSE(list.GetAt(failed).GetResultMessage().empty()) << plat::ToUtf8(c.text);
        }
    }
    // Only 0, 1 and 2 are shown as stored; an out-of-range unit such as 3 or -1 falls back to 1.
    const struct { int stored, shown; } units[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}};
    for (const auto& u : units) EXPECT_EQ(DelayUnitShown(u.stored), u.shown) << u.stored;
}

TEST_F(Rules, AnEmptyConditionIsRefused) {
    // The validator is made from a condition that is itself valid, so a refusal below comes from
    // the text put into the record.
    Calculation condition;
    condition.SetText(L"count > 1", L"@exp");
    for (const std::wstring text : {L"", L"count > 1", L"count >"}) {
        ValidatorList list;
        ValidatorData record = DecisionValidator(condition);
        record.text = text;
        record.checkRequested = true;
        list.Add(record);
        list.SetOwner(&project.main, calc);
        EXPECT_EQ(list.FindFirstInvalid() < 0, text == L"count > 1") << plat::ToUtf8(text);
    }
}

TEST(IconDialogRules, TheLoopCountLiesBetweenOneAnd255) {
    // LoopCountValue reports the number unclipped, so 256 and -3 come back as they are and
    // LoopCountAccepted does the refusing. A text without a number counts as 0, which is below the
    // range; surrounding blanks are ignored.
    const struct {
        std::wstring text;
        int value;
        bool accepted;
    } cases[] = {{L"0", 0, false},   {L"1", 1, true},    {L"255", 255, true}, {L"256", 256, false},
                 {L"-3", -3, false}, {L"abc", 0, false}, {L" 12 ", 12, true}, {L"", 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(LoopCountValue(c.text), c.value) << plat::ToUtf8(c.text);
        EXPECT_EQ(LoopCountAccepted(c.text), c.accepted) << plat::ToUtf8(c.text);
    }
}

TEST_F(Rules, LoopConditionsParseOrNameTheirError) {
    Calculation condition;
    std::wstring message;
    EXPECT_TRUE(ParseLoopCondition(L"  count < 10 ", *calc, condition, message));
    // The condition keeps the text without its outer blanks.
    EXPECT_EQ(condition.GetText(), L"count < 10");
    EXPECT_EQ(condition.GetGrammar(), L"@exp");
    EXPECT_FALSE(ParseLoopCondition(L"count <", *calc, condition, message));
    EXPECT_EQ(message.rfind(LanguageText(158) + L"\r\n", 0), 0u);
    EXPECT_NE(LoopCountMessage().find(L"255"), std::wstring::npos);
}

TEST_F(Rules, ConnectionPointsOfferTheNamedLabelsOfTheIconsMacro) {
    BVFlowline& m = project.main;
    auto* labelA = new BVConPtCmd(true, 0, &m);
    labelA->SetLabelText(L"top");
    auto* labelB = new BVConPtCmd(true, 1, &m);
    labelB->SetLabelText(L"");
    auto* labelC = new BVConPtCmd(true, 2, &m);
    labelC->SetLabelText(L"again");
    m.InsertCommand(labelA, m.GetFirstCommand());
    m.InsertCommand(labelB, labelA);
    m.InsertCommand(labelC, labelB);
    auto* go = new BVConPtCmd(false, 2, &m);
    m.InsertCommand(go, labelC);
    // The label with the empty text is left out, so a choice's place in the list is not its
    // number: "C: again" is at index 1 but has number 2.
    const std::vector<GotoChoice> choices = GotoChoices(go);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].text, L"A: top");
    EXPECT_EQ(choices[1].text, L"C: again");
    // The number is read back from the letter in the text, A being 0; an empty text gives -1.
    EXPECT_EQ(GotoChoiceNumber(choices[1].text), 2);
    EXPECT_EQ(GotoChoiceNumber(L""), -1);
    EXPECT_EQ(LabelNameCaption(3), LanguageText(443) + L"[D]:");
}
