// The decision, loop, switch, delay, input, output, interrupt and macro-call icons: their
// archive records by version, texts, C text forms and simulated runs.
#include <gtest/gtest.h>

#include "engine/CompileFixture.h"
#include "model/BVExecContext.h"
#include "model/FlowchartBuilder.h"
#include "support/MessageBox.h"
#include "targets/PortState.h"

using namespace icontest;
using namespace flowtest;

namespace {

// The kind's own bytes: the record without the base record in front.
template <class T>
std::string OwnFields(T& icon) {
    // The base record comes first in the full one, so storing the base part alone tells how many
    // bytes to drop from the front; what is left belongs to the derived class.
    const std::vector<std::uint8_t> all = Record(icon);
    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        // The qualified name calls the base version directly; a plain call would be virtual and
        // write the whole record again.
        icon.BVCommand::Serialize(ar);
        ar.Close();
    }
    return Hex(std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(file.Data().size()), all.end()));
}

// A base record (description "D", everything else at its default) at a version.
std::string BaseAt(int v) {
    // Later versions append fields, so the conditions have to stay in rising order for the bytes
    // to line up. At version 22 the record is the description alone; at 25 it is the description
    // and one integer.
    std::string t = Str("D");
    if (v >= 25) t += " " + I32(-1);
    if (v >= 32) t += " 00 00 00 " + Str("") + " " + I32(0);
    if (v >= 35) t += " " + Str("");
    if (v >= 36) t += " 01 " + I32(0) + " " + I32(36) + " " + I32(0) + " " + I32(0) + " " + I32(0);
    if (v >= 41) t += " 00";
    return t;
}

// Round trip through a written class record; the copy is owned by the caller.
template <class T>
std::unique_ptr<T> Copy(const T& icon, int version = 42) {
    // Written before the version scope below opens, so the bytes have the current layout; the
    // version parameter affects the reading alone.
    const std::vector<std::uint8_t> bytes = WriteObjects({&icon});
    plat::DocumentVersionScope v(version);
    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    return std::unique_ptr<T>(ar.ReadObject<T>());
}

// Members are built in the order texts, rules, project and destroyed the other way round, so the
// project is gone before the rules and the language library are taken away.
class IconKinds : public ::testing::Test {
protected:
    std::string C(BVCommand* icon, int depth = 1) {
        CodeBuffer out;
        // The scope ties the document and the buffer together for expressions translated while the
        // icon writes, so it has to be open before WriteCode and closed again after it.
        BeginCodeScope(&project.doc, &out);
        icon->WriteCode(project.doc.chip, out, &project.main, depth);
        EndParseScope();
        return plat::ToUtf8(out.GetText());
    }

    Texts texts;
    compiletest::BuiltinRules rules;
    Project project;
};

}  // namespace

TEST_F(IconKinds, DecisionRecordTextsAndBranches) {
    BVDecisionCmd d(L"Main");
    d.GetCondition().SetText(L"a > 1", L"@exp");
    d.SetSwapped(true);
    // Compares just the start of the record, the condition text and the swapped flag; the two
    // branches stored behind them are left out of the check.
    EXPECT_EQ(OwnFields(d).substr(0, (Str("a > 1") + " " + I32(1)).size()), Str("a > 1") + " " + I32(1));
    EXPECT_EQ(d.GetBranchCount(), 2);
    EXPECT_EQ(d.GetBranch(0), d.GetElseBranch());
    EXPECT_EQ(d.GetBranch(1), d.GetIfBranch());
    EXPECT_EQ(d.GetBranch(2), nullptr);
    // Swapping exchanges the meaning of the sides, not the branches themselves: the branch numbers
    // stay, but a true condition now leads to the else branch. The skin texts below follow, with
    // "No" at the if side.
    EXPECT_EQ(d.GetTrueBranch(), d.GetElseBranch());
    EXPECT_EQ(d.GetIfBranch()->GetCommands().size(), 2u);  // the hidden start and end

    auto copy = Copy(d);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetCondition().GetText(), L"a > 1");
    EXPECT_TRUE(copy->IsSwapped());
    EXPECT_EQ(copy->GetElseBranch()->GetOwnerCommand(), copy.get());
    EXPECT_EQ(copy->GetIfBranch()->GetCommands().size(), 2u);

    struct Skin : BVSkinTexts {
        std::map<std::wstring, std::wstring> items;
        void SetString(const std::wstring& name, const std::wstring& text, int) override { items[name] = text; }
    } skin;
    d.SetSkinTexts(skin, 0);
    EXPECT_EQ(skin.items[L"if"], L"No");
    EXPECT_EQ(skin.items[L"else"], L"Yes");
    EXPECT_EQ(d.GetIconText(), L"Is a > 1 ?");
    std::wstring listing;
    d.ListBranches(nullptr, &listing, 0, 0);
    EXPECT_EQ(listing, L"<FALSE BRANCH>\n\n</FALSE BRANCH>\n");
}

