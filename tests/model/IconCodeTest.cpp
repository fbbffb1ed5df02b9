// The C text of the simple icons, their spans in the code buffer, their texts and flags.
#include <gtest/gtest.h>

#include "engine/CompileFixture.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCalculationCmd.h"
#include "model/BVConPtCmd.h"
#include "model/BVExecContext.h"
#include "model/BVPanelCmd.h"
#include "model/BVStartStopCmd.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/IconFixture.h"
#include "model/ModelHooks.h"
#include "support/ApplicationOptions.h"
#include "support/TextUtilities.h"

using namespace icontest;

namespace {

// Options/ShowIconComments for the test's duration.
class IconComments {
public:
    // The initializer list reads the old setting before the body overwrites it. Two such objects
    // in one scope nest: the later one saves what the earlier one set, and since destructors run
    // in reverse order the original value comes back last.
    explicit IconComments(bool on) : m_saved(GetModelOptions().GetShowIconComments()) {
        GetModelOptions().SetShowIconComments(on ? 1 : 0);
    }
    ~IconComments() { GetModelOptions().SetShowIconComments(m_saved); }

private:
    LONG m_saved;
};

}  // namespace

TEST(IconCode, IndentAndTabs) {
    struct Case {
        const wchar_t* in;
        int n;
        const wchar_t* out;
    } cases[] = {
        {L"a\n\nb\n", 2, L"\t\ta\n\n\t\tb\n"}, {L"", 3, L""},         {L"last", 1, L"\tlast"},
        {L"x\n\n\n", 1, L"\tx\n\n\n"},         {L"a\nb", 0, L"a\nb"},
    };
    for (const Case& c : cases) EXPECT_EQ(IndentedCode(c.in, c.n), c.out) << plat::ToUtf8(c.in);
    EXPECT_EQ(MakeTabs(-1), L"");
    EXPECT_EQ(MakeAnsiSafe(L"a\u00e9\u20acb"), L"a\u00e9?b");
    // A comment text cannot splice the next line of C.
    EXPECT_EQ(CommentLineText(L"ends in \\"), L"ends in ");
    // A backslash with nothing but blanks behind it counts as trailing too, and the cut repeats:
    // the text shrinks past the second backslash, then past the first. The inner line break
    // becomes a blank, so one comment stays on one line.
    EXPECT_EQ(CommentLineText(L"two\nlines\\ \\  "), L"two lines");
    // Nor end early: a lone carriage return is a line end to C compilers, "*/" ends a block.
    EXPECT_EQ(CommentLineText(L"a\r#error x\r"), L"a #error x ");
    EXPECT_EQ(CommentLineText(L"x */ y /* z **/"), L"x * / y / * z ** /");
}

TEST(IconCode, CCodeAndCommentIcons) {
    Texts texts;
    IconComments on(true);
    BVCCodeCmd code;
    // An icon without code writes a placeholder inside a block comment, which keeps the generated
    // C valid. The lines above it are the description and the title with its colon.
    EXPECT_EQ(code.GetCode(1, L""), L"\t//C Code\n\t//C Code:\n\t/*\n\t  Enter C code here\n\t*/\n\n");
    code.SetCustomCodeText(L"a = 1;\n\nb = 2;");
    code.SetDescription(L"two \\");
    // The description loses its backslash, which would otherwise pull the next line into the
    // comment. The code's empty line gets no tab, and a line break is added after the last
    // statement.
    EXPECT_EQ(code.GetCode(1, L""), L"\t//two \n\t//C Code:\n\ta = 1;\n\n\tb = 2;\n");

    BVCommentCmd comment;
    comment.SetComment(L"first\n\nsecond");
    EXPECT_EQ(comment.GetCode(0, L""), L"//Comment:\n//first\n//second\n");
    comment.SetComment(L"");
    EXPECT_EQ(comment.GetCode(2, L""), L"\t\t//Comment:\n");
    EXPECT_EQ(comment.CountIcons(), 0);
    EXPECT_TRUE(comment.IsAnnotationShown());
    EXPECT_EQ(comment.GetAnnotationPos(), (BVPoint{12, 0}));

    IconComments off(false);
    EXPECT_EQ(code.GetCode(0, L""), L"//two \na = 1;\n\nb = 2;\n");
    // Custom code replaces everything, without indentation.
    code.SetFlag(kFlagCustomCode, true, 0);
    EXPECT_EQ(code.GetCode(3, L""), L"a = 1;\n\nb = 2;");
}

