// Flowlines: building, copying, renaming, the id map, the macro record per version and
// through a real compound file, labels, the icon factory and hostile records.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/TestSupport.h"
#include "model/BVCCodeCmd.h"
#include "model/BVCalculationCmd.h"
#include "model/BVConPtCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVDelayCmd.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVPanelCmd.h"
#include "model/BVPortCmds.h"
#include "model/BVStartStopCmd.h"
#include "model/BVSwitchCmd.h"
#include "model/BVTreeWalk.h"
#include "model/Calculation.h"
#include "model/IconFixture.h"
#include "platform/storage/OleStreamFile.h"
#include "platform/storage/Storage.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

using namespace icontest;

namespace {

// Every icon of the macro at any depth.
std::vector<BVCommand*> TreeIcons(BVFlowline& macro) {
    std::vector<BVCommand*> all;
    // kWalkAll makes the walk go down into branches and take in their hidden start and end icons,
    // so counts taken from this list include them.
    for (BVCommand* c = macro.GetFirstCommand(); c; c = GetNextCommand(c, nullptr, kWalkAll)) all.push_back(c);
    return all;
}

// The id-map invariant: exactly the macro's icons, each under its own id, and no entries
// in the branches (as a file read leaves them too).
void ExpectIdMapHolds(BVFlowline& macro) {
    const std::vector<BVCommand*> all = TreeIcons(macro);
    // The equal count rules out leftover entries, and the lookups below rule out missing ones;
    // together they pin the map to exactly these icons.
    EXPECT_EQ(macro.GetIdMapCount(), static_cast<int>(all.size()));
    for (BVCommand* c : all) {
        EXPECT_EQ(macro.LookupCommand(c->GetId()), c);
        for (int i = 0; i < c->GetBranchCount(); ++i) EXPECT_EQ(c->GetBranch(i)->GetIdMapCount(), 0);
    }
}

// Makes a label; Goto makes the jump to it, with false as the first argument. Numbers count from 0
// and are reported as letters, so 1 shows up as B and 4 as E.
BVConPtCmd* Label(int n, const std::wstring& text = L"") {
    auto* icon = new BVConPtCmd(true, n, nullptr);
    if (!text.empty()) icon->SetLabelText(text);
    return icon;
}

BVConPtCmd* Goto(int n) {
    return new BVConPtCmd(false, n, nullptr);
}

// A branch flowline under an icon (the decision and loop of later kinds own theirs so).
BVFlowline* AttachBranch(BVCommand& owner, const std::wstring& name) {
    auto* branch = new BVFlowline();
    branch->link.InsertAfter(&owner.link, nullptr);
    branch->InitBranch(name);
    return branch;
}

}  // namespace

TEST(Flowline, InitEmptyGivesStartAndEndInTheIdMap) {
    Texts texts;
    BVFlowline m;
    m.InitEmpty(L"Main");
    const auto icons = m.GetCommands();
    ASSERT_EQ(icons.size(), 2u);
    auto* start = dynamic_cast<BVStartStopCmd*>(icons[0]);
    auto* end = dynamic_cast<BVStartStopCmd*>(icons[1]);
    ASSERT_TRUE(start && end);
    EXPECT_TRUE(start->IsStart());
    EXPECT_FALSE(end->IsStart());
    EXPECT_EQ(start->GetDescription(), L"Main");
    EXPECT_EQ(end->GetDescription(), L"Main");
    EXPECT_EQ(start->GetTypeName(), L"BVStartCmd");
    EXPECT_EQ(end->GetTypeName(), L"BVStopCmd");
    EXPECT_TRUE(start->IsFocusable());
    EXPECT_FALSE(end->IsFocusable());
    EXPECT_FALSE(start->IsSelectable());
    // The start and end icons do not count, so a new macro has 0 icons although its list holds
    // two.
    EXPECT_EQ(m.CountIcons(), 0);
    ExpectIdMapHolds(m);
    EXPECT_NE(m.GetId(), start->GetId());

    // A branch: hidden start and end, entered in the macro's map.
    auto* calc = new BVCalculationCmd();
    m.InsertCommand(calc, start);
    BVFlowline* branch = AttachBranch(*calc, L"Main");
    // Taking the icon out and putting it back enters the branch that was attached in between,
    // because inserting registers an icon together with everything under it.
    m.RemoveCommand(calc);
    m.InsertCommand(calc, start);
    const auto hidden = branch->GetCommands();
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(hidden[0]->GetTypeName(), L"BVHiddenCmd");
    EXPECT_EQ(hidden[1]->GetTypeName(), L"");
    EXPECT_FALSE(hidden[0]->IsActive(0));
    EXPECT_TRUE(hidden[0]->IsFocusable());
    // The hidden pair does not make a branch count as filled.
    EXPECT_FALSE(branch->HasInnerIcons());
    EXPECT_EQ(branch->GetTopFlowline(), &m);
    ExpectIdMapHolds(m);

    // A branch answers its macro's document.
    qvfix::TestDoc doc;
    // A branch keeps no document of its own: it gets the answer through the macro above it, so
    // null turns into &doc as soon as the macro has one.
    EXPECT_EQ(branch->GetDocument(), nullptr);
    m.SetDocument(&doc);
    EXPECT_EQ(branch->GetDocument(), &doc);
    // The painter's layout stamp goes into all four view records.
    SetLayoutStamp(calc, 77);
    for (int view = 0; view < 4; ++view) EXPECT_EQ(calc->GetViewRecord(view).layoutStamp, 77u);
}

