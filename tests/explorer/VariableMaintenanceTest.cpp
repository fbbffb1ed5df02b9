// Variable maintenance and the variable nodes against a real project document with scripted
// dialogs: creating, editing, renaming (the calculation icons follow), converting and deleting
// globals and a macro's records with their refusals; the styles' listings, menus, drag texts,
// references, tips and banners over a tree in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "document/ProjectFixture.h"
#include "document/VariableWatch.h"
#include "explorer/ExplorerFixture.h"
#include "explorer/MacroTreeStyles.h"
#include "explorer/MacroTreeVariables.h"
#include "explorer/VariableMaintenance.h"
#include "model/BVCalculationCmd.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"

using namespace explorertest;

namespace {

// A text with one insert keeps the bar, as in "[164] spare|". A heading loaded without inserts
// keeps its placeholders, which is why the tree paths below contain parts such as "[222] %1|%2".
std::wstring NumberedText(std::uint32_t number) {
    return L"[" + std::to_wstring(number) + L"] %1|%2";
}

// Takes the place of the real dialogs: each call is logged in opened and then answered by the
// function the test has set. A test can so tell a refusal before the dialog from one after it.
class ScriptedDialogs : public VariableDialogs {
public:
    bool RunConstantDialog(CBrevantoDoc&, BVFlowline* macro, ConstantDialogData& data) override {
        // The entry reads "constant", the macro name or - for a global, then the name the dialog
        // opens with. A new constant has an empty name, which leaves a blank at the end.
        opened.push_back(L"constant " + (macro ? macro->GetName() : std::wstring(L"-")) + L" " + data.name);
        // An unset function counts as Cancel: the test for emptiness comes first, so it is never
        // called.
        return constant && constant(data);
    }
    bool RunVariableDialog(CBrevantoDoc&, BVFlowline* macro, VariableDialogData& data) override {
        // The number is the kind of variable. When a record is being edited its name is logged,
        // otherwise the name in the data, so editing the global count gives "variable 0 - count".
        opened.push_back(L"variable " + std::to_wstring(data.kind) + L" " +
                         (macro ? macro->GetName() : std::wstring(L"-")) + L" " +
                         (data.record ? data.record->GetName(true) : data.name));
        return variable && variable(data);
    }
    std::function<bool(ConstantDialogData&)> constant;
    std::function<bool(VariableDialogData&)> variable;
    // Grows over the whole test, so tests look at back() for the latest dialog or at empty() for
    // none at all.
    std::vector<std::wstring> opened;
};

// A dialog answer: the name, type and value text typed.
std::function<bool(VariableDialogData&)> Answer(std::wstring name, int type, std::wstring value = L"") {
    // Captures by value, because the function runs long after Answer has returned and may run
    // several times.
    return [=](VariableDialogData& d) {
        d.name = name;
        d.type = type;
        d.valueText = value;
        // Parses the typed text into the value, as the record needs both. The tests with an empty
        // text expect a variable without an initial value.
        d.value.Parse(type, value);
        d.description = L"about " + name;
        return true;
    };
}

// Joins the texts of all calculations in an icon, each closed by a bar, so one comparison covers
// their number, order and content.
std::wstring Lines(BVCalculationCmd* calc) {
    std::wstring text;
    for (Calculation* c : calc->GetCalculations()) text += c->GetText() + L"|";
    return text;
}

// Runs the maintenance functions on a real document with two program-wide hooks replaced: the text
// loader and the dialogs. The message box answers come from messages.
class VariableMaintenance : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        SetNumberedTextLoader(NumberedText);
        SetVariableDialogs(&dialogs);
        main = doc->GetFirstMacro();
        // A fatal failure here keeps the test body from running, so the tests can use main without
        // checking it.
        ASSERT_NE(main, nullptr);
        main->SetDescription(L"Main");
    }
    void TearDown() override {
        // The hook points to a member of this fixture, so it has to be cleared before the fixture
        // goes away.
        SetVariableDialogs(nullptr);
        SetNumberedTextLoader(nullptr);
        ProjectTest::TearDown();
    }
    VarManager& Globals() { return doc->GetVarManager(); }
    BVFlowline* AddMacro(const std::wstring& name) {
        // The document takes a blank macro and returns its own; the name is set on that one, and
        // the returned pointer is the one to use.
        BVFlowline* m = doc->AddMacro(BVFlowline());
        m->SetMacroName(name);
        return m;
    }
    // Puts a record straight into the macro, past the dialogs and all name and limit checks.
    void AddLocal(BVFlowline& macro, const std::wstring& name, int type, bool param = false) {
        // The records lie without gaps from index 0, so the count is also the index of the first
        // free slot. The slot is filled first and the count raised afterwards.
        const int n = param ? macro.GetParamCount() : macro.GetLocalCount();
        Variable* v = param ? macro.GetParam(n) : macro.GetLocal(n);
        // Records carry the macro name in front: temp in Worker is stored as Worker.temp.
        v->SetName(QualifyVarName(name, macro.GetName()));
        v->SetType(type);
        if (param)
            macro.SetParamCount(n + 1);
        else
            macro.SetLocalCount(n + 1);
    }
    bool Saw(int number) const { return messages.Saw(static_cast<UINT>(number)); }

    ScriptedDialogs dialogs;
    BVFlowline* main = nullptr;
};

