// The macro dialogs' rules without windows: the name check, the return-type list, the packing
// of parameter and local slots, the export options and the delete chooser's names.
#include <gtest/gtest.h>

#include <set>

#include "explorer/MacroDialogRules.h"
#include "model/BVFlowline.h"
#include "model/IconFixture.h"
#include "model/VarValue.h"
#include "model/Variable.h"
#include "platform/text/Text.h"

namespace {

using namespace macrodlg;

// Each row goes through CheckMacroName, which returns 0 for an accepted name or the number of the
// refusing message: 159 for bad syntax or length, 160 for a name already taken. The second result,
// changed, is true for an accepted name that differs from the opened one by more than letter case.
// So Flash over an empty opened name gives 0 and true, while delay over Delay gives 0 and false.
TEST(MacroDialogRules, TheNameMustBeAPlainIdentifierFreeAmongTheMacrosOrTheComponentsFunctions) {
    const std::vector<std::wstring> macros = {L"Main", L"Delay", L"Blink"};
    // The lookup compares exactly, with case. It holds macros by reference, so the list has to
    // outlive each NameCheck that carries the lookup.
    const auto exists = [&](const std::wstring& n) {
        for (const std::wstring& m : macros)
            if (m == n) return true;
        return false;
    };
    struct Row {
        const wchar_t* name;
        const wchar_t* opened;
        bool component;
        int text;
        bool changed;
    } rows[] = {
        {L"Flash", L"", false, 0, true},
        {L"delay", L"Delay", false, 0, false},  // the case of the opened name changes freely
        {L"Blink", L"Delay", false, 160, false},
        {L"x[4]", L"", false, 159, false},
        {L"2go", L"", false, 159, false},
        {L"my macro", L"", false, 159, false},
        {L"", L"", false, 159, false},
        {L"Gr\u00fc\u00dfe", L"", false, 159, false},
        {L"Read", L"", true, 160, false},  // one of the component's functions
        {L"read", L"", true, 0, true},     // compared with its case
        {L"Blink", L"", true, 0, true},    // the document's macros do not count for a component
    };
    for (const Row& r : rows) {
        // Every row gets both the function list and the macro lookup; the component flag decides
        // which one counts. Blink is refused with 160 for a document macro and accepted for a
        // component, and Read is refused for the component.
        NameCheck check{r.name, r.opened, r.component, {L"Read", L"Write"}, exists};
        // Reset for each row, so a refused name has to leave it false and a true from an earlier
        // row cannot leak in.
        bool changed = false;
        EXPECT_EQ(CheckMacroName(check, changed), r.text) << plat::ToUtf8(r.name);
        EXPECT_EQ(changed, r.changed) << plat::ToUtf8(r.name);
    }
    bool changed = false;
    // The length limit is 32 characters: 33 and 300 are refused with the same 159 as bad syntax,
    // and 32 passes.
    EXPECT_EQ(CheckMacroName({std::wstring(300, L'a'), L"", false, {}, exists}, changed), 159);
    EXPECT_EQ(CheckMacroName({std::wstring(33, L'a'), L"", false, {}, exists}, changed), 159);
    EXPECT_EQ(CheckMacroName({std::wstring(32, L'a'), L"", false, {}, exists}, changed), 0);
}

// Checks the list in both directions: type to entry index, then entry text back to type. The type
// -2 stands for no return value and owns entry 0.
TEST(MacroDialogRules, EveryReturnTypeHasItsEntryAndAnUnknownTextIsNone) {
    icontest::Texts texts;
    const std::vector<std::wstring> entries = ReturnTypeEntries();
    // Fatal on purpose, because entries[0] is read below and the list needs at least one real type
    // beside the none entry.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(ReturnTypeEntryOf(entries, -2), 0);
    EXPECT_EQ(ReturnTypeOf(entries[0]), -2);
    for (int type = 0; type <= 8; ++type) {
        // A type number without a text has no entry to look for, so it is skipped.
        if (GetVarTypeText(type, 0).empty()) continue;
        const int at = ReturnTypeEntryOf(entries, type);
        // Index 0 belongs to none, so a real type has to land above it. The fatal check also keeps
        // a failed search from being used as an index on the next line.
        ASSERT_GT(at, 0) << type;
        EXPECT_EQ(ReturnTypeOf(entries[static_cast<size_t>(at)]), type);
    }
    EXPECT_EQ(ReturnTypeOf(L"no such type"), -2);
}

// Trace for the parameters: slot 0 stays, slot 1 is free, slot 2 moves to 1, and slot 3 is dropped
// because it has no name. For the locals, slot 5 moves to 0. The order of the used slots is kept.
TEST(MacroDialogRules, PackingMovesTheUsedSlotsToTheFrontAndFreesTheRest) {
    BVFlowline macro;
    macro.InitEmpty(L"Sum");
    auto set = [](Variable* slot, const std::wstring& name, int type) {
        slot->SetName(name);
        slot->SetType(type);
    };
    set(macro.GetParam(0), L"Sum.A", VAR_INT);
    set(macro.GetParam(1), L"", -2);
    set(macro.GetParam(2), L"Sum.C[4]", VAR_FLOAT);
    set(macro.GetParam(3), L"", VAR_INT);  // a type without a name is free
    set(macro.GetLocal(0), L"", -2);
    set(macro.GetLocal(5), L"Sum.t", VAR_BYTE);
    PackVariables(macro);
    // The names are read with their size, so Sum.C[4] shows that the array size travels with the
    // record.
    EXPECT_EQ(macro.GetParam(0)->GetQualifiedName(true), L"Sum.A");
    EXPECT_EQ(macro.GetParam(0)->GetType(), VAR_INT);
    EXPECT_EQ(macro.GetParam(1)->GetQualifiedName(true), L"Sum.C[4]");
    EXPECT_EQ(macro.GetParam(1)->GetType(), VAR_FLOAT);
    // Every slot behind the last used one must have type -2 and an empty name. This covers slot 2,
    // whose content moved, and slot 3, which still had a type.
    for (int i = 2; i < BVFlowline::kMaxParams; ++i) {
        EXPECT_EQ(macro.GetParam(i)->GetType(), -2) << i;
        EXPECT_TRUE(macro.GetParam(i)->GetName(true).empty()) << i;
    }
    EXPECT_EQ(macro.GetLocal(0)->GetQualifiedName(true), L"Sum.t");
    EXPECT_EQ(macro.GetLocal(0)->GetType(), VAR_BYTE);
    // The old place of a moved record has to be freed, or the macro would hold Sum.t twice.
    EXPECT_EQ(macro.GetLocal(5)->GetType(), -2);
}

// Both rows with hidden set expect the same state, whether locked is set or not: hiding a macro on
// export settles the locked option as well.
TEST(MacroDialogRules, ExportOptionsFollowTheChosenMacro) {
    struct Row {
        bool locked, hidden;
        ExportOptionState expected;
    } rows[] = {
        {false, false, {false, true, false, true}},
        {true, false, {true, false, false, true}},
        {false, true, {true, false, true, false}},
        {true, true, {true, false, true, false}},
    };
    for (const Row& r : rows) {
        // From a locked-and-hidden state and from a fresh one alike.
        for (const ExportOptionState& from : {ExportOptionState{}, ExportOptionState{true, false, true, false}}) {
            // The earlier state must not show through. Starting from the state a hidden macro
            // leaves behind, choosing a plain macro has to give the same result as starting fresh.
            const ExportOptionState s = ExportOptionsFor(r.locked, r.hidden, from);
            EXPECT_EQ(s.lockedChecked, r.expected.lockedChecked) << r.locked << r.hidden;
            EXPECT_EQ(s.lockedEnabled, r.expected.lockedEnabled) << r.locked << r.hidden;
            EXPECT_EQ(s.hiddenChecked, r.expected.hiddenChecked) << r.locked << r.hidden;
            EXPECT_EQ(s.hiddenEnabled, r.expected.hiddenEnabled) << r.locked << r.hidden;
        }
    }
}

// The second argument is the number of leading names to leave out: 1 drops Main, 0 keeps the whole
// list. Leaving out one name of an empty list has to give an empty list.
TEST(MacroDialogRules, TheDeleteChooserLeavesOutTheMainMacro) {
    EXPECT_EQ(ChooserNames({L"Main", L"A", L"B"}, 1), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(ChooserNames({L"Main", L"A"}, 0), (std::vector<std::wstring>{L"Main", L"A"}));
    EXPECT_TRUE(ChooserNames({L"Main"}, 1).empty());
    EXPECT_TRUE(ChooserNames({}, 1).empty());
}

TEST(MacroDialogRules, AnImportedNameClashProposesTheFirstFreeNumberedName) {
    std::set<std::wstring> document = {L"speed", L"speed2", L"speed3"};
    // Reads the set by reference, so the names inserted further down count as taken in the last
    // call.
    const auto taken = [&](const std::wstring& n) { return document.count(n) > 0; };
    EXPECT_EQ(ProposeConflictName(L"speed", taken), L"speed4");
    // The number goes between the name and its size, and the search runs on the bare name:
    // speed[8] meets speed, speed2 and speed3 and becomes speed4[8].
    EXPECT_EQ(ProposeConflictName(L"speed[8]", taken), L"speed4[8]");
    for (int i = 4; i <= 9; ++i) document.insert(L"speed" + std::to_wstring(i));
    // With 2 to 9 all taken the original name comes back unchanged, so a result equal to the input
    // means that no free name was found.
    EXPECT_EQ(ProposeConflictName(L"speed", taken), L"speed");
}

// The numbers are 0 for accepted, 166 for bad syntax, 167 for a taken name, 275 for a reserved
// word and 301 for dimensions that do not match the imported variable. A name is taken if either
// side has it: speed is in the document, speed3 in the import alone.
TEST(MacroDialogRules, ANewNameForAnImportedVariableIsChecked) {
    const std::set<std::wstring> document = {L"speed", L"speed2"};
    const std::set<std::wstring> imported = {L"speed3"};
    const auto inDocument = [&](const std::wstring& n) { return document.count(n) > 0; };
    const auto inImport = [&](const std::wstring& n) { return imported.count(n) > 0; };
    struct Row {
        const wchar_t* text;
        const wchar_t* imported;
        int message;
    } rows[] = {
        {L"speed4", L"speed", 0},   {L"speed4[8]", L"speed[8]", 0}, {L"speed", L"speed", 167},
        {L"speed3", L"speed", 167}, {L"speed4[4]", L"speed", 301},  {L"speed4", L"speed[8]", 301},
        {L"2fast", L"speed", 166},  {L"two words", L"speed", 166},  {L"", L"speed", 166},
        {L"and", L"speed", 275},
    };
    for (const Row& r : rows) {
        std::vector<std::wstring> values;
        EXPECT_EQ(CheckConflictName({r.text, r.imported, inDocument, inImport}, values), r.message)
            << plat::ToUtf8(r.text);
        // The 167 text names the clashing variable, so the check has to hand back exactly that one
        // insert.
        if (r.message == 167) {
            EXPECT_EQ(values, std::vector<std::wstring>{r.text});
        }
    }
    // The number of dimensions counts, not their size: none against one differs, while [4] against
    // [8] is the same.
    EXPECT_FALSE(SameDimensions(L"speed", L"speed[8]"));
    EXPECT_TRUE(SameDimensions(L"speed[4]", L"speed[8]"));
}

}  // namespace