// Point numbers count from 0 and show as letters, so number 2 appears as C in the texts and in the
// C label. One class serves both ends: true in the constructor makes a label, false a goto.
TEST(IconCode, ConnectionPointLabelsAndGotos) {
    Texts texts;
    IconComments off(false);
    Project project;
    BVFlowline& m = project.main;
    auto* labelA = new BVConPtCmd(true, 0, &m);
    auto* labelC = new BVConPtCmd(true, 2, &m);
    labelC->SetLabelText(L"again");
    // The second argument is the icon to insert behind, so the order becomes hidden start, labelA,
    // labelC, go. The icons are left to the macro once inserted.
    m.InsertCommand(labelA, m.GetFirstCommand());
    m.InsertCommand(labelC, labelA);
    // The goto is tied to its label by number and macro. labelC therefore has to be in the macro,
    // with its text set, before the goto's text is asked for.
    auto* go = new BVConPtCmd(false, 2, &m);
    EXPECT_EQ(go->GetLabelText(), L"again");  // copied from the label
    m.InsertCommand(go, labelC);
    go->SetDescription(L"D");
    EXPECT_EQ(go->GetIconText(), L" again ");
    EXPECT_EQ(labelC->GetIconText(), L" [C]: again ");
    EXPECT_EQ(go->GetDetailsText(true, nullptr), L"DGoto Connection Point: [C]: again");
    // The label starts in column 0 whatever the depth, and its name joins the macro name and the
    // letter. The lone semicolon gives the label a statement to stand before, so it may also come
    // last in a block.
    EXPECT_EQ(labelC->GetCode(2, L"Main"), L"\t\t//Connection Point\nQVC_Main_C:\n;\n");
    EXPECT_EQ(go->GetCode(2, L"Main"), L"\t\t//D\n\t\tgoto QVC_Main_C;\n");
    EXPECT_EQ(go->GetTypeName(), L"BVGotoCmd");
    EXPECT_EQ(labelA->GetTypeName(), L"BVLabelCmd");

    CodeBuffer out;
    go->WriteCode(nullptr, out, &m, 1);
    EXPECT_EQ(out.GetErrorCount(), 0);
    EXPECT_EQ(out.GetSpans()[0].kind, kKindGoto);
    EXPECT_EQ(out.GetText(), L"\t//D\n\tgoto QVC_Main_C;\n\n");

    // A goto to a missing label, and one whose label is disabled, are errors but still written.
    labelC->SetFlag(kFlagDisabled, true, 0);
    std::wstring error;
    BVExecContext run(&project.doc, true);
    EXPECT_FALSE(go->Compile(run, nullptr, nullptr, error));
    EXPECT_EQ(error, L"The connection point of this jump does not exist.");
    CodeBuffer bad;
    go->WriteCode(nullptr, bad, &m, 0);
    ASSERT_EQ(bad.GetErrorCount(), 1);
    EXPECT_EQ(bad.GetError(0).message, L"The connection point of this jump does not exist.");
    EXPECT_NE(bad.GetText().find(L"goto QVC_Main_C;"), std::wstring::npos);
    // A disabled goto is not looked at.
    go->SetFlag(kFlagDisabled, true, 0);
    EXPECT_TRUE(go->Compile(run, nullptr, nullptr, error));
}