TEST(Flowline, IdMapHoldsAfterCopyPasteAndDelete) {
    BVFlowline source;
    source.InitEmpty(L"Src");
    BVCommand* start = source.GetFirstCommand();
    auto* a = new BVCalculationCmd();
    a->AddCalculation(L"x = 1");
    source.InsertCommand(a, start);
    auto* b = new BVCCodeCmd();
    source.InsertCommand(b, a);
    BVFlowline* branch = AttachBranch(*a, L"Src");
    auto* inner = new BVCommentCmd();
    // The comment icon goes in behind the branch's hidden start.
    branch->InsertCommand(inner, branch->GetFirstCommand());
    // The branch was attached after a entered the map: enter its icons too.
    source.RemoveCommand(a);
    source.InsertCommand(a, start);
    ExpectIdMapHolds(source);

    BVFlowline target;
    // The target never had InitEmpty called. Its start and end are copies as well, which makes
    // four icons: start, a, b and end.
    target.CopyCommands(source);
    const auto copies = target.GetCommands();
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_NE(copies[1]->GetId(), a->GetId());
    EXPECT_NE(dynamic_cast<BVCalculationCmd*>(copies[1]), nullptr);
    EXPECT_EQ(dynamic_cast<BVCalculationCmd*>(copies[1])->GetCalculations()[0]->GetText(), L"x = 1");
    // The base icon writes no branches (the kinds with branches write their own).
    EXPECT_EQ(copies[1]->GetBranchCount(), 0);
    ExpectIdMapHolds(target);
    ExpectIdMapHolds(source);
    // Copies get ids of their own, so none of them can be found in the source's map.
    for (BVCommand* c : TreeIcons(target)) EXPECT_EQ(source.LookupCommand(c->GetId()), nullptr);

    // Paste: the copies move into the source macro after its start icon.
    for (BVCommand* c : target.GetCommands()) {
        // Each copy leaves its old macro before it enters the new one. That moves its map entry
        // along, and the target's map ends up empty.
        target.RemoveCommand(c);
        source.InsertCommand(c, source.GetLastCommand());
    }
    EXPECT_EQ(target.GetIdMapCount(), 0);
    ExpectIdMapHolds(source);

    // Delete: an icon with a branch leaves the map with everything inside it.
    const std::uint32_t innerId = inner->GetId();
    delete a;
    EXPECT_EQ(source.LookupCommand(innerId), nullptr);
    ExpectIdMapHolds(source);
    // The search through the tree finds nothing either, so map and tree agree after the delete.
    EXPECT_EQ(FindCommandById(&source, innerId), nullptr);
}

TEST(Flowline, RenameRequalifiesSlotsAndPassesTheNameDown) {
    qvfix::TestMacro m(L"Old");
    m.AddParam(L"p", VAR_BYTE);
    m.AddLocal(L"buf", VAR_STRING, 8);
    auto* icon = new BVCalculationCmd();
    m.InsertCommand(icon, m.GetFirstCommand());
    BVFlowline* branch = AttachBranch(*icon, L"Old");
    // The new name comes first and the old one second. Each slot's qualified name changes its
    // prefix, from Old.p to New.p, and the branch takes over the new name.
    m.Rename(L"New", L"Old");
    EXPECT_EQ(m.GetName(), L"New");
    EXPECT_EQ(m.GetParam(0)->GetQualifiedName(), L"New.p");
    // With true the length of a string variable is part of the name, here [8].
    EXPECT_EQ(m.GetLocal(0)->GetQualifiedName(true), L"New.buf[8]");
    EXPECT_EQ(branch->GetName(), L"New");

    BVFlowline copy;
    // The copied header brings parameters and their qualified names over to a flowline that was
    // never initialised.
    copy.CopyHeader(m);
    EXPECT_EQ(copy.GetParamCount(), 1);
    EXPECT_EQ(copy.GetParam(0)->GetQualifiedName(), L"New.p");
    EXPECT_EQ(copy.GetReturnValue()->GetName(), L"Return");
    // A return value goes with the header, and a header without one takes it away.
    m.GetReturnValue()->SetType(VAR_BYTE);
    copy.CopyHeader(m);
    EXPECT_EQ(copy.GetReturnType(), VAR_BYTE);
    EXPECT_EQ(copy.GetReturnValue()->GetName(), L"Return");
    BVFlowline plain;
    copy.CopyHeader(plain);
    // Copying from a plain flowline resets the type to none, but the return value itself stays and
    // keeps its name.
    EXPECT_EQ(copy.GetReturnType(), VAR_NONE);
    EXPECT_EQ(copy.GetReturnValue()->GetName(), L"Return");
}