// Follows one global through its life: created as BYTE with the value 5, then changed in a single
// edit to a new name, type and size without a value.
TEST_F(VariableMaintenance, AGlobalIsCreatedEditedRenamedAndTheIconsFollow) {
    dialogs.variable = Answer(L"count", VAR_BYTE, L"5");
    EXPECT_EQ(NewGlobalVariable(*doc), L"count");
    Variable* count = Globals().FindVariable(L"count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetType(), VAR_BYTE);
    EXPECT_TRUE(count->IsInitialised());
    EXPECT_EQ(count->GetInitialValue().integer, 5);
    EXPECT_EQ(count->GetDescription(), L"about count");
    BVCalculationCmd* calc = qvdoc::AddCalculation(*main, {L"count = count + 1"});

    // The answer has no value text, so the earlier initial value of 5 has to go as well.
    dialogs.variable = Answer(L"total[4]", VAR_INT);
    ASSERT_TRUE(EditGlobalVariable(*doc, L"count"));
    EXPECT_EQ(dialogs.opened.back(), L"variable 0 - count");
    EXPECT_EQ(Globals().FindVariable(L"count"), nullptr);
    Variable* total = Globals().FindVariable(L"total");
    // Lookups go by the bare name: total finds total[4].
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->GetType(), VAR_INT);
    EXPECT_EQ(total->GetArraySize(), 4);
    EXPECT_FALSE(total->IsInitialised());
    // Both places in the assignment have to change, or the icon would refer to a variable that no
    // longer exists.
    EXPECT_EQ(Lines(calc), L"total = total + 1|");

    // Cancelling changes nothing.
    dialogs.variable = nullptr;
    // With no function set the dialog is cancelled: creating returns an empty name, editing
    // returns false.
    EXPECT_EQ(NewGlobalVariable(*doc), L"");
    EXPECT_FALSE(EditGlobalVariable(*doc, L"total[4]"));
    EXPECT_NE(Globals().FindVariable(L"total"), nullptr);
}

// Renames three globals and one local while they are watched, then runs the program and reads the
// watch list. The values come out right only if calculations and watches both follow the new
// names.
TEST_F(VariableMaintenance, AWatchFollowsItsVariableThroughARename) {
    const std::pair<const wchar_t*, int> globals[] = {{L"b", VAR_BYTE}, {L"s[5]", VAR_STRING}, {L"table[4]", VAR_BYTE}};
    for (const auto& [name, type] : globals) Globals().AddVariable(name, type, L"");
    AddLocal(*main, L"count", VAR_BYTE);
    // A leading dot means a variable of the macro itself, so .count is the local of Main.
    qvdoc::AddCalculation(*main, {L"b = 7", L"s = \"AB\"", L"table[2] = 9", L".count = 42"});
    AddWatches(*doc, Globals(), {L"b", L"s", L"table[2]"});
    // The watch of a local is entered by hand in the document's list, in capitals and with the
    // macro name in front.
    doc->GetWatchNames().push_back(L"MAIN.COUNT");
    // Renamed through the variable dialog, the sizes kept.
    const struct {
        const wchar_t *from, *to;
        int type;
    } renames[] = {{L"b", L"bee", VAR_BYTE}, {L"s", L"text[5]", VAR_STRING}, {L"table", L"row[4]", VAR_BYTE}};
    for (const auto& r : renames) {
        dialogs.variable = Answer(r.to, r.type);
        ASSERT_TRUE(EditGlobalVariable(*doc, r.from)) << plat::ToUtf8(r.from);
    }
    dialogs.variable = Answer(L"total", VAR_BYTE);
    ASSERT_TRUE(EditLocalVariable(*doc, *main, L"count"));
    // Only the local's watch is in this list; the watches set on globals through AddWatches do not
    // show up here.
    EXPECT_EQ(doc->GetWatchNames(), std::vector<std::wstring>{L"MAIN.TOTAL"});

    ASSERT_TRUE(doc->StartSimulation(true));
    for (int i = 0; i < 2; ++i) doc->OnSimStepInto();  // the start icon, then the calculation
    WatchList list;
    list.Refresh(*doc, Globals());
    std::vector<std::wstring> rows;
    // Capitals and the sort below make the comparison independent of letter case and row order.
    // The row ROW[2]=9 shows that a watched element keeps its index when the array is renamed from
    // table to row.
    for (const WatchRow& row : list.GetRows()) rows.push_back(plat::MakeUpper(row.name) + L"=" + row.value);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows,
              (std::vector<std::wstring>{L"BEE=7 (0x7)", L"MAIN.TOTAL=42 (0x2A)", L"ROW[2]=9 (0x9)", L"TEXT=\"AB\""}));
    doc->StopSimulation();
}