// A command text is object, command and parameters separated by colons; blanks around the parts
// are ignored. The parameter count has to fit the command: SetPos takes two, so "Lamp:SetPos:x" is
// refused. Case does not matter in the command name.
TEST(IconCode, PanelCommandParsingAndText) {
    IconComments on(true);
    struct Case {
        const wchar_t* text;
        bool valid;
        int command;
        int count;
    } cases[] = {
        {L"Lamp : SetPos : x : y", true, 6, 2},
        {L"Lamp:SetPos:x", false, 0, 0},
        {L"lamp:show", true, 2, 0},
        {L"::Lamp::Hide", true, 3, 0},
        {L":GetText:a", false, 0, 0},
        {L"L:Nope", false, 0, 0},
        {L"L:SetColor:1:2:3:4:5:6:7:8:9", false, 0, 0},
        {L"L:GetColor:1:2:3:4", true, 11, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.text));
        BVPanelCmd icon;
        EXPECT_EQ(icon.ParseCommandText(c.text), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(icon.GetCommandNumber(), c.command);
        EXPECT_EQ(icon.GetParameterCount(), c.count);
    }
    BVPanelCmd icon;
    ASSERT_TRUE(icon.ParseCommandText(L"Lamp:SetPos:x:y"));
    EXPECT_EQ(icon.GetIconText(), L"Panel Command:\nObject  = Lamp\nCommand = SetPos\nParams  = x;y");
    EXPECT_EQ(
        icon.GetCode(1, L""),
        L"\t//Panel Command\n\t//Panel Command:\n\t//Object  = Lamp\n\t//Command = SetPos\n\t//Params  = x;y\n\n\n");
    // One parameter short again, now on an icon that already holds a command. A refused text must
    // not replace any part of what is stored.
    EXPECT_FALSE(icon.ParseCommandText(L"Lamp:SetPos:z"));
    EXPECT_EQ(icon.FormatCommandText(), L"Lamp:SetPos:x:y");  // unchanged
    EXPECT_EQ(GetPanelCommandName(99), L"");
}

TEST(IconCode, StatementLinesPlaceTheSemicolonBeforeAComment) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"a = 1", L"a = 1;\n"},         {L"a = 1  // one", L"a = 1;  // one\n"},
        {L"// note", L"// note\n"},      {L"", L""},
        {L"a=1\t// t", L"a=1;\t// t\n"}, {L" //x", L" ;//x\n"},
    };
    // The semicolon goes behind the last non-blank before the comment. A text that starts with the
    // comment marker gets none, and an empty text gives no line at all. In " //x" the search stops
    // at the first character, so the semicolon lands behind that blank.
    for (const Case& c : cases) EXPECT_EQ(CalculationStatementLine(c.in), c.out) << plat::ToUtf8(c.in);
}