// A goto deep in branches is found; labels alone, or a goto with its label, leave nothing
// missing.
TEST(Flowline, GotosInsideBranchesAreChecked) {
    BVFlowline m;
    m.InitEmpty(L"M");
    m.InsertCommand(Label(0), m.GetFirstCommand());
    auto* loop = new BVLoopCmd(L"M");
    m.InsertCommand(loop, m.GetFirstCommand());
    auto* decision = new BVDecisionCmd(L"M");
    // The decision sits inside the loop body, so a goto in its branch is two levels below the
    // macro's own icons.
    loop->GetBody()->InsertCommand(decision, loop->GetBody()->GetFirstCommand());
    std::wstring doubled, missing;
    // True means that no label is doubled and none is missing; a label that no goto uses is fine.
    EXPECT_TRUE(m.CheckConnectionPoints(doubled, missing));
    EXPECT_EQ(missing, L"");

    BVFlowline* branch = decision->GetBranch(0);
    branch->InsertCommand(Goto(0), branch->GetFirstCommand());
    // The goto in the branch is satisfied by label 0 at the top level, so labels are matched
    // across the whole macro and not branch by branch.
    EXPECT_TRUE(m.CheckConnectionPoints(doubled, missing));
    branch->InsertCommand(Goto(4), branch->GetFirstCommand());
    EXPECT_FALSE(m.CheckConnectionPoints(doubled, missing));
    EXPECT_EQ(doubled, L"");
    // Number 4 has no label, and it is reported by its letter: A is 0, so 4 is E.
    EXPECT_EQ(missing, L"E");
}

TEST(Flowline, LabelsAndConnectionPointChecks) {
    BVFlowline m;
    m.InitEmpty(L"M");
    // Without labels the first free number is 0, and the last used is -1 for none.
    EXPECT_EQ(m.FirstFreeLabel(), 0);
    EXPECT_EQ(m.LastUsedLabel(), -1);
    BVCommand* after = m.GetFirstCommand();
    // Label 1 is there twice, and the goto asks for 2, which has no label. One list thus yields
    // both kinds of trouble.
    for (BVCommand* icon : std::vector<BVCommand*>{Label(0), Label(1), Label(1), Goto(2)}) {
        m.InsertCommand(icon, after);
        after = icon;
    }
    // Number 2 is still free although a goto uses it: labels alone occupy numbers.
    EXPECT_EQ(m.FirstFreeLabel(), 2);
    EXPECT_EQ(m.LastUsedLabel(), 1);
    std::wstring doubled, missing;
    EXPECT_FALSE(m.CheckConnectionPoints(doubled, missing));
    EXPECT_EQ(doubled, L"B");
    EXPECT_EQ(missing, L"C");

    // This adds labels 2 to 25, so all 26 numbers are taken and the search for a free one gives
    // -1.
    for (int i = 2; i < 26; ++i) m.InsertCommand(Label(i), m.GetFirstCommand());
    EXPECT_EQ(m.FirstFreeLabel(), -1);
    std::vector<std::wstring> shown;
    SetMessageBoxHook([&](std::wstring_view text, UINT, UINT) {
        shown.emplace_back(text);
        return 1;
    });
    Texts texts;
    // A new label needs a free number. With none left the result is null and the first message is
    // shown.
    EXPECT_EQ(m.CreateCommand(32806), nullptr);
    EXPECT_EQ(m.CreateCommand(32817), nullptr);
    // An unknown command id still yields an icon, of the start/stop kind. Icons from CreateCommand
    // belong to no macro yet, so the test holds them in unique pointers.
    std::unique_ptr<BVCommand> fallback(m.CreateCommand(99999));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->GetKind(), kKindStartStop);
    std::unique_ptr<BVCommand> goTo(m.CreateCommand(32807));
    EXPECT_EQ(goTo->GetKind(), kKindGoto);
    // A new goto starts out with the last used label, which is 25 here.
    EXPECT_EQ(dynamic_cast<BVConPtCmd*>(goTo.get())->GetNumber(), 25);
    std::unique_ptr<BVCommand> calc(m.CreateCommand(32815));
    EXPECT_EQ(calc->GetKind(), kKindCalculation);
    EXPECT_TRUE(calc->GetFlag(kFlagModified, 0));
    // The hook refers to the local list, so it is removed before that list goes out of scope.
    SetMessageBoxHook(nullptr);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], L"All 26 connection points of this macro are in use.");
    EXPECT_EQ(shown[1], L"Panel command is under construction and is not currently functional");
}