// A use refuses the deletion outright, with no question. Without a use the answer to the question
// decides.
TEST_F(VariableMaintenance, AUsedGlobalIsNotDeletedAndAnUnusedOneAsksFirst) {
    Globals().AddVariable(L"used", VAR_BYTE, L"");
    Globals().AddVariable(L"spare", VAR_BYTE, L"");
    BVCalculationCmd* calc = qvdoc::AddCalculation(*main, {L"used = 3"});
    calc->SetDescription(L"Set used");
    EXPECT_FALSE(DeleteGlobalVariable(*doc, L"used", true));
    // One message exactly: the refusal, not followed by a question.
    ASSERT_EQ(messages.texts.size(), 1u);
    // The inserts say where the variable is used: the macro Main and the icon described as Set
    // used.
    EXPECT_EQ(messages.texts[0], L"[165] Main|Set used");
    EXPECT_NE(Globals().FindVariable(L"used"), nullptr);

    messages.answers = {IDNO};
    EXPECT_FALSE(DeleteGlobalVariable(*doc, L"spare", true));
    EXPECT_EQ(messages.texts.back(), L"[164] spare|");
    EXPECT_NE(Globals().FindVariable(L"spare"), nullptr);
    messages.answers = {IDYES};
    EXPECT_TRUE(DeleteGlobalVariable(*doc, L"spare", true));
    EXPECT_EQ(Globals().FindVariable(L"spare"), nullptr);
    // An empty name deletes nothing and returns false.
    EXPECT_FALSE(DeleteGlobalVariable(*doc, L"", true));
}

// No icon uses base here; the only use is the text "base + 1" behind the initial value of derived.
// Deleting base would leave that text without its operand, so it is refused with 33590 instead of
// 165.
TEST_F(VariableMaintenance, AGlobalUsedOnlyByAnInitialValueIsRefusedWithItsOwnText) {
    Globals().AddVariable(L"base", VAR_INT, L"");
    Globals().SetConstantValue(L"base", VarValue{4, 0, L""}, L"4");
    Globals().AddVariable(L"derived", VAR_INT, L"");
    Globals().SetInitialValue(L"derived", VarValue{5, 0, L""}, L"base + 1");
    EXPECT_FALSE(DeleteGlobalVariable(*doc, L"base", true));
    EXPECT_TRUE(Saw(33590));
    EXPECT_NE(Globals().FindVariable(L"base"), nullptr);
}

TEST_F(VariableMaintenance, DeletingWhatNothingUsesKeepsTheUsedAndTheOtherKind) {
    Globals().AddVariable(L"used", VAR_BYTE, L"");
    Globals().AddVariable(L"idle", VAR_BYTE, L"");
    Globals().AddVariable(L"LIMIT", VAR_INT, L"");
    // A value set this way turns LIMIT into a constant. Nothing uses it, but the call below goes
    // for variables, so it has to stay.
    Globals().SetConstantValue(L"LIMIT", VarValue{9, 0, L""}, L"9");
    qvdoc::AddCalculation(*main, {L"used = 1"});
    messages.answers = {IDNO};
    // Answering No returns false and leaves even the unused idle in place.
    EXPECT_FALSE(DeleteUnreferencedGlobals(*doc, false, true));
    EXPECT_TRUE(Saw(33583));
    EXPECT_NE(Globals().FindVariable(L"idle"), nullptr);
    messages.answers = {IDYES};
    EXPECT_TRUE(DeleteUnreferencedGlobals(*doc, false, true));
    EXPECT_EQ(Globals().FindVariable(L"idle"), nullptr);
    EXPECT_NE(Globals().FindVariable(L"used"), nullptr);
    EXPECT_NE(Globals().FindVariable(L"LIMIT"), nullptr);
}

// An initial value is kept as its text and its computed number. When a constant changes, the
// numbers have to be worked out again from the texts, for globals and for the locals of every
// macro concerned.
TEST_F(VariableMaintenance, AGlobalConstantIsCreatedAndItsEditRefreshesInitialValues) {
    dialogs.constant = [](ConstantDialogData& d) {
        d.name = L"STEP";
        d.valueText = L"2";
        d.type = VAR_INT;
        d.value.integer = 2;
        return true;
    };
    EXPECT_EQ(NewGlobalConstant(*doc), L"STEP");
    ASSERT_NE(Globals().FindVariable(L"STEP"), nullptr);
    EXPECT_TRUE(Globals().FindVariable(L"STEP")->IsConstant());
    Globals().AddVariable(L"start", VAR_INT, L"");
    // With STEP at 2 the stored number is 2 + 1 = 3; the local offset below gets 2 * 2 = 4.
    Globals().SetInitialValue(L"start", VarValue{3, 0, L""}, L"STEP + 1");
    BVFlowline* other = AddMacro(L"Worker");
    AddLocal(*other, L"offset", VAR_INT);
    other->GetLocal(0)->SetInitialValue(VarValue{4, 0, L""}, L"STEP * 2");

    dialogs.constant = [](ConstantDialogData& d) {
        // An edit has to open with the present value text; the name and type are left as the
        // dialog received them.
        EXPECT_EQ(d.valueText, L"2");
        d.valueText = L"10";
        d.value.integer = 10;
        return true;
    };
    ASSERT_TRUE(EditGlobalConstant(*doc, L"STEP"));
    // With STEP at 10 the texts give 10 + 1 = 11 here and 10 * 2 = 20 for the local in Worker.
    EXPECT_EQ(Globals().FindVariable(L"start")->GetInitialValue().integer, 11);
    EXPECT_EQ(other->GetLocal(0)->GetInitialValue().integer, 20);
}