TEST_F(IconKinds, DecisionCTextForms) {
    project.Global(L"a", VAR_BYTE);
    auto* d = Add(&project.main, Decision(&project.main, L"a"));
    // Plain form; an empty else side is commented out.
    const std::string plain = C(d);
    EXPECT_EQ(plain.substr(0, 12), "\t//Decision\n") << plain;
    // The braces must balance without the else side, so its line is turned into a comment and the
    // last brace closes the if. Adding an icon to that side below makes the line live C again.
    EXPECT_NE(plain.find("\tif (QVV_A)\n\t{\n\n\t// } else {\n\n\t}\n\n"), std::string::npos) << plain;
    Add(d->GetElseBranch(), Calc({L"a = 1"}));
    EXPECT_NE(C(d).find("\t} else {\n"), std::string::npos);
    EXPECT_EQ(C(d).find("#if"), std::string::npos);

    // Conditional compilation: a computed constant gives its value, a failing one "if".
    struct Doc : qvfix::TestDoc {
        bool UsesConditionalCompilation() const override { return true; }
    } doc;
    qvfix::TestMacro m{L"Main"};
    doc.Add(&m);
    auto* computed = Add(&m, Decision(&m, L"2 + 3"));
    auto* variable = Add(&m, Decision(&m, L"x"));
    doc.globals.AddVariable(L"x", VAR_BYTE, L"");
    std::uint32_t value = 0;
    // 2 marks an expression computed from constants, and value then holds its result, 2 + 3 = 5; 0
    // marks one that depends on a variable.
    EXPECT_EQ(computed->GetConstancy(value), 2);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(variable->GetConstancy(value), 0);
    CodeBuffer out;
    // The C helper does not serve here because it opens its scope on the fixture's document, while
    // this test needs the local one with conditional compilation and the variable x.
    BeginCodeScope(&doc, &out);
    computed->WriteCode(nullptr, out, &m, 0);
    variable->WriteCode(nullptr, out, &m, 0);
    EndParseScope();
    const std::string text = plat::ToUtf8(out.GetText());
    EXPECT_NE(text.find("#if (5) // "), std::string::npos) << text;
    EXPECT_NE(text.find("// #else\n"), std::string::npos);
    EXPECT_NE(text.find("#endif\n"), std::string::npos);
    EXPECT_NE(text.find("if ("), std::string::npos);

    // Custom code replaces only the head.
    d->SetCustomCodeText(L"if (1) {\n");
    d->SetFlag(kFlagCustomCode, true, 0);
    // The custom text has to open the brace itself: the else line is still generated behind it.
    EXPECT_EQ(C(d, 0).substr(0, 9), "if (1) {\n");
    EXPECT_NE(C(d, 0).find("} else {"), std::string::npos);
}