TEST(IconCode, CalculationStatementsAndComments) {
    Texts texts;
    compiletest::BuiltinRules rules;
    compiletest::CompileEnv env;
    IconComments on(true);
    BVCalculationCmd icon;
    icon.AddCalculation(L"a = b + 1");
    icon.AddCalculation(L"");
    icon.AddCalculation(L"c = 2  // two");
    icon.AddCalculation(L"// only a note");
    icon.SetDescription(L"D");
    const std::wstring text = icon.GetIconText();
    // "a = b + 1" has 9 characters, so the 11 compared take in two line breaks: the empty
    // calculation keeps its line in the icon text.
    EXPECT_EQ(text.substr(0, 11), L"a = b + 1\n\n");
    const std::wstring code = icon.GetCode(1, L"Main");
    // Each statement: the translation with ";" after its code, before a trailing comment.
    std::wstring statements;
    // The expected statements are rebuilt from each calculation's own translation, so the test
    // checks line layout and semicolons without fixing how the translator spells names.
    for (Calculation* calc : icon.GetCalculations()) {
        const std::wstring s = calc->GetCCode(static_cast<BVFlowline*>(nullptr));
        if (s.empty()) continue;
        if (s.compare(0, 2, L"//") == 0) {
            statements += L"\t" + s + L"\n";
            continue;
        }
        const size_t p = s.find(L"//");
        if (p == std::wstring::npos) {
            statements += L"\t" + s + L";\n";
            continue;
        }
        // p is at least 1, as a text starting with the marker was handled above, so the
        // subtraction cannot wrap. In "c = 2  // two" p is 7 and q steps back from 6 to 4, which
        // puts the semicolon right behind the 2.
        size_t q = p - 1;
        while (q > 0 && (s[q] == L' ' || s[q] == L'\t')) --q;
        statements += L"\t" + s.substr(0, q + 1) + L";" + s.substr(q + 1) + L"\n";
    }
    std::vector<std::wstring> lines;
    SplitString(text, L"\n", lines);
    std::wstring comments = L"\t//D\n\t//Calculation:\n";
    for (const std::wstring& l : lines) comments += L"\t//  " + l + L"\n";
    EXPECT_EQ(code, comments + statements);
    // A comment-only expression gives its comment line and no statement.
    EXPECT_EQ(statements.find(L"note"), std::wstring::npos);

    CodeBuffer out;
    icon.WriteCode(nullptr, out, nullptr, 1);
    ASSERT_EQ(out.GetSpanCount(), 1);
    EXPECT_EQ(out.GetSpans()[0].kind, kKindCalculation);
    EXPECT_EQ(out.GetSpans()[0].depth, 1);
    EXPECT_EQ(out.GetText(), code + L"\n");

    IconComments off(false);
    BVCalculationCmd empty;
    EXPECT_EQ(empty.GetIconText(), L"");
    EXPECT_EQ(empty.GetCode(0, L""), L"//Calculation\n");
}

TEST(IconCode, BaseFlagsAndAnnotation) {
    Texts texts;
    BVCommand icon;
    EXPECT_EQ(icon.GetDescription(), L"Icon");
    EXPECT_FALSE(icon.GetFlag(kFlagModified, 0));
    icon.SetAnnotationSize({0, 10});
    // 32 is a lower limit and not a grid: 500 is no multiple of it and stays. A width of 0 is left
    // at 0. Passing true returns the size as it was set.
    EXPECT_EQ(icon.GetAnnotationSize(false), (BVPoint{0, 32}));
    icon.SetAnnotationSize({31, 500});
    EXPECT_EQ(icon.GetAnnotationSize(false), (BVPoint{32, 500}));
    EXPECT_EQ(icon.GetAnnotationSize(true), (BVPoint{31, 500}));

    icon.SetFlag(kFlagAnnotationShown, false, 0);
    icon.SetAnnotationSize({1, 1});
    icon.SetFlag(kFlagAnnotationShown, true, 0);
    // A size of 1 by 1 gives way to the default when the annotation is switched on; the 2 by 1
    // further down is kept.
    EXPECT_EQ(icon.GetAnnotationSize(true), (BVPoint{475, 300}));
    icon.SetFlag(kFlagAnnotationShown, false, 0);
    icon.SetAnnotationSize({2, 1});
    icon.SetFlag(kFlagAnnotationShown, true, 0);
    EXPECT_EQ(icon.GetAnnotationSize(true), (BVPoint{2, 1}));

    for (int flag : {kFlagBreakpoint, kFlagHighlighted, kFlagBookmark}) {
        icon.SetFlag(flag, true, 0);
        EXPECT_TRUE(icon.GetFlag(flag, 0));
        EXPECT_FALSE(icon.GetFlag(flag, 1));
    }
    icon.SetFocused(true);
    EXPECT_TRUE(icon.GetFlag(kFlagFocused, 0));
    EXPECT_FALSE(icon.IsActive(1));
    icon.SetFlag(kFlagDisabled, true, 0);
    EXPECT_FALSE(icon.IsActive(0));
    EXPECT_FALSE(icon.GetFlag(42, 0));

    // Switching custom code on seeds it from the generated code, once.
    BVCCodeCmd code;
    code.SetCustomCodeText(L"x;");
    code.SetCustomCode(true);
    const std::wstring seeded = code.GetCustomCode();
    EXPECT_NE(seeded.find(L"x;"), std::wstring::npos);
    code.SetCustomCodeText(L"mine;");
    // Custom code is already on, so this call must leave the text alone; seeding again would
    // overwrite what the user wrote.
    code.SetCustomCode(true);
    EXPECT_EQ(code.GetCustomCode(), L"mine;");

    EXPECT_EQ(icon.GetAnnotationText(2), L"(No comment)");
    // Counting on from the largest 32-bit value wraps to 0, which is no valid icon id, so the next
    // one handed out is 1. The counter is global and stays there for later tests.
    SetIconIdCounter(0xFFFFFFFFu);
    EXPECT_EQ(NextIconId(), 1u);
}