// Fills both lists to the brim and tries to add one more of each sort.
TEST_F(VariableMaintenance, AMacroTakesElevenParametersAndThirtyOneLocals) {
    BVFlowline* m = AddMacro(L"Full");
    for (int i = 0; i < 11; ++i) AddLocal(*m, L"p" + std::to_wstring(i), VAR_BYTE, true);
    for (int i = 0; i < 31; ++i) AddLocal(*m, L"l" + std::to_wstring(i), VAR_BYTE);
    // Both dialogs would accept, so a refusal can come from the limit alone. The empty opened list
    // at the end shows that the limit is checked before a dialog appears.
    dialogs.variable = Answer(L"more", VAR_BYTE);
    dialogs.constant = [](ConstantDialogData&) { return true; };
    EXPECT_EQ(NewLocalVariable(*doc, *m, true), L"");
    EXPECT_TRUE(Saw(33307));
    // Cleared between the steps, or the message of the first refusal would satisfy the check of
    // the second.
    messages.texts.clear();
    EXPECT_EQ(NewLocalVariable(*doc, *m, false), L"");
    EXPECT_TRUE(Saw(33307));
    messages.texts.clear();
    // With the locals full, a new constant is turned down without a message and without a dialog.
    EXPECT_EQ(NewLocalConstant(*doc, *m), L"");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(dialogs.opened.empty());
    EXPECT_EQ(m->GetParamCount(), 11);
    EXPECT_EQ(m->GetLocalCount(), 31);
}

// Takes one macro with a parameter and a local through clashes, a change of case, a real rename
// and the name kept for the return value.
TEST_F(VariableMaintenance, LocalsAreAddedRenamedAndCheckedAgainstTheMacrosNames) {
    BVFlowline* m = AddMacro(L"Worker");
    AddLocal(*m, L"arg", VAR_BYTE, true);
    dialogs.variable = Answer(L"temp", VAR_INT, L"7");
    EXPECT_EQ(NewLocalVariable(*doc, *m, false), L"temp");
    ASSERT_EQ(m->GetLocalCount(), 1);
    // The dialog gives the bare name temp; the record gets the macro name in front.
    EXPECT_EQ(m->GetLocal(0)->GetQualifiedName(), L"Worker.temp");
    EXPECT_EQ(m->GetLocal(0)->GetInitialValue().integer, 7);

    dialogs.variable = Answer(L"arg", VAR_BYTE);
    // A local may not take the name of a parameter: 387. In the other direction, a parameter named
    // like a local gives 384.
    EXPECT_EQ(NewLocalVariable(*doc, *m, false), L"");
    EXPECT_TRUE(Saw(387));
    // TEMP differs from the local temp in case alone and still clashes.
    dialogs.variable = Answer(L"TEMP", VAR_BYTE);
    EXPECT_EQ(NewLocalVariable(*doc, *m, true), L"");
    EXPECT_TRUE(Saw(384));
    EXPECT_EQ(m->GetParamCount(), 1);

    BVCalculationCmd* calc = qvdoc::AddCalculation(*m, {L".temp = .arg + 1"});
    // A change of letter case only skips the clash checks and applies the case.
    dialogs.variable = Answer(L"Temp", VAR_INT, L"7");
    EXPECT_TRUE(EditLocalVariable(*doc, *m, L"temp"));
    EXPECT_EQ(m->GetLocal(0)->GetName(), L"Temp");
    dialogs.variable = Answer(L"result", VAR_INT);
    EXPECT_TRUE(EditLocalVariable(*doc, *m, L"Temp"));
    EXPECT_EQ(m->GetLocal(0)->GetName(), L"result");
    // The renames went from temp over Temp to result, and the assignment followed while .arg was
    // left as it was.
    EXPECT_EQ(Lines(calc), L".result = .arg + 1|");
    // Return is refused in any letter case, and the record has to keep its name after each
    // attempt.
    for (const wchar_t* name : {L"Return", L"RETURN", L"return"}) {
        messages.texts.clear();
        dialogs.variable = Answer(name, VAR_INT);
        EXPECT_FALSE(EditLocalVariable(*doc, *m, L"result"));
        EXPECT_TRUE(Saw(385));
    }
    EXPECT_EQ(m->GetLocal(0)->GetName(), L"result");
    // A name the macro does not have returns false.
    EXPECT_FALSE(EditLocalVariable(*doc, *m, L"nothing"));
}