TEST_F(IconKinds, LoopRecordsByVersion) {
    BVLoopCmd loop(L"Main");
    loop.GetCondition().SetText(L"x", L"@exp");
    loop.SetLoopKind(BVLoopCmd::kCount);
    loop.SetCount(5);
    loop.SetTestAtStart(false);
    // The 77 characters are the text x in 17 and five integers of 11, each with a blank in front:
    // 17 + 5 * 12. They are the condition, the test-at-start flag, the kind, the count and two
    // markers of -1.
    EXPECT_EQ(OwnFields(loop).substr(0, 77),
              Str("x") + " " + I32(0) + " " + I32(2) + " " + I32(5) + " " + I32(-1) + " " + I32(-1));
    const std::string head = Str("x") + " " + I32(0);
    // The stored kind changes its meaning between versions 20 and 23: a 1 reads as a count loop in
    // the first and as an until loop in the second. Version 11 stores neither kind nor count and
    // gets a while loop with count 1. The version 25 row brings its own markers; the others give
    // -1.
    struct Case {
        int version;
        std::string fields;
        int kind, count, startMarker;
    } cases[] = {
        {11, head, BVLoopCmd::kWhile, 1, -1},
        {20, head + " " + I32(1) + " " + I32(5), BVLoopCmd::kCount, 5, -1},
        {20, head + " " + I32(0) + " " + I32(5), BVLoopCmd::kWhile, 5, -1},
        {23, head + " " + I32(1) + " " + I32(5), BVLoopCmd::kUntil, 5, -1},
        {25, head + " " + I32(2) + " " + I32(5) + " " + I32(3) + " " + I32(4), BVLoopCmd::kCount, 5, 3},
    };
    // The body's own record at a version (no slots in use, no icons).
    auto body = [](int v) {
        // The body follows the loop's fields, and ReadRecord fails when bytes are left over, so
        // this has to match each version. One block exists from 18 to 38 and is gone again after
        // that; the other conditions just add fields.
        std::string t = Str("M") + " " + I32(600) + " " + I32(600) + " " + Str("");
        if (v >= 17) t += " " + I32(-2) + " " + I32(0) + " " + I32(0);
        if (v >= 18 && v <= 38)
            t += " " + I32(0) + " " + I32(0) + std::string(" 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00") + " " +
                 I32(0) + " 00 00 00 00 00 00 00 00";
        if (v >= 19) t += " " + I32(0) + " " + I32(0);
        if (v >= 25) t += " " + I32(-1);
        if (v >= 30) t += " 00";
        return t + " 00 00";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        BVLoopCmd read;
        EXPECT_NO_THROW(ReadRecord(read, BaseAt(c.version) + " " + c.fields + " " + body(c.version), c.version));
        EXPECT_EQ(read.GetLoopKind(), c.kind);
        EXPECT_EQ(read.GetCount(), c.count);
        EXPECT_EQ(read.GetMarker(1), c.startMarker);
        EXPECT_FALSE(read.IsTestAtStart());
        EXPECT_EQ(read.GetBody()->GetOwnerCommand(), &read);
    }
}

TEST_F(IconKinds, LoopPartsCTextAndCounters) {
    project.Global(L"x", VAR_BYTE);
    BVFlowline* m = &project.main;
    auto* outer = Add(m, CountLoop(m, 3));
    auto* inner = Add(outer->GetBody(), CountLoop(m, 1000));
    auto* atEnd = Add(m, CondLoop(m, BVLoopCmd::kUntil, false, L"x"));
    int next = 0;
    // Numbers have to be given before counters are declared or code is written, since the number
    // is part of the name: QVLV_LOOP0 for outer, QVLV_LOOP1 for inner. Nested loops get different
    // numbers and so do not share a counter.
    m->NumberLoopCounters(next);
    EXPECT_EQ(outer->GetCounterNumber(), 0);
    EXPECT_EQ(inner->GetCounterNumber(), 1);
    std::wstring counters;
    m->DeclareLoopCounters(counters);
    // The counter holds the count: 1000 passes need 16 bits.
    EXPECT_EQ(counters, L"KT_UINT8 QVLV_LOOP0;\nKT_UINT16 QVLV_LOOP1;\n");
    const std::string text = C(outer, 0);
    EXPECT_NE(text.find("for (QVLV_LOOP0=0; QVLV_LOOP0<3; QVLV_LOOP0++)\n{\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tfor (QVLV_LOOP1=0; QVLV_LOOP1<1000; QVLV_LOOP1++)"), std::string::npos);
    // The test at the end becomes an endless loop whose last statement leaves it. For the until
    // kind the break is taken when the condition is not 0.
    const std::string until = C(atEnd, 0);
    EXPECT_NE(until.find("while (1)\n{\n"), std::string::npos) << until;
    EXPECT_NE(until.find(") != 0) break;\n}\n"), std::string::npos);
    EXPECT_EQ(atEnd->GetIconText(), L"Until \nx");

    // Breakpoints and bookmarks by part; markers number the body between the parts.
    atEnd->SetFlag(kFlagBreakpoint, true, 1);
    EXPECT_FALSE(atEnd->GetFlag(kFlagBreakpoint, 0));
    EXPECT_TRUE(atEnd->GetFlag(kFlagBreakpoint, 1));
    atEnd->SetFlag(kFlagBookmark, true, 1);
    EXPECT_FALSE(atEnd->GetFlag(kFlagBookmark, 0));
    EXPECT_TRUE(atEnd->GetFlag(10, 0));
    MarkerCounter() = 0;
    Add(atEnd->GetBody(), Calc({L"x = 1"}));
    // The argument is 0 and the counter already stands at 1 when SetMarker runs. Part 1 takes the
    // passed 0, and part 0, the test behind the body, draws the 1.
    atEnd->SetMarker(MarkerCounter()++);
    EXPECT_EQ(atEnd->GetMarker(1), 0);
    EXPECT_EQ(atEnd->GetMarker(0), 1);  // no document in-circuit debugging: the body has none
}