// The editor's dialogs, answering as scripted.
class ScriptedDialogs : public BVIconDialogs {
public:
    // The incoming fields are recorded before the answers overwrite them. The answers are filled
    // in even when ok is false, so a cancelled dialog still returns changed fields.
    bool EditCCode(BVProject*, BVCommand&, CCodeFields& fields) override {
        seenCode = fields.code;
        seenCustomisation = fields.customisation;
        fields.description = L"new description";
        fields.code = code;
        fields.removedCustomisation = remove;
        return ok;
    }
    bool EditComment(BVProject*, BVCommand&, std::wstring& comment) override {
        seenCode = comment;
        comment = code;
        return ok;
    }
    bool EditConPt(BVProject*, BVCommand&, ConPtFields& fields) override {
        fields.number = 3;
        fields.labelText = L"renamed";
        return ok;
    }
    bool EditCalculation(BVProject*, BVCommand&, std::vector<Calculation*>& list, std::wstring& description,
                         std::wstring&) override {
        list.push_back(new Calculation());
        list.back()->SetText(L"a = 2", L"@set");
        description = L"edited";
        return ok;
    }
    bool EditCurrentMacro(BVProject*) override {
        ++macroEdits;
        return ok;
    }
    bool ok = true;
    bool remove = false;
    bool seenCustomisation = false;
    std::wstring code, seenCode;
    int macroEdits = 0;
};