TEST(Flowline, HiddenBodyShowsOneSubstitute) {
    Texts texts;
    BVFlowline m;
    m.InitEmpty(L"Secret");
    EXPECT_EQ(m.GetVisibleFlowline(), &m);
    m.SetBodyHidden(true);
    // A hidden body is replaced by another flowline holding a start, one substitute icon and an
    // end.
    BVFlowline* shown = m.GetVisibleFlowline();
    ASSERT_NE(shown, &m);
    const auto icons = shown->GetCommands();
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[1]->GetIconText(), L"< Private >");
    EXPECT_FALSE(icons[1]->IsSelectable());
    EXPECT_FALSE(icons[1]->IsFocusable());
    // The substitute is left out of the id map, so an id cannot lead to it.
    EXPECT_EQ(shown->LookupCommand(icons[1]->GetId()), nullptr);
    // Asking again returns the same flowline, so pointers to it stay usable between calls.
    EXPECT_EQ(m.GetVisibleFlowline(), shown);
}

TEST(Flowline, SignatureText) {
    Texts texts;
    qvfix::TestMacro m(L"Sum");
    m.AddParam(L"a", VAR_BYTE);
    m.AddParam(L"b", VAR_INT);
    m.SetReturnType(VAR_LONG);
    // With both flags off the return type goes and the parameter list shrinks to empty
    // parentheses.
    EXPECT_EQ(m.GetSignatureText(true, true), L"Long = Sum(Byte, Int)");
    EXPECT_EQ(m.GetSignatureText(false, false), L"Sum()");
}

// --- The macro record -----------------------------------------------------------------------

namespace {

// A macro with a parameter, a local, a return value and one icon of every part-1 kind.
void BuildEveryKind(qvfix::TestMacro& m) {
    m.AddParam(L"p", VAR_BYTE);
    m.AddLocal(L"n", VAR_INT);
    m.SetReturnType(VAR_BYTE);
    m.SetDescription(L"every kind");
    m.SetNumber(3);
    BVCommand* after = m.GetFirstCommand();
    // Each icon goes in behind the one added before it, so the macro has them in the order in
    // which they are built here.
    auto add = [&](BVCommand* icon) {
        m.InsertCommand(icon, after);
        after = icon;
    };
    auto* calc = new BVCalculationCmd();
    calc->AddCalculation(L".n = .p + 1");
    add(calc);
    auto* code = new BVCCodeCmd();
    code->SetCustomCodeText(L"asm(\"nop\");");
    add(code);
    auto* comment = new BVCommentCmd();
    comment->SetComment(L"two\nlines");
    add(comment);
    // The label and the goto that follows share number 0, so the macro has no missing label.
    add(Label(0, L"top"));
    add(Goto(0));
    auto* panel = new BVPanelCmd();
    panel->ParseCommandText(L"Lamp:Show");
    add(panel);
    add(new BVStringCalcCmd());
    auto* decision = new BVDecisionCmd(m.GetName());
    decision->GetCondition().SetText(L".p > 2", L"@exp");
    add(decision);
    // An icon inside the branch makes the record nest, so reading it back covers inner icons too.
    decision->GetIfBranch()->InsertCommand(new BVCommentCmd(), decision->GetIfBranch()->GetFirstCommand());
    auto* loop = new BVLoopCmd(m.GetName());
    loop->SetLoopKind(BVLoopCmd::kCount);
    loop->SetCount(3);
    add(loop);
    auto* cases = new BVSwitchCmd(m.GetName());
    cases->GetExpression().SetText(L".n", L"@exp");
    add(cases);
    add(new BVDelayCmd());
    add(new BVInputCmd());
    add(new BVOutputCmd());
    auto* interrupt = new BVInterruptCmd();
    interrupt->GetSettings().sourceName = L"TMR0";
    // The handler here and the call below name the macro Every as plain text. The round trips
    // therefore work in source macros of any other name as well.
    interrupt->GetSettings().handlerMacro = L"Every";
    add(interrupt);
    auto* call = new BVMacroCallCmd(false);
    call->SetCall(L"Every", {L"1"}, L".n");
    add(call);
}

std::vector<std::uint8_t> WriteMacro(BVFlowline& m) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    m.Serialize(ar);
    // The archive is closed before the bytes are taken, so that nothing is still waiting in its
    // buffer.
    ar.Close();
    return file.Data();
}

void ReadMacro(BVFlowline& m, const std::vector<std::uint8_t>& bytes, int version = 42) {
    // The version applies for as long as this scope object lives, so it has to be set before the
    // archive reads and must last until the read is done.
    plat::DocumentVersionScope v(version);
    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    m.Serialize(ar);
}

}  // namespace