TEST_F(IconKinds, SwitchRecordKeepsUnusedCasesAndEditsMoveBranches) {
    BVFlowline* m = &project.main;
    auto* s = Add(m, Switch(m, L"x", {L"1", L"2", L"3"}));
    Add(s->GetBranch(3), Calc({L"x = 3"}));
    Add(s->GetBranch(2), Calc({L"x = 2"}));
    // The default branch is number 0 and counts too, so three cases make four branches.
    EXPECT_EQ(s->GetBranchCount(), 4);
    auto copy = Copy(*s);
    EXPECT_EQ(copy->GetCaseCount(), 3);
    EXPECT_EQ(copy->GetCaseValue(4).GetText(), L"4");
    EXPECT_EQ(copy->GetBranch(4), nullptr);
    EXPECT_TRUE(copy->GetBranch(3)->HasInnerIcons());

    // Dropping case 2 of 3: case 3's icons and value become case 2.
    const int before = m->GetIdMapCount();
    // These arrays count from 0 while cases count from 1: entry 1 is case 2. Entries not listed
    // are false or empty.
    std::array<bool, 10> used{true, false, true};
    std::array<std::wstring, 10> values{L"1", L"2", L"3"};
    s->SetCases(used, values);
    EXPECT_EQ(s->GetCaseCount(), 2);
    EXPECT_EQ(s->GetCaseValue(2).GetText(), L"3");
    EXPECT_TRUE(s->GetBranch(2)->HasInnerIcons());
    EXPECT_EQ(m->GetIdMapCount(), before - 3);  // the dropped branch's icon and hidden pair

    // A hostile case count is refused.
    const std::vector<std::uint8_t> bytes = WriteObjects({s});
    std::vector<std::uint8_t> bad = bytes;
    const std::string count = I32(2);
    const std::string hex = Hex(bad);
    // The count is found by its surroundings, the text x and an integer 1 in front. The ASSERT
    // below stops the test if the layout has changed, before the replace uses the position.
    const size_t at = hex.find(Str("x") + " 01 00 00 00 " + count);
    ASSERT_NE(at, std::string::npos);
    std::string changed = hex;
    // 13 skips a blank, the 11 characters of the integer and the next blank. The new count of 11
    // is one more than the ten entries SetCases takes.
    changed.replace(at + Str("x").size() + 13, count.size(), I32(11));
    plat::MemFile file(FromHex(changed));
    plat::Archive ar(file, plat::Archive::load);
    EXPECT_THROW(delete ar.ReadObject<BVSwitchCmd>(), plat::ArchiveException);
}