TEST(IconCode, EditingGoesThroughTheRegisteredDialogs) {
    BVCCodeCmd code;
    EXPECT_FALSE(code.Edit(nullptr, {}));  // no dialogs registered: nothing opens
    ScriptedDialogs dialogs;
    // The registration holds the address of a local object, so it is cleared in the last line. The
    // checks in between are EXPECT and not ASSERT, as a failed ASSERT would return before that
    // line.
    SetIconDialogs(&dialogs);

    code.SetCustomCodeText(L"a;\nb;");
    dialogs.code = L"x;\r\ny;";
    EXPECT_TRUE(code.Edit(nullptr, {}));
    // The dialog gets carriage return plus line feed, the icon stores a line feed alone; the edit
    // converts on the way in and on the way back.
    EXPECT_EQ(dialogs.seenCode, L"a;\r\nb;");
    EXPECT_EQ(code.GetCustomCode(), L"x;\ny;");
    EXPECT_EQ(code.GetDescription(), L"new description");
    dialogs.ok = false;
    EXPECT_FALSE(code.Edit(nullptr, {}));

    // Customised code opens the C code dialog in customisation mode; its remove button
    // switches the customisation off.
    BVCommentCmd comment;
    comment.SetCustomCode(true);
    dialogs.ok = true;
    dialogs.remove = true;
    EXPECT_TRUE(comment.Edit(nullptr, {}));
    EXPECT_TRUE(dialogs.seenCustomisation);
    EXPECT_FALSE(comment.IsCustomCodeOn());
    dialogs.remove = false;
    dialogs.code = L"one\r\ntwo";
    // Customisation is off now, so the same call reaches the comment dialog instead of the C code
    // dialog.
    EXPECT_TRUE(comment.Edit(nullptr, {}));
    EXPECT_EQ(comment.GetComment(), L"one\ntwo");

    // A panel command edit is valid only when its text parses; the description stays taken.
    BVPanelCmd panel;
    // The panel icon is edited through the C code dialog, with the command as its text. Move takes
    // two parameters, so this one is refused.
    dialogs.code = L"Lamp:Move:1";
    EXPECT_FALSE(panel.Edit(nullptr, {}));
    EXPECT_EQ(panel.GetDescription(), L"new description");
    dialogs.code = L"Lamp:Move:1:2";
    EXPECT_TRUE(panel.Edit(nullptr, {}));
    EXPECT_EQ(panel.GetCommandNumber(), 4);

    BVConPtCmd go(false, 0, nullptr);
    EXPECT_TRUE(go.Edit(nullptr, {}));
    EXPECT_EQ(go.GetNumber(), 3);
    EXPECT_EQ(go.GetLabelText(), L"");  // a goto keeps its stored text (none outside a macro)
    BVConPtCmd label(true, 0, nullptr);
    EXPECT_TRUE(label.Edit(nullptr, {}));
    EXPECT_EQ(label.GetLabelText(), L"renamed");

    BVCalculationCmd calc;
    EXPECT_TRUE(calc.Edit(nullptr, {}));
    EXPECT_EQ(calc.GetIconText(), L"a = 2");
    EXPECT_EQ(calc.GetDescription(), L"edited");

    BVStartStopCmd start, hidden;
    hidden.SetHidden(true);
    EXPECT_TRUE(start.Edit(nullptr, {}));
    EXPECT_FALSE(hidden.Edit(nullptr, {}));
    EXPECT_EQ(dialogs.macroEdits, 1);
    SetIconDialogs(nullptr);
}

TEST(IconCode, BodyBracketsDisabledIconsAndPlacesHiddenOnes) {
    Texts texts;
    IconComments off(false);
    Project project;
    BVFlowline& m = project.main;
    auto* on = new BVCCodeCmd();
    on->SetCustomCodeText(L"a();");
    auto* disabled = new BVCCodeCmd();
    disabled->SetCustomCodeText(L"b();");
    disabled->SetFlag(kFlagDisabled, true, 0);
    m.InsertCommand(on, m.GetFirstCommand());
    m.InsertCommand(disabled, on);
    auto* branch = new BVFlowline();
    branch->link.InsertAfter(&disabled->link, nullptr);
    // InitBranch gives the branch its hidden start and end icons, which is why two spans are added
    // below though no icon was inserted.
    branch->InitBranch(L"Main");

    CodeBuffer out;
    m.WriteBody(nullptr, out, 1, -1);
    EXPECT_EQ(out.GetText(),
              L"\t//C Code\n\ta();\n\n\t#if 0 // Disabled code\n\t//C Code\n\tb();\n\n"
              L"\t#endif // #if 0: Disabled code\n");
    // The start and end icons write nothing; a branch's hidden icons add empty spans.
    CodeBuffer inner;
    // The three characters written first make the empty spans lie at 3, so a position taken from
    // the text can be told from a plain 0.
    inner.BeginSpan(on, 0, 13, 1, 0);
    inner.Append(L"x;\n");
    inner.EndSpan();
    branch->WriteBody(nullptr, inner, 2, -1);
    ASSERT_EQ(inner.GetSpanCount(), 3);
    const CodeSpan hidden = inner.GetSpans()[1];
    EXPECT_EQ(hidden.start, hidden.end);
    EXPECT_EQ(hidden.end, 3);
    EXPECT_EQ(hidden.flags, 3);
    EXPECT_EQ(hidden.kind, 13);
    BVCommandRef ref;
    ref.Set(branch->GetFirstCommand());
    EXPECT_EQ(hidden.command, ref);
    EXPECT_EQ(inner.GetText(), L"x;\n");
}