TEST(Flowline, MacroHeaderBytes) {
    // InitEmpty is not called, so the record ends with an icon count of zero instead of a start
    // and an end.
    BVFlowline m;
    std::vector<std::uint8_t> bytes = WriteMacro(m);
    // name "", 600, 600, description "", return value record, 0, 12, twelve slots, 0, 32,
    // thirty-two slots, number -1, locked 0, hidden 0, no icons.
    Variable slot;
    slot.SetType(VAR_NONE);
    // Unused slots are written in full. One record stands for each of the 12 parameter and 32
    // local slots.
    const std::string slotHex = Hex(Record(slot));
    Variable ret(L"Return", L"", VAR_NONE);
    std::string expected = Str("") + " " + I32(600) + " " + I32(600) + " " + Str("") + " " + Hex(Record(ret)) + " " +
                           I32(0) + " " + I32(12);
    for (int i = 0; i < 12; ++i) expected += " " + slotHex;
    expected += " " + I32(0) + " " + I32(32);
    for (int i = 0; i < 32; ++i) expected += " " + slotHex;
    // The four bytes after the number are one for locked, one for hidden and two for the icon
    // count.
    expected += " " + I32(-1) + " 00 00 00 00";
    EXPECT_EQ(Hex(bytes), expected);
}

TEST(Flowline, MacroRecordIsReadByVersionBand) {
    // Version 16: name, 8 dropped bytes, description, the icon list.
    {
        BVFlowline m;
        // A version 16 record has no parameters, locals or return value. The macro must then come
        // out with none, and not with leftovers.
        ReadMacro(m, FromHex(Str("Old") + " " + I32(600) + " " + I32(600) + " " + Str("d") + " 00 00"), 16);
        EXPECT_EQ(m.GetName(), L"Old");
        EXPECT_EQ(m.GetDescription(), L"d");
        EXPECT_EQ(m.GetParamCount(), 0);
        EXPECT_EQ(m.GetReturnValue()->GetType(), VAR_NONE);
        EXPECT_EQ(LoadingMacroName(), L"Old");
    }
    // Version 18: return type, parameters as name/type pairs, the dropped block, no locals.
    {
        // Two name/type pairs are stored while the parameter count is 1: slot 1 is filled as well,
        // but GetParamCount still answers 1.
        std::string hex = Str("M") + " " + I32(1) + " " + I32(2) + " " + Str("") + " " + I32(0) + " " + I32(1) + " " +
                          I32(2) + " " + Str("a") + " " + I32(1) + " " + Str("b") + " " + I32(5) + " " + I32(0) + " " +
                          I32(0);
        hex += " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + I32(0) + " 00 00 00 00 00 00 00 00 00 00";
        BVFlowline m;
        ReadMacro(m, FromHex(hex), 18);
        EXPECT_EQ(m.GetReturnValue()->GetType(), VAR_BYTE);
        EXPECT_EQ(m.GetParamCount(), 1);
        // The old record stores the bare name a; loading puts the macro's name in front.
        EXPECT_EQ(m.GetParam(0)->GetQualifiedName(), L"M.a");
        EXPECT_EQ(m.GetParam(1)->GetType(), VAR_LONG);
        EXPECT_EQ(m.GetLocalCount(), 0);
    }
    // Every band from 34 on through the current writer, with renamed slots.
    qvfix::TestMacro source(L"Src");
    BuildEveryKind(source);
    const std::vector<std::uint8_t> bytes = WriteMacro(source);
    BVFlowline m;
    // The target starts out empty, so its slots, icons and map come from the bytes alone.
    ReadMacro(m, bytes);
    EXPECT_EQ(m.GetParam(0)->GetQualifiedName(), L"Src.p");
    EXPECT_EQ(m.GetLocal(0)->GetQualifiedName(), L"Src.n");
    EXPECT_EQ(m.GetNumber(), 3);
    ExpectIdMapHolds(m);
    EXPECT_EQ(TreeIcons(m).size(), TreeIcons(source).size());
}