TEST_F(IconKinds, SwitchWithoutCasesWritesHeadDefaultAndBrace) {
    project.Global(L"x", VAR_BYTE);
    auto* s = Add(&project.main, Switch(&project.main, L"x", {}));
    const std::string text = C(s, 1);
    EXPECT_NE(text.find("\tswitch ("), std::string::npos) << text;
    EXPECT_NE(text.find("\t{\n\t\t// default:\n\n\t}\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("case"), std::string::npos);
}

TEST_F(IconKinds, DelayAndPortRecords) {
    BVDelayCmd delay;
    delay.GetLength().SetText(L"250", L"@exp");
    delay.SetUnit(BVDelayCmd::kSeconds);
    EXPECT_EQ(OwnFields(delay), I32(2) + " " + Str("250") + " " + I32(1));
    // Version 22 stored a flag: 0 reads as unit 2, the number written for seconds above, and the
    // nonzero 5 as unit 1. At version 23 the number is the unit itself.
    for (auto [stored, version, unit] : {std::tuple{0, 22, 2}, {5, 22, 1}, {0, 23, 0}, {2, 23, 2}}) {
        BVDelayCmd read;
        ReadRecord(read, Str("D") + " " + I32(stored) + " " + Str("9") + " " + I32(1), version);
        EXPECT_EQ(read.GetUnit(), unit) << version << " " << stored;
        EXPECT_EQ(read.GetLength().GetText(), L"9");
    }
    EXPECT_EQ(delay.GetIconText(), L"  250 s  ");

    BVOutputCmd out;
    out.GetSelection().port = PortRef(PortRef::MakeRaw(1, 8, 0));  // explicit form
    out.GetSelection().singleBit = true;
    // Mask 8 is bit 3 and port 1 is B, hence B3 in the summary below. In the input icon mask 0x10
    // is bit 4 of the port left at its default, A.
    out.GetSelection().mask = 8;
    out.GetValue().SetText(L"v", L"@exp");
    // Written back in the bare form.
    EXPECT_EQ(OwnFields(out), I32(1) + " " + I32(1) + " " + I32(0) + " " + I32(8) + " " + Str("v") + " " + I32(1));
    EXPECT_EQ(out.GetSummaryText(false), L"v -> B3");
    BVInputCmd in;
    in.GetSelection().singleBit = true;
    in.GetSelection().mask = 0x10;
    in.GetVariable().SetText(L"x", L"@lval");
    EXPECT_EQ(in.GetIconText(), L"A4 ->\nx");
}

TEST_F(IconKinds, PortStatementsSimulateAgainstTheChip) {
    auto chip = LoadAtmega328();
    ASSERT_TRUE(chip);
    project.doc.chip = chip.get();
    project.doc.globals.AddChipVariables(&project.doc);
    project.Global(L"v", VAR_BYTE, 0);
    // The start value of 7 is none of the results expected below, so a variable left untouched
    // shows up.
    for (const wchar_t* name : {L"set", L"clear", L"high", L"word"}) project.Global(name, VAR_INT, 7);
    BVFlowline* m = &project.main;
    auto* single = Add(m, Output(1, L"1", true, false, 0x08));
    // The mask lets through the high half of 0x5A, so port 3 ends at 0x50 and the low bits keep
    // their old value.
    auto* masked = Add(m, Output(3, L"0x5A", false, true, 0xF0));
    auto* in = Add(m, Input(1, L"v", false, true, 0xF0));
    // A single-bit input stores 0 or 1 whatever the bit's weight.
    Add(m, Input(1, L"set", true, false, 0x08));
    Add(m, Input(1, L"clear", true, false, 0x04));
    Add(m, Input(3, L"high", true, false, 0x40));
    // Same port, two forms: bit 0x40 of 0x50 is stored as 1 by the icon above, while this masked
    // read keeps the bits in place and stores 0x50.
    Add(m, Input(3, L"word", false, true, 0x50));
    auto* bad = Input(5, L"v");  // PORTF: not on this chip
    BVCommand* failed = nullptr;
    EXPECT_FALSE(bad->CheckTarget(chip.get(), failed));
    EXPECT_EQ(failed, bad);
    delete bad;
    auto* wrongPin = Output(2, L"1", false, true, 0x80);  // PC7 is not a pin of PORTC
    EXPECT_FALSE(wrongPin->CheckTarget(chip.get(), failed));
    delete wrongPin;

    // Building the run compiles the macro's icons; the first that fails can be asked for, and its
    // message is in list 0. The assignment texts are read after this step.
    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr) << plat::ToUtf8(project.doc.lists[0].GetText(0));
    // The complement is the full 32-bit value; the statements are stored as printed.
    EXPECT_NE(single->GetAssignment().GetText().find(L"($PORTB) & 0xfffffff7) | ("), std::wstring::npos);
    EXPECT_NE(single->GetAssignment().GetText().find(L"(1) * 0x8)"), std::wstring::npos);
    EXPECT_NE(masked->GetAssignment().GetText().find(L"& 0xffffff0f) | ((0x5A) & 0xf0)"), std::wstring::npos);
    EXPECT_NE(in->GetAssignment().GetText().find(L"($PORTB) & 0xf0"), std::wstring::npos);
    project.doc.execContext = &run;
    while (run.Step()) {
    }
    EXPECT_EQ(run.GetPortState()->GetPortValue(1), 0x08u);
    EXPECT_EQ(run.GetPortState()->GetPortValue(3), 0x50u);
    auto value = [&](const wchar_t* name) { return run.GetCore().GetGlobals().Find(name)->GetInt64(0); };
    EXPECT_EQ(value(L"v"), 0);
    EXPECT_EQ(value(L"set"), 1);
    EXPECT_EQ(value(L"clear"), 0);
    EXPECT_EQ(value(L"high"), 1);
    EXPECT_EQ(value(L"word"), 0x50);
}

TEST_F(IconKinds, PortIconsOnAPortTheChipLacksFailWithAReasonAndNewOnesTakeItsFirstPort) {
    auto chip = LoadAtmega328();  // ports B, C and D
    ASSERT_TRUE(chip);
    project.doc.chip = chip.get();
    project.doc.globals.AddChipVariables(&project.doc);
    project.Global(L"v", VAR_BYTE, 0);
    for (const bool output : {true, false}) {
        SCOPED_TRACE(output ? "output" : "input");
        BVCommand* icon = output ? static_cast<BVCommand*>(Add(&project.main, Output(0, L"1")))
                                 : static_cast<BVCommand*>(Add(&project.main, Input(0, L"v")));
        project.doc.lists[0].Clear();
        BVExecContext run(&project.doc, false);
        EXPECT_EQ(run.GetFirstFailed(), icon);
        ASSERT_GT(project.doc.lists[0].GetCount(), 0);
        EXPECT_NE(project.doc.lists[0].GetText(0).find(L"no such port"), std::wstring::npos)
            << plat::ToUtf8(project.doc.lists[0].GetText(0));
        // The failing icon has to go, or it would again be the first failure in the next pass.
        project.main.DeleteCommand(icon);
    }
    // The first port the chip has, whole; a selection the chip has stays as it is.
    BVPortSelection missing;
    // The port is left at its default, number 0, which the chip lacks. The bit choice and mask are
    // dropped along with it, so the new port is used whole.
    missing.singleBit = true;
    missing.mask = 1;
    missing.TakeFirstPortOf(chip.get());
    EXPECT_EQ(missing.port.GetIndex(), 1);
    EXPECT_FALSE(missing.singleBit);
    EXPECT_EQ(missing.mask, 0u);
    BVPortSelection fitting;
    fitting.port = PortRef(3);
    fitting.masked = true;
    fitting.mask = 0xF0;
    fitting.TakeFirstPortOf(chip.get());
    EXPECT_EQ(fitting.port.GetIndex(), 3);
    EXPECT_TRUE(fitting.masked);
    EXPECT_EQ(fitting.mask, 0xF0u);
}

TEST_F(IconKinds, InterruptRecordsByVersion) {
    // Version 12: legacy timer kind 1 with value 3.
    BVInterruptCmd old;
    // The old record carries numbers and no names, so reading supplies the names of the source and
    // the handler macro; the value 3 becomes a prescale of 16.
    EXPECT_NO_THROW(ReadRecord(old, Str("D") + " " + I32(1) + " " + I32(1) + " " + I32(3), 12));
    EXPECT_TRUE(old.GetSettings().isTimer);
    EXPECT_EQ(old.GetSettings().sourceName, L"TMR0");
    EXPECT_EQ(old.GetSettings().handlerMacro, L"INTERRUPT_TMR0");
    EXPECT_EQ(old.GetSettings().prescale, 16);
    EXPECT_EQ(old.GetSettings().optionValues, (std::array<std::int32_t, 4>{1, 0, 4, 0}));

    BVInterruptCmd icon;
    icon.GetSettings().sourceName = L"INT0";
    icon.GetSettings().handlerMacro = L"Isr";
    icon.GetSettings().edgeMode = 2;
    icon.GetSettings().risingPins[1] = 0x0F;
    std::unique_ptr<BVInterruptCmd> copy;
    EXPECT_NO_THROW(copy = Copy(icon));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetSettings().sourceName, L"INT0");
    EXPECT_EQ(copy->GetSettings().edgeMode, 2);
    EXPECT_EQ(copy->GetSettings().risingPins[1], 0x0F);
    EXPECT_EQ(copy->GetSettings().fallingPins[31], 0xFF);

    // Version 40 with two pin pairs: the other bytes become 0; a custom interrupt without
    // handler code gets one built from its flag register and bit.
    const std::string v40 = BaseAt(40) + " " + I32(1) + " " + I32(0) + " " + I32(0) + " 00 " + I32(4) + " " + I32(0) +
                            " " + I32(0) + " " + I32(0) + " " + I32(0) + " " + I32(-1) + " " + Str("H") + " " +
                            Str("X") + " " + I32(-1) + " " + I32(-1) + " " + I32(0) + " " + I32(3) + " 01 " + Str("C") +
                            " " + Str("") + " " + Str("") + " " + Str("3") + " " + Str("TIFR") + " " + Str("") +
                            " 01 " + Str("") + " 01 " + Str("") + " " + Str("") + " " + I32(2) + " " + I32(1) + " " +
                            I32(2) + " " + I32(3) + " " + I32(4);
    BVInterruptCmd custom;
    EXPECT_NO_THROW(ReadRecord(custom, v40, 40));
    EXPECT_EQ(custom.GetSettings().fallingPins[0], 1);
    EXPECT_EQ(custom.GetSettings().risingPins[1], 4);
    // The record held two pairs; a byte it lacks is set to 0 and does not keep the 0xFF of a new
    // icon.
    EXPECT_EQ(custom.GetSettings().risingPins[2], 0);
    // The register TIFR and the bit text 3 from the record are put in, while %n stays in the
    // stored text as a placeholder inside the macro call.
    EXPECT_EQ(custom.GetSettings().customHandlerCode,
              L"if (TIFR & (1 << 3))\n{\n\tQVM_%n();\n\tclear_bit(TIFR, 3);\n}\n");

    // A hostile option count is refused rather than read into four values.
    BVInterruptCmd hostile;
    EXPECT_THROW(
        ReadRecord(hostile, BaseAt(40) + " " + I32(1) + " " + I32(0) + " " + I32(0) + " 00 " + I32(0x7FFFFFFF), 40),
        plat::ArchiveException);

    // Found though written ISR here and Isr in the icon: the names are compared without regard to
    // case.
    icon.RenameReference(L"ISR", L"Handler", 8);
    EXPECT_EQ(icon.GetSettings().handlerMacro, L"Handler");
}