// The return value is called Return, so a local of that name could not be told apart from it. The
// refusal, 385, has to come for locals, parameters and constants alike.
TEST_F(VariableMaintenance, NoNewLocalParameterOrConstantTakesTheReturnValuesName) {
    BVFlowline* m = AddMacro(L"Worker");
    m->GetReturnValue()->SetType(VAR_INT);
    // The spellings cover letter case and an added size: Return[4] is still the same name.
    for (const wchar_t* name : {L"Return", L"RETURN", L"return", L"Return[4]"}) {
        SCOPED_TRACE(plat::ToUtf8(name));
        for (const bool parameter : {false, true}) {
            messages.texts.clear();
            dialogs.variable = Answer(name, VAR_BYTE);
            EXPECT_EQ(NewLocalVariable(*doc, *m, parameter), L"");
            EXPECT_TRUE(Saw(385));
        }
        messages.texts.clear();
        // Holds name by reference, which is fine because the dialog runs within the same turn of
        // the loop.
        dialogs.constant = [&](ConstantDialogData& d) {
            d.name = name;
            d.valueText = L"1";
            d.type = VAR_INT;
            return true;
        };
        EXPECT_EQ(NewLocalConstant(*doc, *m), L"");
        EXPECT_TRUE(Saw(385));
    }
    // None of the refused attempts may leave a record behind.
    EXPECT_EQ(m->GetParamCount(), 0);
    EXPECT_EQ(m->GetLocalCount(), 0);
    // A name that only begins with it is a name like any other.
    dialogs.variable = Answer(L"Returned", VAR_BYTE);
    EXPECT_EQ(NewLocalVariable(*doc, *m, true), L"Returned");
}