// A slot whose name holds a scope dot after its macro's name (from the name/type pairs of an old
// file, or a record of the current form) could not be stored as it was read: the next load
// would give another name. The record is refused; a plain name reads and stores alike.
TEST(Flowline, ASlotNameHoldingAScopeDotIsRefused) {
    // Builds a version 30 macro record around a given macro name and one parameter name; every
    // case below differs in these two strings alone.
    const auto version30 = [](const std::string& macro, const std::string& param) {
        std::string hex = Str(macro) + " " + I32(600) + " " + I32(600) + " " + Str("") + " " + I32(0) + " " + I32(1) +
                          " " + I32(1) + " " + Str(param) + " " + I32(1);
        hex += " " + I32(0) + " " + I32(0) + " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + I32(0) +
               " 00 00 00 00 00 00 00 00";
        return FromHex(hex + " " + I32(0) + " " + I32(0) + " " + I32(7) + " 00 00 00");
    };
    // The dot may come from the middle of the parameter name, from its end, from a name that is
    // just a dot, or from the macro's own name: M.n with a gives M.n.a.
    for (const auto& [macro, param] : std::vector<std::pair<std::string, std::string>>{
             {"M", "a.b"}, {"M", "x.y."}, {"", "x.y."}, {"M.n", "a"}, {"M", "."}}) {
        SCOPED_TRACE(macro + " / " + param);
        BVFlowline m;
        EXPECT_THROW(ReadMacro(m, version30(macro, param), 30), plat::ArchiveException);
    }
    // The current form: a record that names the slot "M.a.b".
    BVFlowline source;
    source.InitEmpty(L"M");
    source.GetParam(0)->SetName(L"M.a");
    source.SetParamCount(1);
    std::vector<std::uint8_t> bytes = WriteMacro(source);
    // The search looks for the name in its stored form. Swapping the whole stored string for M.a.b
    // keeps the rest of the record as the writer made it.
    const std::vector<std::uint8_t> name = FromHex(Str("M.a"));
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    const std::vector<std::uint8_t> dotted = FromHex(Str("M.a.b"));
    bytes.erase(at, at + static_cast<long>(name.size()));
    bytes.insert(bytes.begin() + (at - bytes.begin()), dotted.begin(), dotted.end());
    BVFlowline current;
    EXPECT_THROW(ReadMacro(current, bytes), plat::ArchiveException);

    BVFlowline plain;
    ReadMacro(plain, version30("M", "a"), 30);
    EXPECT_EQ(plain.GetParam(0)->GetQualifiedName(), L"M.a");
    const std::vector<std::uint8_t> once = WriteMacro(plain);
    BVFlowline again;
    ReadMacro(again, once);
    // The version 30 record is written in the current form, read and written again; the same bytes
    // twice show that nothing drifts from save to save.
    EXPECT_EQ(WriteMacro(again), once);
}

TEST(Flowline, UnusedSlotRecordsAreReadPastAndWrittenAgain) {
    // Used slots among unused ones, an unnamed slot that differs from an unused one only in
    // a field, and a macro without used slots: each reads back to the same bytes.
    BVFlowline used;
    used.InitEmpty(L"M");
    used.GetParam(5)->SetName(L"M.p");
    used.GetParam(5)->SetType(VAR_INT);
    // The used parameter is in slot 5, so the count has to be 6 to include it; slots 0 to 4 stay
    // unused below it.
    used.SetParamCount(6);
    used.GetLocal(31)->SetName(L"M.n");
    used.GetLocal(31)->SetType(VAR_BYTE);
    // This slot has no name, yet its description must survive. A reader that skips unused slots
    // may not take a slot for unused by its name alone.
    used.GetLocal(30)->SetDescription(L"unnamed");
    used.GetLocal(29)->SetType(VAR_INT);  // no name, another type
    BVFlowline plain;
    plain.InitEmpty(L"Plain");
    for (BVFlowline* source : {&used, &plain}) {
        SCOPED_TRACE(plat::ToUtf8(source->GetName()));
        const std::vector<std::uint8_t> bytes = WriteMacro(*source);
        BVFlowline back;
        ReadMacro(back, bytes);
        // The comparison covers every field the writer stores, also those the loops below do not
        // look at.
        EXPECT_EQ(WriteMacro(back), bytes);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(back.GetParam(i)->GetQualifiedName(), source->GetParam(i)->GetQualifiedName());
            EXPECT_EQ(back.GetParam(i)->GetType(), source->GetParam(i)->GetType());
        }
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(back.GetLocal(i)->GetQualifiedName(), source->GetLocal(i)->GetQualifiedName());
            EXPECT_EQ(back.GetLocal(i)->GetType(), source->GetLocal(i)->GetType());
            EXPECT_EQ(back.GetLocal(i)->GetDescription(), source->GetLocal(i)->GetDescription());
        }
    }
    // The loops above compare with the source; here the values are spelled out, so an error shared
    // by source and copy would still show.
    BVFlowline back;
    ReadMacro(back, WriteMacro(used));
    EXPECT_EQ(back.GetParam(5)->GetQualifiedName(), L"M.p");
    EXPECT_EQ(back.GetParamCount(), 6);
    EXPECT_EQ(back.GetLocal(31)->GetQualifiedName(), L"M.n");
    EXPECT_EQ(back.GetLocal(30)->GetDescription(), L"unnamed");
    EXPECT_EQ(back.GetLocal(29)->GetType(), VAR_INT);
    EXPECT_EQ(back.GetLocal(0)->GetType(), VAR_NONE);
}