TEST_F(IconKinds, InterruptCodeAndSimulation) {
    auto chip = LoadAtmega328();
    ASSERT_TRUE(chip);
    project.doc.chip = chip.get();
    project.doc.globals.AddChipVariables(&project.doc);
    qvfix::TestMacro isr{L"Isr"};
    project.Add(isr);
    auto* timer = Add(&project.main, new BVInterruptCmd());
    InterruptSettings& s = timer->GetSettings();
    s.sourceName = L"TMR0";
    s.handlerMacro = L"Isr";
    s.isTimer = true;
    s.prescale = 8;
    s.optionValues = {64, 0, 0, 0};  // out of range: the first value text
    const std::string code = plat::ToUtf8(timer->GetCode(1, {}));
    EXPECT_NE(code.find("\tTCCR0B = (TCCR0B & 0xF8) | 0x01;\n"), std::string::npos) << code;
    EXPECT_NE(code.find("\tsei();\n"), std::string::npos);
    std::wstring handler;
    timer->WriteInterruptHandler(handler);
    EXPECT_NE(handler.find(L"//Handler code for [TMR0]\n"), std::string::npos);
    EXPECT_NE(handler.find(L"\tQVM_Isr();\n"), std::string::npos);

    // A custom interrupt's own C keeps its escapes; an unknown source writes a comment.
    BVInterruptCmd custom;
    custom.GetSettings().isCustom = 1;
    custom.GetSettings().customDisableCode = L"puts(\"a\\n\");";
    custom.SetEnabling(false);
    // custom is a local object that the macro now points to, so it has to be taken out again
    // before it goes out of scope; the macro must not free it.
    Add(&project.main, &custom);
    EXPECT_NE(custom.GetCode(0, {}).find(L"puts(\"a\\n\");\n"), std::wstring::npos);
    // Its name is comment text: a line break or an escape in it never starts a line of C.
    custom.GetSettings().customName = L"T\r#error a\\n#error b";
    // In the handler code a backslash and an n turn into a real line break, while in the name they
    // stay as two characters and the carriage return becomes a blank.
    custom.GetSettings().customHandlerCode = L"x = 1;\\n";
    std::wstring customHandler;
    custom.SetEnabling(true);
    custom.WriteInterruptHandler(customHandler);
    custom.SetEnabling(false);
    EXPECT_NE(customHandler.find(L"//Handler code for [T #error a\\n#error b]\nx = 1;\n"), std::wstring::npos)
        << plat::ToUtf8(customHandler);
    project.main.RemoveCommand(&custom);
    auto* unknown = Add(&project.main, new BVInterruptCmd());
    unknown->GetSettings().sourceName = L"NOPE";
    EXPECT_NE(unknown->GetCode(0, {}).find(L"//failed to generate code for interrupt\n"), std::wstring::npos);
    // RemoveCommand takes the icon out without freeing it, so the delete follows. With both extra
    // icons gone, the timer is the one interrupt of the run.
    project.main.RemoveCommand(unknown);
    delete unknown;

    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr);
    project.doc.execContext = &run;
    const std::uint32_t before = run.GetCore().GetStepCount();
    run.Step();  // the start icon
    run.Step();  // the interrupt icon
    ASSERT_EQ(run.GetActiveInterrupts().size(), 1u);
    // The period is the prescale times the 256 counts of the 8-bit timer: 8 * 256 = 2048.
    EXPECT_EQ(run.GetActiveInterrupts().front()->period, 8u * 256u);
    EXPECT_GE(run.GetCore().GetStepCount() - before, 10u);
}