// Removing a record closes the gap, since the records in use must lie without gaps from index 0.
// The test checks this through the macro first and then on a plain array.
TEST_F(VariableMaintenance, UsedLocalsStayAndRemovingMovesTheLaterRecordsDown) {
    BVFlowline* m = AddMacro(L"Worker");
    for (const wchar_t* n : {L"a", L"b", L"c", L"d", L"e"}) AddLocal(*m, n, VAR_BYTE);
    qvdoc::AddCalculation(*m, {L".b = 1"});
    EXPECT_FALSE(DeleteLocalVariable(*doc, *m, L"b", true));
    EXPECT_TRUE(Saw(165));
    messages.answers = {IDYES};
    // c sits at index 2, so d moves from 3 to 2 and e from 4 to 3, and the count drops from 5 to
    // 4.
    EXPECT_TRUE(DeleteLocalVariable(*doc, *m, L"c", true));
    ASSERT_EQ(m->GetLocalCount(), 4);
    EXPECT_EQ(m->GetLocal(2)->GetName(), L"d");
    EXPECT_EQ(m->GetLocal(3)->GetName(), L"e");

    int count = 5;
    Variable records[5];
    for (int i = 0; i < 5; ++i) records[i].SetName(std::wstring(1, wchar_t(L'a' + i)));
    // The count is passed by reference and lowered by the call, from 5 to 4.
    RemoveVariableAt(records, count, 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(records[2].GetName(), L"d");
    EXPECT_EQ(records[3].GetName(), L"e");
    EXPECT_EQ(records[4].GetName(), L"e");  // the freed record keeps its content
    // Index 4 is now equal to the count and so out of range; nothing moves and the count stays.
    RemoveVariableAt(records, count, 4);
    EXPECT_EQ(count, 4);
    // The search strips the macro name and the size and ignores case, so Worker.D[3] finds d at
    // index 2. A miss gives -1.
    EXPECT_EQ(FindVariableIndex(records, count, L"Worker.D[3]"), 2);
    EXPECT_EQ(FindVariableIndex(records, count, L"zz"), -1);

    messages.answers = {IDYES};
    // Of a, b, d and e only b is used by a calculation, so the other three go in one call after
    // one Yes.
    EXPECT_TRUE(DeleteUnreferencedLocals(*doc, *m, true, false, true));
    ASSERT_EQ(m->GetLocalCount(), 1);
    EXPECT_EQ(m->GetLocal(0)->GetName(), L"b");
}

// --- The nodes and styles

class VariableNodes : public VariableMaintenance {
protected:
    void SetUp() override {
        // The base fixture makes the document first, since the source hands it on to the tree.
        VariableMaintenance::SetUp();
        source.document = doc.get();
        // Passed by address. source is declared before tool and so is destroyed after it.
        tool.SetDocumentSource(&source);
    }
    // Builds the tree of one style over the tree in memory. The check inside is fatal for this
    // helper alone; the calling test goes on.
    void Create(const MacroTreeStyle& style) {
        tool.AddStyle(style, true);
        ASSERT_TRUE(tool.CreateOver({&tree}, false));
    }
    // Finds the item by its path of labels and asks the first view for the node behind it.
    MacroTreeNode* Node(const std::wstring& path) { return tool.GetView(0)->NodeForItem(tree.Find(path)); }
    std::wstring Drag(const std::wstring& path) {
        std::wstring text;
        TreeItem item = tree.Find(path);
        EXPECT_NE(item, nullptr) << plat::ToUtf8(path);
        if (item && tool.GetView(0)->BeginDrag(item, {}, text) != MacroTreeView::DragKind::Text) return L"<none>";
        return text;
    }
    // Writes a menu as id:flags pairs with blanks between them, so one string checks the entries,
    // their order and their state. A node without a menu gives <false>.
    std::wstring Menu(const std::wstring& path) {
        MacroTreeMenu menu;
        MacroTreeNode* node = Node(path);
        if (!node || !node->BuildMenu(menu)) return L"<false>";
        std::wstring out;
        for (int i = 0; i < menu.GetCount(); ++i) {
            const MacroTreeMenu::Entry e = menu.GetEntry(i);
            out += (out.empty() ? L"" : L" ") + std::to_wstring(e.id) + L":" + std::to_wstring(e.flags);
        }
        return out;
    }

    DocumentSource source;
    MacroTreeToolCore tool;
    MemoryTree tree;
};

// The globals style puts constants and variables under separate headings, and both the drag text
// and the menu depend on the kind of leaf.
TEST_F(VariableNodes, GlobalsListConstantsAndVariablesWithTypeImages) {
    Globals().AddVariable(L"count", VAR_BYTE, L"");
    Globals().AddVariable(L"table[10]", VAR_BYTE, L"");
    Globals().AddVariable(L"ratio", VAR_FLOAT, L"");
    Globals().AddVariable(L"LIMIT", VAR_INT, L"");
    Globals().SetConstantValue(L"LIMIT", VarValue{9, 0, L""}, L"9");
    Create(MacroTreeStyle_Globals());
    const std::wstring dump = tree.Dump();
    EXPECT_NE(dump.find(L"[33372] %1|%2 + !\n  [33375] %1|%2"), std::wstring::npos) << plat::ToUtf8(dump);
    EXPECT_NE(tree.Find(L"[33372] %1|%2/[33375] %1|%2/LIMIT"), nullptr) << plat::ToUtf8(dump);
    EXPECT_NE(tree.Find(L"[33372] %1|%2/[222] %1|%2/table[10]"), nullptr) << plat::ToUtf8(dump);
    // Becoming a constant moves the record to the other heading; it must not be listed under both.
    EXPECT_EQ(tree.Find(L"[33372] %1|%2/[222] %1|%2/LIMIT"), nullptr);
    MacroTreeNode* ratio = Node(L"[33372] %1|%2/[222] %1|%2/ratio");
    ASSERT_NE(ratio, nullptr);
    // A node answers to its own class and to the general one, so code that handles variables need
    // not know each kind.
    EXPECT_TRUE(ratio->IsKindOf(L"GVar"));
    EXPECT_TRUE(ratio->IsKindOf(L"Variable"));
    EXPECT_EQ(ratio->GetImages(), MakeTreeImages(15, 15));
    EXPECT_EQ(ratio->GetClassPath(), L"[GVar][Variable][]");
    // An array is dragged as its first element, table[0], not as its declaration table[10]. A
    // plain variable gives its name and a heading gives no text.
    EXPECT_EQ(Drag(L"[33372] %1|%2/[222] %1|%2/table[10]"), L"table[0]");
    EXPECT_EQ(Drag(L"[33372] %1|%2/[222] %1|%2/count"), L"count");
    EXPECT_EQ(Drag(L"[33372] %1|%2/[222] %1|%2"), L"<none>");
    // The menus of a variable and a constant differ in the last entry: 129, the command that makes
    // a constant, against 130.
    EXPECT_EQ(Menu(L"[33372] %1|%2/[222] %1|%2/count"), L"4:2 65:6 3:3 2:2 129:3");
    EXPECT_EQ(Menu(L"[33372] %1|%2/[33375] %1|%2/LIMIT"), L"4:2 65:6 3:3 2:2 130:3");
    EXPECT_EQ(Menu(L"[33372] %1|%2/[222] %1|%2"), L"2:2 67:2");
    // The pairs are type and image. Type numbers without a picture of their own, 4, -2 and 99,
    // fall back to image 1.
    const std::pair<int, int> images[] = {{0, 13}, {1, 14}, {2, 16}, {3, 15}, {5, 19}, {6, 22},
                                          {7, 18}, {8, 20}, {4, 1},  {-2, 1}, {99, 1}};
    for (const auto& [type, image] : images) EXPECT_EQ(GetVariableTypeImage(type), image) << type;
}

// Checks the two descriptions of a leaf, the tip and the banner, while the variable exists and
// again after it has gone.
TEST_F(VariableNodes, TipsAndBannersShowTypeValueAndDescription) {
    Globals().AddVariable(L"count", VAR_BYTE, L"");
    Globals().SetInitialValue(L"count", VarValue{5, 0, L""}, L"5");
    Globals().SetDescription(L"count", L"items seen");
    Create(MacroTreeStyle_GlobalVars());
    MacroTreeView& view = *tool.GetView(0);
    TreeItem item = tree.Find(L"[222] %1|%2/count");
    ASSERT_NE(item, nullptr);
    const std::wstring tip = view.GetInfoTip(item);
    // The tip has the name at the end of its first line, then the value, then the description. The
    // type text in front of the name is left open here.
    EXPECT_NE(tip.find(L" count\r\n= 5\r\nitems seen"), std::wstring::npos) << plat::ToUtf8(tip);
    std::wstring labels, values;
    MacroTreeNode* node = view.NodeForItem(item);
    // The node is asked directly rather than through the view, so it has to be told its view and
    // item first.
    node->SetContextFromView(view, item);
    node->GetBannerText(labels, values);
    // Labels and values are two parallel texts, one line for each, ended by a line feed.
    EXPECT_EQ(labels, L"[390] %1|%2\n[391] %1|%2\n");
    EXPECT_NE(values.find(L"count = (5)\n"), std::wstring::npos) << plat::ToUtf8(values);
    EXPECT_NE(values.find(L"\nitems seen"), std::wstring::npos);
    // A leaf whose variable went shows nothing.
    Globals().ReleaseVariable(L"count", L"", true);
    labels.clear();
    values.clear();
    node->GetBannerText(labels, values);
    EXPECT_EQ(labels + values, L"");
    EXPECT_EQ(view.GetInfoTip(item), L"");
}

// Parameters are listed in their own order, since that is the order of a call: zeta was added
// first and stays ahead of alpha.
TEST_F(VariableNodes, LocalsOfAMacroKeepTheParameterOrderAndReferToTheMacro) {
    BVFlowline* m = AddMacro(L"Worker");
    // The return value needs a type to be listed, which is what puts Return into the tree.
    m->GetReturnValue()->SetType(VAR_INT);
    AddLocal(*m, L"zeta", VAR_BYTE, true);
    AddLocal(*m, L"alpha", VAR_BYTE, true);
    AddLocal(*m, L"msg[20]", VAR_STRING);
    AddLocal(*m, L"ratio", VAR_FLOAT);
    tool.SetMacro(m, false);
    Create(MacroTreeStyle_Locals());
    const std::wstring dump = tree.Dump();
    // Compares the part in front of the constants heading: the macro, its return value and its
    // parameters.
    EXPECT_EQ(dump.substr(0, dump.find(L"[33375]")),
              L"Worker + !\n  Return\n  [33376] %1|%2 + !\n    zeta\n    alpha\n  ")
        << plat::ToUtf8(dump);
    // A string is dragged whole, without an index, unlike the byte array above. The leading dot
    // marks a variable of the macro itself.
    EXPECT_EQ(Drag(L"Worker/[33374] %1|%2/msg[20]"), L".msg");
    EXPECT_EQ(Drag(L"Worker/[33374] %1|%2/ratio"), L".ratio");
    EXPECT_EQ(Drag(L"Worker/[33376] %1|%2/zeta"), L".zeta");
    MacroTreeNode* ratio = Node(L"Worker/[33374] %1|%2/ratio");
    ASSERT_NE(ratio, nullptr);
    ratio->SetContextFromView(*tool.GetView(0), tree.Find(L"Worker/[33374] %1|%2/ratio"));
    std::wstring name, reference;
    // Returns the macro that owns the variable and fills in the reference with the macro name in
    // front.
    EXPECT_EQ(MacroTreeNode_Variable::GetReference(*ratio, name, reference), m);
    EXPECT_EQ(reference, L"Worker.ratio");
    // The return value offers a single command: there is no entry to delete it or to add another.
    EXPECT_EQ(Menu(L"Worker/Return"), L"4:2");
    EXPECT_EQ(Menu(L"Worker/[33376] %1|%2"), L"2:2 67:2");

    // The main macro shows no return value and no parameters heading when it has none.
    tool.SetMacro(main, false);
    // The tree is rebuilt explicitly here, after the tool has been given another macro.
    tool.GetView(0)->Rebuild(true);
    EXPECT_EQ(tree.Find(L"Main/Return"), nullptr);
    EXPECT_EQ(tree.Find(L"Main/[33376] %1|%2"), nullptr);
}

// This style starts at the heading of the locals, so no macro node stands above the leaf. The
// owner then has to come from the macro set in the tool.
TEST_F(VariableNodes, AMacroOwnedNodeWithoutAMacroAncestorUsesTheToolsMacro) {
    BVFlowline* m = AddMacro(L"Worker");
    AddLocal(*m, L"level", VAR_BYTE);
    Globals().AddVariable(L"count", VAR_BYTE, L"");
    tool.SetMacro(m, false);
    tool.AddStyle(MacroTreeStyle_LocalVars(), true);
    tool.AddStyle(MacroTreeStyle_GlobalVars(), false);
    ASSERT_TRUE(tool.CreateOver({&tree}, false));
    MacroTreeNode* level = Node(L"[33374] %1|%2/level");
    ASSERT_NE(level, nullptr);
    level->SetContextFromView(*tool.GetView(0), tree.Find(L"[33374] %1|%2/level"));
    // The node in the tree wraps the real one, so the cast is made on the inner node.
    EXPECT_EQ(dynamic_cast<MacroTreeNode_Variable*>(level->GetInner())->GetReference(), L"Worker.level");
    // This leaf was never put into a tree. As a global it has no owner, so the macro is null and
    // the reference is the bare name.
    auto leaf = std::make_unique<MacroTreeNode_GVar>(false, L"count", 0);
    std::wstring name, reference;
    EXPECT_EQ(MacroTreeNode_Variable::GetReference(*leaf, name, reference), nullptr);
    EXPECT_EQ(reference, L"count");
}

// Sends commands through the view as the menu and a double click would, and checks the document,
// the messages and the tree after them.
TEST_F(VariableNodes, CommandsReachTheMaintenanceAndRefuseWithTheirTexts) {
    Globals().AddVariable(L"plain", VAR_BYTE, L"");
    Globals().AddVariable(L"assigned", VAR_BYTE, L"");
    Globals().SetInitialValue(L"assigned", VarValue{1, 0, L""}, L"1");
    qvdoc::AddCalculation(*main, {L"assigned = 2"});
    Create(MacroTreeStyle_GlobalVars());
    MacroTreeView& view = *tool.GetView(0);

    // Make constant: without an initial value, and while assigned, it is refused.
    EXPECT_TRUE(view.DoCommand(tree.Find(L"[222] %1|%2/plain"), 129));
    EXPECT_EQ(messages.texts.back(), L"[33589] plain|");
    EXPECT_FALSE(Globals().FindVariable(L"plain")->IsConstant());
    // assigned has an initial value but a calculation writes to it, which a constant could not
    // allow. It is refused with 33586, where plain lacked a value and got 33589.
    EXPECT_TRUE(view.DoCommand(tree.Find(L"[222] %1|%2/assigned"), 129));
    EXPECT_EQ(messages.texts.back(), L"[33586] assigned|");
    EXPECT_FALSE(Globals().FindVariable(L"assigned")->IsConstant());

    // A double click on the heading creates; on a leaf it edits.
    dialogs.variable = Answer(L"fresh", VAR_INT);
    EXPECT_TRUE(view.DoCommand(tree.Find(L"[222] %1|%2"), MacroTreeView::kDefaultAction));
    EXPECT_NE(Globals().FindVariable(L"fresh"), nullptr);
    // The test does not rebuild the tree, so the command itself has to make the new leaf appear.
    EXPECT_NE(tree.Find(L"[222] %1|%2/fresh"), nullptr) << plat::ToUtf8(tree.Dump());
    dialogs.variable = Answer(L"renamed", VAR_INT);
    EXPECT_TRUE(view.DoCommand(tree.Find(L"[222] %1|%2/fresh"), MacroTreeView::kDefaultAction));
    EXPECT_EQ(dialogs.opened.back(), L"variable 0 - fresh");
    EXPECT_NE(tree.Find(L"[222] %1|%2/renamed"), nullptr) << plat::ToUtf8(tree.Dump());

    // Delete: the used one is refused, the unused one goes after the question.
    EXPECT_TRUE(view.DoCommand(tree.Find(L"[222] %1|%2/assigned"), 3));
    EXPECT_TRUE(Saw(165));
    messages.answers = {IDYES};
    EXPECT_TRUE(view.DoCommand(tree.Find(L"[222] %1|%2/renamed"), 3));
    EXPECT_EQ(Globals().FindVariable(L"renamed"), nullptr);
    // The leaf has to go along with the record, again without a rebuild by the test.
    EXPECT_EQ(tree.Find(L"[222] %1|%2/renamed"), nullptr);
}

// No answer is set for the constant dialog, so it opens and is cancelled.
TEST_F(VariableNodes, CancellingTheNewConstantOfAMacroChangesNothing) {
    BVFlowline* m = AddMacro(L"Worker");
    tool.SetMacro(m, false);
    Create(MacroTreeStyle_Locals());
    // Taken before the command, so that a rebuild caused by the cancelled dialog would show as a
    // higher count.
    const int rebuilds = tool.GetView(0)->GetPopulateCount();
    EXPECT_TRUE(tool.GetView(0)->DoCommand(tree.Find(L"Worker/[33375] %1|%2"), MacroTreeView::kDefaultAction));
    ASSERT_EQ(dialogs.opened.size(), 1u);
    // The entry ends in a blank because a new constant opens with an empty name.
    EXPECT_EQ(dialogs.opened[0], L"constant Worker ");
    EXPECT_EQ(m->GetLocalCount(), 0);
    EXPECT_EQ(tool.GetView(0)->GetPopulateCount(), rebuilds);
}

// A register is listed under the ports. Its menu keeps the ids 4, 65, 3 and 2 of a global, but 3
// and 2 have flags 0 instead of 3 and 2, and the entry 129 for making a constant is absent.
TEST_F(VariableNodes, ChipRegistersOfferOnlyTheirUses) {
    Globals().AddVariable(L"$PORTB", VAR_BYTE, L"");
    Create(MacroTreeStyle_Ports());
    MacroTreeNode* port = Node(L"[33371] %1|%2/$PORTB");
    ASSERT_NE(port, nullptr) << plat::ToUtf8(tree.Dump());
    EXPECT_EQ(port->GetImages(), MakeTreeImages(17, 17));
    EXPECT_EQ(Menu(L"[33371] %1|%2/$PORTB"), L"4:0 65:6 3:0 2:0");
}

}  // namespace