TEST(Flowline, MacroRoundTripThroughACompoundFile) {
    Texts texts;
    qvtest::TempDir dir;
    const std::wstring path = plat::FromUtf8((dir / "project.qvf").string());
    qvfix::TestMacro source(L"Main");
    BuildEveryKind(source);
    {
        // The block ends the writing before the file is opened again: both opens ask for exclusive
        // access.
        plat::IStorage* root = nullptr;
        ASSERT_EQ(
            plat::StgCreateDocfile(path, plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE, &root),
            S_OK);
        plat::IStream* stream = nullptr;
        ASSERT_EQ(
            root->CreateStream(L"MAIN", plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE, &stream),
            S_OK);
        {
            // The stream is handed to the file object, and this test releases the root alone. The
            // inner block makes the archive and the file go before that release.
            plat::OleStreamFile file(stream);
            plat::Archive ar(file, plat::Archive::store);
            // WriteObject stores the class along with the record, so the reader can create the
            // macro by itself; WriteMacro stores the bare record.
            ar.WriteObject(&source);
            ar.Close();
        }
        root->Release();
    }
    plat::IStorage* root = nullptr;
    ASSERT_EQ(plat::StgOpenStorage(path, plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &root), S_OK);
    plat::IStream* stream = nullptr;
    ASSERT_EQ(root->OpenStream(L"MAIN", plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &stream), S_OK);
    // Declared outside the block so that the macro outlives the archive, the stream and the
    // storage it was read from.
    std::unique_ptr<BVFlowline> back;
    {
        plat::OleStreamFile file(stream);
        plat::Archive ar(file, plat::Archive::load);
        back.reset(ar.ReadOwnedObject<BVFlowline>());
    }
    root->Release();

    ASSERT_TRUE(back);
    const auto a = TreeIcons(source), b = TreeIcons(*back);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i]->GetRuntimeClass(), b[i]->GetRuntimeClass());
        EXPECT_EQ(a[i]->GetTypeName(), b[i]->GetTypeName());
        EXPECT_EQ(a[i]->GetIconText(), b[i]->GetIconText());
        EXPECT_EQ(a[i]->GetDescription(), b[i]->GetDescription());
        // Ids are handed out anew on loading. They are not part of the record either, since both
        // macros give the same bytes at the end.
        EXPECT_NE(a[i]->GetId(), b[i]->GetId());
    }
    EXPECT_EQ(back->GetDescription(), L"every kind");
    EXPECT_EQ(back->GetReturnValue()->GetType(), VAR_BYTE);
    ExpectIdMapHolds(*back);
    // Written again, the macro gives the same bytes.
    EXPECT_EQ(WriteMacro(*back), WriteMacro(source));
}

TEST(Flowline, HostileRecordsAreRefusedWithTheArchiveException) {
    qvfix::TestMacro source(L"H");
    BuildEveryKind(source);
    const std::vector<std::uint8_t> good = WriteMacro(source);

    // Every truncation fails cleanly.
    for (size_t cut = 0; cut < good.size(); cut += 37) {
        BVFlowline m;
        EXPECT_THROW(ReadMacro(m, std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))),
                     plat::ArchiveException)
            << cut;
    }

    auto expectRefused = [](const std::string& what, const std::vector<std::uint8_t>& bytes) {
        SCOPED_TRACE(what);
        BVFlowline m;
        EXPECT_THROW(ReadMacro(m, bytes), plat::ArchiveException);
    };
    // A parameter count above the 12 slots.
    std::vector<std::uint8_t> params(good);
    // The offset is found by adding up what comes before: the name, two integers, the description
    // and the return value's record. It points at the low byte of the parameter count, so writing
    // 13 there changes a count of 1 to 13.
    const size_t countAt = FromHex(Str("H") + " " + I32(600) + " " + I32(600) + " " + Str("every kind")).size() +
                           Record(*source.GetReturnValue()).size();
    params[countAt] = 13;
    expectRefused("parameter count", params);
    // A huge stored slot count runs out of bytes.
    std::vector<std::uint8_t> slots(good);
    // The slot count follows four bytes later as 0C 00 00 00. With its first and last byte changed
    // it reads FF 00 00 7F, which is 0x7F0000FF slots, far more than there are bytes.
    slots[countAt + 4] = 0xFF;
    slots[countAt + 7] = 0x7F;
    expectRefused("slot count", slots);

    // An unknown class name in the icon list.
    const std::string header = Str("X") + " " + I32(600) + " " + I32(600) + " " + Str("");
    const std::string name = "42 56 4E 6F 70 65 43 6D 64";  // "BVNopeCmd"
    // Feeds a hand-made icon list to the short branch record, which has just a name, two integers
    // and a description before the list. That spares these cases the slot records of a whole
    // macro.
    auto branchOnly = [&](const std::string& list) {
        plat::DocumentVersionScope v(42);
        plat::MemFile file(FromHex(header + " " + list));
        plat::Archive ar(file, plat::Archive::load);
        BVFlowline b;
        b.SerializeBranch(ar);
    };
    EXPECT_THROW(branchOnly("01 00 FF FF 01 00 09 00 " + name), plat::ArchiveException);
    // A count larger than the bytes that follow.
    EXPECT_THROW(branchOnly("FF FF FF FF FF 7F"), plat::ArchiveException);
    // A null object and a back reference to the icon list's own icon (a cycle).
    EXPECT_THROW(branchOnly("01 00 00 00"), plat::ArchiveException);
    BVCommentCmd comment;
    std::vector<std::uint8_t> one = WriteObjects({&comment});
    // Two icons are announced. The first brings its class as index 1 and itself as index 2, so the
    // trailing 02 00 names that same icon a second time.
    EXPECT_THROW(branchOnly("02 00 " + Hex(one) + " 02 00"), plat::ArchiveException);
    // A class of the right archive but not an icon.
    Variable v;
    EXPECT_THROW(branchOnly("01 00 " + Hex(WriteObjects({&v}))), plat::ArchiveException);
}