TEST_F(IconKinds, MacroCallTextsAndRenaming) {
    BVMacroCallCmd call(false);
    call.SetCall(L"Sum", {L"a", L"b"}, L"total");
    EXPECT_EQ(call.BuildCallText(true, false), L"total=Sum(a, b)");
    // A return variable of "0" stands for none: no assignment is written, and the record stores an
    // empty text.
    call.SetCall(L"Sum", {}, L"0");
    EXPECT_EQ(call.BuildCallText(true, false), L"Sum()");
    EXPECT_EQ(OwnFields(call),
              Str("Sum") + " " + I32(0) + " " + Str("") + " 00 00 " + Str("") + " " + I32(1) + " 00 00");
    call.SetCall(L"", {}, L"");
    EXPECT_EQ(call.BuildCallText(true, false), L"");
    EXPECT_NE(call.GetCode(0, {}).find(L"//Call Macro icon without a macro\n"), std::wstring::npos);

    BVMacroCallCmd component(true);
    component.SetCall(L"PrintASCII", {L"x"}, L"");
    EXPECT_EQ(component.BuildCallText(true, false), L"PrintASCII(x)");
    // The brackets around the number are dropped for the prefix: LCD(0) becomes LCD0. Until a
    // component name is set the call has no prefix.
    component.SetComponentName(L"LCD(0)");
    EXPECT_EQ(component.BuildCallText(true, false), L"LCD0::PrintASCII(x)");
    component.RenameReference(L"PrintASCII", L"Other", 8);
    EXPECT_EQ(component.GetMacroName(), L"PrintASCII");  // component calls keep theirs
    call.SetCall(L"Sum", {L"a"}, L"");
    call.RenameReference(L"SUM", L"Total", 8);
    EXPECT_EQ(call.BuildCallText(true, false), L"Total(a)");
    EXPECT_TRUE(call.GetFlag(kFlagModified, 0));
}