// The fixture file that the plainly linked reader program reads: the current writer's
// bytes of a macro with every kind (QV_WRITE_FIXTURES=1 writes it anew).
TEST(Flowline, EveryIconFixtureIsTheWritersOutput) {
    Texts texts;
    qvfix::TestMacro m(L"Every");
    BuildEveryKind(m);
    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        ar.WriteObject(&m);
        ar.Close();
    }
    const auto path = qvtest::SourceDir() / "tests/model/fixtures/every_icon.qva";
    // With the variable set the file is written first and then compared with itself. Without it, a
    // change to the bytes of any icon kind makes the comparison fail.
    if (getenv("QV_WRITE_FIXTURES"))
        qvtest::WriteAll(path, std::vector<unsigned char>(file.Data().begin(), file.Data().end()));
    const std::vector<unsigned char> stored = qvtest::ReadAll(path);
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(stored.begin(), stored.end())), Hex(file.Data()));
}

namespace {

// An icon that writes one branch, the way the decision, loop and switch icons do.
class NestingIcon : public BVCommand {
    QV_DECLARE_SERIAL(NestingIcon)
public:
    void Serialize(plat::Archive& ar) override {
        BVCommand::Serialize(ar);
        // When loading, the icon has just been created and has no branch yet, so one is made to
        // read into. When storing, the branch has to exist already.
        if (ar.IsLoading() && GetBranchCount() == 0) {
            auto* branch = new BVFlowline();
            branch->link.InsertAfter(&link, nullptr);
        }
        // This is where the nesting comes from: the branch reads its icons, and each NestingIcon
        // among them arrives here again one level deeper.
        GetBranch(0)->SerializeBranch(ar);
    }
};
// The class name and schema 1 given here are what the hand-made records below spell out in bytes.
QV_IMPLEMENT_SERIAL(NestingIcon, BVCommand, 1)

}  // namespace

TEST(Flowline, DeepNestingIsRefusedWithTheArchiveException) {
    // Icons inside branches inside icons, far deeper than the archive reads.
    const std::string base = Str("") + " " + I32(-1) + " 00 00 00 " + Str("") + " " + I32(0) + " " + Str("") + " 01 " +
                             I32(0) + " " + I32(36) + " " + I32(0) + " " + I32(0) + " " + I32(0) + " 00";
    const std::string branchHead = Str("") + " " + I32(600) + " " + I32(600) + " " + Str("");
    // Builds depth icons, each inside the branch of the one before. The first spells out its
    // class, 11 characters long; the others refer back to it with 01 80, class index 1 with the
    // top bit set. The closing 00 00 is the empty icon list of the innermost branch.
    auto nested = [&](int depth) {
        std::string hex =
            branchHead + " 01 00 FF FF 01 00 0B 00 4E 65 73 74 69 6E 67 49 63 6F 6E " + base + " " + branchHead;
        for (int i = 1; i < depth; ++i) hex += " 01 00 01 80 " + base + " " + branchHead;
        return FromHex(hex + " 00 00");
    };
    plat::DocumentVersionScope v(42);
    {
        plat::MemFile file(nested(50));
        plat::Archive ar(file, plat::Archive::load);
        BVFlowline top;
        top.SerializeBranch(ar);
        // Moderate nesting is read in full. The records hold no hidden start and end icons, so
        // there is one map entry per level.
        EXPECT_EQ(top.GetIdMapCount(), 50);
    }
    // These bytes are complete and well formed; depth is the one thing that sets them apart from
    // the record just read.
    plat::MemFile file(nested(3000));
    plat::Archive ar(file, plat::Archive::load);
    BVFlowline top;
    // A try block is used because the cause is checked too: the general cause tells the refusal
    // apart from a record that ran out of bytes.
    try {
        top.SerializeBranch(ar);
        ADD_FAILURE() << "read";
    } catch (const plat::ArchiveException& e) {
        EXPECT_EQ(e.m_cause, plat::ArchiveException::genericException);
    }
    // The icons read before the refusal must not stay behind in the map.
    EXPECT_EQ(top.GetIdMapCount(), 0);
}