TEST_F(IconKinds, CountLoopRestartsWhenEnteredAfresh) {
    // Leaving the body by a jump and entering again counts from the start, as the
    // generated "for" does.
    project.Global(L"x", VAR_BYTE, 0);
    project.Global(L"y", VAR_BYTE, 0);
    BVFlowline* m = &project.main;
    auto* again = Add(m, CountLoop(m, 2));
    auto* loop = Add(again->GetBody(), CountLoop(m, 3));
    Add(loop->GetBody(), Calc({L"x = x + 1"}));
    auto* leave = Add(loop->GetBody(), Decision(m, L"x == 2"));
    // Both points have number 0, and the label sits behind the inner loop in the outer body, so
    // the jump leaves the inner loop in the middle of its count.
    Add(leave->GetIfBranch(), new BVConPtCmd(false, 0, nullptr));
    Add(again->GetBody(), new BVConPtCmd(true, 0, nullptr));
    Add(again->GetBody(), Calc({L"y = y + 1"}));
    BVExecContext run(&project.doc, false);
    ASSERT_EQ(run.GetFirstFailed(), nullptr);
    // The limit of 500 steps ends the test even if a count went wrong and the loops kept running.
    for (int i = 0; i < 500 && run.Step(); ++i) {
    }
    // First pass: x 1, 2 then the jump; second pass: x 3, 4, 5 (the count starts over).
    EXPECT_EQ(run.GetCore().GetGlobals().Find(L"x")->GetInt64(0), 5);
    // Each outer pass reaches the label once, first by the jump and then by the inner loop's
    // normal end, so y is 2. In the second pass x is past 2 already and the jump is not taken.
    EXPECT_EQ(run.GetCore().GetGlobals().Find(L"y")->GetInt64(0), 2);
}

TEST_F(IconKinds, InterruptAdaptsItsEdgeModeOnlyWhenTheNewChipLacksIt) {
    auto chip = LoadAtmega328();
    ASSERT_TRUE(chip);
    // INT0 allows rising, falling and both (bits 0 to 2): a falling-edge icon keeps its mode.
    BVInterruptCmd pin;
    pin.GetSettings().sourceName = L"INT0";
    pin.GetSettings().edgeMode = 2;
    // Cleared first, so that a flag set further down would have to come from AdaptToTarget. The
    // timer below is prepared the same way, with a narrow pin mask that makes the change to 0xFF
    // visible.
    pin.SetFlag(kFlagModified, false, 0);
    pin.AdaptToTarget(chip.get());
    EXPECT_EQ(pin.GetSettings().edgeMode, 2);
    EXPECT_FALSE(pin.GetFlag(kFlagModified, 0));
    // The timer allows no edge mode: "both" is chosen again, and without pin masks every
    // pin byte is selected.
    BVInterruptCmd timer;
    timer.GetSettings().sourceName = L"TMR0";
    timer.GetSettings().risingPins[0] = 0x01;
    timer.SetFlag(kFlagModified, false, 0);
    timer.AdaptToTarget(chip.get());
    EXPECT_EQ(timer.GetSettings().edgeMode, 0);
    EXPECT_EQ(timer.GetSettings().risingPins[0], 0xFF);
    EXPECT_TRUE(timer.GetFlag(kFlagModified, 0));
}
