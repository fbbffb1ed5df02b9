// What the debug views show and change, without windows: the watch rows of a run with their
// value texts and sort orders, the hint row, watches of macro locals kept by name, a changed
// value in the engine and on a simulated debug board, the call stack from the engine and
// from the target's report, and the long-delay window's texts.
#include <gtest/gtest.h>

#include "CoffFixture.h"
#include "IcdSimTarget.h"
#include "ProjectFixture.h"
#include "document/CICD.h"
#include "document/VariableWatch.h"
#include "engine/KTE_Core.h"
#include "model/BVDelayCmd.h"
#include "model/BVExecContext.h"
#include "model/BVMacroCallCmd.h"
#include "model/ModelHooks.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"

namespace qvdoc {
namespace {

// Copies the row names in display order, so that one comparison checks both which rows a list
// holds and how it has sorted them.
std::vector<std::wstring> Names(const WatchList& list) {
    std::vector<std::wstring> names;
    for (const WatchRow& row : list.GetRows()) names.push_back(row.name);
    return names;
}

// Matches the name exactly, case included, and gives null when no row has it. Look the row up
// afresh after a refresh or a sort.
const WatchRow* Row(const WatchList& list, const std::wstring& name) {
    for (const WatchRow& row : list.GetRows())
        if (row.name == name) return &row;
    return nullptr;
}

// A project with six globals and one calculation icon that gives each of them a known value. The
// tests step over that icon and then read or change the values while the run is still open, so
// each test stops the run itself.
class WatchTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        VarManager& g = doc->GetVarManager();
        // The brackets give a size at the declaration only: the tests then speak of s and of
        // table[2]. The four elements of table are 0 to 3.
        const std::pair<const wchar_t*, int> globals[] = {{L"big", VAR_UINT16}, {L"neg", VAR_INT},
                                                          {L"f", VAR_FLOAT},    {L"s[5]", VAR_STRING},
                                                          {L"b", VAR_BYTE},     {L"table[4]", VAR_BYTE}};
        for (const auto& [name, type] : globals) g.AddVariable(name, type, L"");
        // All six assignments sit in one icon, so a single step runs them together.
        AddCalculation(*doc->GetFirstMacro(),
                       {L"big = 65535", L"neg = -1", L"f = 1.5", L"s = \"AB\"", L"b = 7", L"table[2] = 9"});
    }
    // Starts paused and steps over the calculation.
    void RunToEnd() {
        // The first step passes the macro's start and the second runs the fixture's calculation.
        // An icon that a test adds behind it needs one step more.
        ASSERT_TRUE(doc->StartSimulation(true));
        doc->OnSimStepInto();
        doc->OnSimStepInto();
    }
    // Marks the five plain variables and leaves table out, so the sort tests deal with exactly
    // five rows.
    void WatchAll() {
        for (const wchar_t* name : {L"big", L"neg", L"f", L"s", L"b"}) doc->GetVarManager().SetWatch(name, true);
    }
};

TEST_F(WatchTest, EachTypeShowsItsValueText) {
    RunToEnd();
    WatchAll();
    WatchList list;
    list.Refresh(*doc, doc->GetVarManager());
    ASSERT_TRUE(list.HasWatches());
    // The hexadecimal part follows the width of the type: -1 in neg fills 32 bits, while 65535 in
    // the 16-bit big gives four digits. Floats and strings have no such part.
    const struct {
        const wchar_t *name, *type, *value;
    } rows[] = {{L"big", nullptr, L"65535 (0xFFFF)"},
                {L"neg", nullptr, L"-1 (0xFFFFFFFF)"},
                {L"f", nullptr, L"1.500000"},
                {L"s", nullptr, L"\"AB\""},
                {L"b", nullptr, L"7 (0x7)"}};
    for (const auto& r : rows) {
        const WatchRow* row = Row(list, r.name);
        ASSERT_NE(row, nullptr) << plat::ToUtf8(r.name);
        EXPECT_EQ(row->value, r.value) << plat::ToUtf8(r.name);
        EXPECT_EQ(row->type, doc->GetVarManager().GetVarTypeText(r.name));
    }
    // The text offered for editing is the bare value, without the hexadecimal part or a string's
    // quotes. The names are in upper case although the variables were declared in lower case, so
    // the case must not matter here.
    EXPECT_EQ(WatchEditText(doc->GetVarManager(), L"F"), L"1.500000");
    EXPECT_EQ(WatchEditText(doc->GetVarManager(), L"NEG"), L"-1");
    EXPECT_EQ(WatchEditText(doc->GetVarManager(), L"S"), L"AB");
    doc->StopSimulation();
}

TEST_F(WatchTest, SortingByValueKeepsStringsAfterNumbersBothWays) {
    RunToEnd();
    WatchAll();
    WatchList list;
    VarManager& g = doc->GetVarManager();
    list.Refresh(*doc, g);
    // Clicks on the value column: ascending, then descending.
    int mode = WatchList::NextSortMode(list.GetSortMode(), 2);
    // Column 2 is the value column. The next mode is worked out from the mode passed in and the
    // column clicked, and the list changes only when SetSortMode is called.
    EXPECT_EQ(mode, WatchList::kSortValueUp);
    list.SetSortMode(mode, g);
    // The numbers compare as numbers across their types: -1, 1.5, 7, 65535. The string has no
    // place among them and goes last.
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"neg", L"f", L"b", L"big", L"s"}));
    mode = WatchList::NextSortMode(mode, 2);
    EXPECT_EQ(mode, WatchList::kSortValueDown);
    list.SetSortMode(mode, g);
    // Only the numbers turn round. A plain reversal of the ascending order would have put s first.
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"big", L"b", L"f", L"neg", L"s"}));
    // By name and type; the mode stays for the next refresh.
    list.SetSortMode(WatchList::NextSortMode(mode, 0), g);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"b", L"big", L"f", L"neg", L"s"}));
    // A second click on the name column turns the order to descending. The refresh after it builds
    // the rows again and must keep that order.
    list.SetSortMode(WatchList::NextSortMode(WatchList::kSortNameUp, 0), g);
    list.Refresh(*doc, g);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"s", L"neg", L"f", L"big", L"b"}));
    // The variable mode still holds the descending value sort, not the list's present name sort. A
    // click on another column therefore starts that column in its first order.
    list.SetSortMode(WatchList::NextSortMode(mode, 1), g);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"b", L"neg", L"s", L"f", L"big"}));
    doc->StopSimulation();
}

// The project has six variables and an open run, but none of them is marked. The list then holds
// one row that is no variable, so HasWatches, not the row count, tells whether anything is
// watched.
TEST_F(WatchTest, WithNothingWatchedOnlyTheHintRowShows) {
    RunToEnd();
    WatchList list;
    list.Refresh(*doc, doc->GetVarManager());
    EXPECT_FALSE(list.HasWatches());
    ASSERT_EQ(list.GetRows().size(), 1u);
    EXPECT_FALSE(list.GetRows()[0].isVariable);
    EXPECT_EQ(list.GetRows()[0].name, LanguageText(624));
    // Sorting the hint row changes nothing.
    list.SetSortMode(WatchList::kSortValueUp, doc->GetVarManager());
    EXPECT_EQ(list.GetRows().size(), 1u);
    doc->StopSimulation();
}

TEST_F(WatchTest, AnElementOfALocalArrayIsRestoredFromTheWatchNames) {
    BVFlowline& main = *doc->GetFirstMacro();
    // The local must exist before it can be named. Its name carries the macro's name in front,
    // which sets it apart from a global called count.
    main.SetLocalCount(1);
    main.GetLocal(0)->SetName(QualifyVarName(L"count[5]", main.GetName()));
    main.GetLocal(0)->SetType(VAR_BYTE);
    // In an expression the leading dot stands for the macro's own local, so the macro's name is
    // not written out.
    AddCalculation(main, {L".count[3] = 42"});
    RunToEnd();
    // RunToEnd stops behind the fixture's calculation; this third step runs the icon added above,
    // which stores 42.
    doc->OnSimStepInto();
    const std::wstring listed = plat::MakeUpper(main.GetName()) + L".COUNT[3]";
    // Nothing is marked as watched here: the refresh has to find the element from its stored name
    // alone. The second name belongs to no variable and must give no row.
    doc->GetWatchNames() = {listed, L"MAIN.GONE"};
    WatchList list;
    list.Refresh(*doc, doc->GetVarManager());
    ASSERT_TRUE(list.HasWatches()) << "no row for " << plat::ToUtf8(listed);
    ASSERT_EQ(list.GetRows().size(), 1u);
    EXPECT_EQ(plat::MakeUpper(list.GetRows()[0].name), listed);
    EXPECT_EQ(list.GetRows()[0].value, L"42 (0x2A)");
    // Removed from the list, the watch goes with the next refresh.
    RemoveWatches(*doc, doc->GetVarManager(), {list.GetRows()[0].name});
    // Only the name of the removed row goes. The name without a variable stays stored, although it
    // never had a row.
    EXPECT_EQ(doc->GetWatchNames(), std::vector<std::wstring>{L"MAIN.GONE"});
    list.Refresh(*doc, doc->GetVarManager());
    EXPECT_FALSE(list.HasWatches());
    doc->StopSimulation();
}

TEST_F(WatchTest, AddedWatchesMarkElementsWithinTheArrayOnly) {
    RunToEnd();
    VarManager& g = doc->GetVarManager();
    // The range 1-9 is cut to the elements that exist, 1 to 3, and element 0 stays out because it
    // was not asked for. table[7] and the unknown name are dropped without spoiling the rest.
    AddWatches(*doc, g, {L"table[1-9]", L"table[7]", L"nosuch", L"b"});
    WatchList list;
    list.Refresh(*doc, g);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"b", L"table[1]", L"table[2]", L"table[3]"}));
    EXPECT_EQ(Row(list, L"table[2]")->value, L"9 (0x9)");
    doc->StopSimulation();
}

TEST_F(WatchTest, AChangedValueRunsInTheEngine) {
    RunToEnd();
    VarManager& g = doc->GetVarManager();
    // The text is an expression worked out with the run's present values: b holds 7, so b + 5
    // gives 12. For big, 70000 keeps its low 16 bits, 4464. An unknown name is refused.
    const struct {
        const wchar_t *name, *text;
        bool known;
        LONG value;
    } rows[] = {
        {L"b", L"b + 5", true, 12},
        {L"big", L"70000", true, 70000 & 0xFFFF},  // too big for the type: stored as an assignment stores it
        {L"table[3]", L"4", true, 4},
        {L"gone", L"1", false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(plat::ToUtf8(r.name));
        EXPECT_EQ(ApplyWatchValue(*doc, g, r.name, r.text), r.known);
        if (r.known) EXPECT_EQ(g.GetIntValue(plat::MakeUpper(r.name)), r.value);
    }
    EXPECT_TRUE(ApplyWatchValue(*doc, g, L"s", L"\"HI\""));
    EXPECT_EQ(g.GetValueText(L"S"), L"HI");
    // The change dialog's check: an unbalanced bracket does not read.
    EXPECT_TRUE(CheckWatchAssignment(*doc, L"b", L"(1 + 2)"));
    EXPECT_FALSE(CheckWatchAssignment(*doc, L"b", L"(1 + 2"));
    doc->StopSimulation();
}

TEST(WatchAddressTest, HexadecimalTextsGiveAddresses) {
    // 1F4 is 1 * 256 + 15 * 16 + 4 = 500. Of ten digits the last eight remain, as an address has
    // 32 bits. An empty text or a letter beyond F is refused.
    const struct {
        const wchar_t* text;
        bool ok;
        DWORD address;
    } rows[] = {{L"1F4", true, 500}, {L"", false, 0}, {L"12G", false, 0}, {L"1234567890", true, 0x34567890}};
    for (const auto& r : rows) {
        DWORD address = 0;
        EXPECT_EQ(ParseWatchAddress(r.text, address), r.ok) << plat::ToUtf8(r.text);
        if (r.ok) EXPECT_EQ(address, r.address) << plat::ToUtf8(r.text);
    }
    VarManager set;
    EXPECT_TRUE(AddWatchAddress(set, 500));
    // An address already in the set is refused, and the set keeps its single entry.
    EXPECT_FALSE(AddWatchAddress(set, 500));
    EXPECT_EQ(set.GetWatchAddresses(), std::vector<DWORD>{500});
}

TEST_F(ProjectTest, TheTargetsCallStackShowsTheInnermostCallFirst) {
    for (const wchar_t* name : {L"A", L"B"}) {
        auto macro = std::make_unique<BVFlowline>();
        macro->InitEmpty(name);
        doc->AppendMacro(std::move(macro));
    }
    doc->RenumberMacros();
    // The target reports macros by number in one byte each, so the numbers are read only after the
    // renumbering above.
    const auto number = [&](const wchar_t* name) { return static_cast<BYTE>(doc->FindMacro(name)->GetNumber()); };
    const BYTE main = static_cast<BYTE>(doc->GetFirstMacro()->GetNumber());
    const std::wstring mainName = doc->GetFirstMacro()->GetName();
    // The record lists the outermost call first and the rows turn that round. With depth 3 and
    // size 2, index 2 (B) is skipped, leaving A and the main macro. Number 99 belongs to no macro
    // and still gets a row.
    const struct {
        std::int32_t depth;
        std::vector<BYTE> entries;
        LONG stackSize;
        std::vector<std::wstring> rows;
    } cases[] = {
        {3, {main, number(L"A"), number(L"B")}, 8, {L"B", L"A", mainName}},
        {3, {main, number(L"A"), number(L"B")}, 2, {L"A", mainName}},  // entries at and above the size skipped
        {2, {main, 99}, 8, {L"<unknown>", mainName}},
        {255, {main}, 64, {}},  // never past the record: 32 rows
        {0, {main}, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // The settings are read, changed in one field and set again, so the other fields keep
        // their values.
        CBrevantoDoc::IcdSettings settings = doc->GetIcdSettings();
        settings.stackSize = c.stackSize;
        doc->SetIcdSettings(settings);
        IcdCallStack stack;
        stack.depth = c.depth;
        std::copy(c.entries.begin(), c.entries.end(), stack.macros.begin());
        std::vector<std::wstring> expected = c.rows;
        if (c.depth == 255) {
            // With depth 255 and size 64 neither limit cuts the list; the 32 entries of the record
            // do. The expected rows are therefore built from index 31 down to 0, whatever the
            // unset entries hold.
            for (int i = 31; i >= 0; --i) {
                BVFlowline* m = doc->FindMacroByNumber(stack.macros[static_cast<size_t>(i)]);
                expected.push_back(m ? m->GetName() : L"<unknown>");
            }
        }
        EXPECT_EQ(TargetCallStackRows(*doc, stack), expected);
    }
    // A brace part behind a name is cut off. A text that begins with the brace has no name before
    // it and stays whole.
    const struct { const wchar_t *row, *macro; } rows[] = {{L"Sub{3}", L"Sub"}, {L"{x}", L"{x}"}, {L"Plain", L"Plain"}};
    for (const auto& r : rows) EXPECT_EQ(CallStackRowMacro(r.row), r.macro);
}

TEST_F(ProjectTest, TheEnginesCallStackListsTheCalledMacrosInnermostFirst) {
    auto sub = std::make_unique<BVFlowline>();
    sub->InitEmpty(L"Sub");
    BVFlowline& subMacro = *doc->AppendMacro(std::move(sub));
    doc->GetVarManager().AddVariable(L"x", VAR_BYTE, L"");
    AddCalculation(subMacro, {L"x = 1"});
    auto* call = new BVMacroCallCmd(false);
    call->SetCall(L"Sub", {}, L"");
    BVFlowline& main = *doc->GetFirstMacro();
    // The place is given by the second-last command, so the macro must already hold at least two.
    main.InsertCommand(call, main.GetCommands()[main.GetCommands().size() - 2]);
    ASSERT_TRUE(doc->StartSimulation(true));
    const KTE_Core& core = doc->GetExecContext()->GetCore();
    EXPECT_EQ(CallStackRows(core), std::vector<std::wstring>{main.GetName()});
    bool inSub = false;
    // At most six steps: if the call is never entered, the check below fails instead of the loop
    // running on.
    for (int i = 0; i < 6 && !inSub; ++i) {
        doc->OnSimStepInto();
        inSub = CallStackRows(core).size() == 2;
    }
    ASSERT_TRUE(inSub);
    EXPECT_EQ(CallStackRows(core), (std::vector<std::wstring>{L"Sub", main.GetName()}));
    doc->StopSimulation();
}

// The delay icon's window as the model drives it.
class RecordingDelayWindow : public BVDelayWindow {
public:
    void SetDelayState(DelayState* s) override { state = s; }
    void Start(std::uint32_t seconds, bool buttons) override { starts.push_back({seconds, buttons}); }
    void SetProgress(int position) override { positions.push_back(position); }
    void Hide() override { ++hides; }
    DelayState* state = nullptr;
    std::vector<std::pair<std::uint32_t, bool>> starts;
    std::vector<int> positions;
    int hides = 0;
    // The factory is a plain function without access to the test, so it leaves the newest window
    // here for the test to find.
    static RecordingDelayWindow* last;
    static BVDelayWindow* Make() { return last = new RecordingDelayWindow; }
};
RecordingDelayWindow* RecordingDelayWindow::last = nullptr;

// Stands at namespace level so that the tick source, a lambda that captures nothing, can read it.
std::uint32_t g_delayTick = 0;

TEST_F(ProjectTest, LongDelaysShowTheirWindowWithTheirLengthRounded) {
    SetDelayWindowFactory(&RecordingDelayWindow::Make);
    SetDelayTickSource([] { return g_delayTick; });
    // The limit applies to the milliseconds, not to the rounded seconds: 1999 would round to 2 as
    // well but gets no window. From 2000 on, the length goes to the nearest second, with 2499 down
    // to 2 and 2500 up to 3.
    const struct {
        const wchar_t* length;
        bool window;
        std::uint32_t seconds;
    } rows[] = {{L"1999", false, 0}, {L"2000", true, 2}, {L"2499", true, 2}, {L"2500", true, 3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(plat::ToUtf8(r.length));
        CBrevantoDoc made;
        made.SetRoles(frame.Roles());
        made.SetPanelHost(&panel);
        ASSERT_TRUE(made.OnNewDocument());
        auto* delay = new BVDelayCmd;
        delay->GetLength().SetText(r.length, L"@exp");
        BVFlowline& main = *made.GetFirstMacro();
        main.InsertCommand(delay, main.GetCommands()[main.GetCommands().size() - 2]);
        // Cleared for each row, so the check after the start proves that this start made a window.
        // It makes one even for the short delay, which then never starts it.
        RecordingDelayWindow::last = nullptr;
        g_delayTick = 1000;
        ASSERT_TRUE(made.StartSimulation(false));
        ASSERT_NE(RecordingDelayWindow::last, nullptr);
        RecordingDelayWindow& window = *RecordingDelayWindow::last;
        EXPECT_EQ(window.state, &delay->GetState());
        // A free run steps into the delay and waits.
        for (int i = 0; i < 20 && window.starts.empty(); ++i) made.RunTimeSlice(5);
        if (!r.window) {
            EXPECT_TRUE(window.starts.empty());
            made.StopSimulation();
            continue;
        }
        ASSERT_EQ(window.starts.size(), 1u);
        EXPECT_EQ(window.starts[0].first, r.seconds);
        EXPECT_TRUE(window.starts[0].second);
        g_delayTick += 1000;
        made.RunTimeSlice(5);
        ASSERT_FALSE(window.positions.empty());
        const std::uint32_t duration = static_cast<std::uint32_t>(std::wcstoul(r.length, nullptr, 10));
        // Progress runs in 256ths of the delay. After 1000 ms, a delay of 2000 stands at 128, and
        // those of 2499 and 2500 both at 102, as the division drops the rest.
        EXPECT_EQ(window.positions.back(), static_cast<int>(1000u * 256u / duration));
        // Cut short by the window: the delay ends at its next step.
        window.state->state = 2;
        made.RunTimeSlice(5);
        EXPECT_GE(window.hides, 1);
        EXPECT_EQ(window.starts.size(), 1u);
        made.StopSimulation();
    }
    // The factory and the tick source are set outside the document, so they are taken back for the
    // tests that follow.
    SetDelayWindowFactory(nullptr);
    SetDelayTickSource(nullptr);
}

// In-circuit: the new value goes to the target by its symbol address, and a breakpoint
// toggled on an icon reaches the board.
class WatchIcdTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The symbol file is written beside this path under the same base name, and
        // ReadCoffSymbols is given no path of its own, so the project needs its path first.
        doc->SetPathName(W(dir.path() / "prog.qvf"));
        doc->SetIcdMode(true);
        VarManager& g = doc->GetVarManager();
        // Only name and count are watched; level and table are not, and the tests change them on
        // the board all the same.
        g.AddVariable(L"name[5]", VAR_STRING, L"")->SetWatched(true);
        g.AddVariable(L"count", VAR_INT, L"")->SetWatched(true);
        g.AddVariable(L"level", VAR_FLOAT, L"");
        g.AddVariable(L"table[4]", VAR_BYTE, L"");
        calc = AddCalculation(*doc->GetFirstMacro(), {L"count = 1"});
        other = AddCalculation(*doc->GetFirstMacro(), {L"count = 2"});
        doc->RenumberMacros();
        CoffBuilder coff;
        coff.symbols = {
            {"QVV_NAME", 0x800100}, {"QVV_COUNT", 0x800110}, {"QVV_LEVEL", 0x800120}, {"QVV_TABLE", 0x800130}};
        CoffBuilder::Write(dir.path() / "prog.cof", coff.Build());
        ASSERT_TRUE(doc->ReadCoffSymbols());
        doc->SetProgramId({1, 2, 3, 4, 5, 6, 7, 8});
        // The board must report the same program id as the project, or the session would not start
        // on it.
        target.programId = doc->GetProgramId();
        target.Attach(2);
        target.script = {{calc->GetMarker(0), {0}}, {other->GetMarker(0), {0}}};
        // No separate start is called: this first step opens the session with the board.
        doc->OnSimStepInto();
        ASSERT_TRUE(doc->IsSimulationRunning());
        // Throws away the requests made by the start, so that a test sees only what it causes
        // itself.
        target.TakeRequests();
    }
    void TearDown() override {
        doc->StopSimulation();
        ProjectTest::TearDown();
    }
    // The memory writes since the last call: address and byte.
    std::vector<std::pair<int, int>> Writes() {
        std::vector<std::pair<int, int>> writes;
        // Taking the requests empties the record, so other kinds are dropped along with the
        // writes. In a write, bytes 1 and 2 are the address, low byte first, and byte 3 is the
        // value.
        for (const auto& r : target.TakeRequests())
            if (r.size() >= 4 && r[0] == 'J') writes.push_back({r[1] | (r[2] << 8), r[3]});
        return writes;
    }
    IcdSimTarget target;
    BVCommand *calc = nullptr, *other = nullptr;
};

TEST_F(WatchIcdTest, AStringIsWrittenCharacterByCharacterUpToItsEnd) {
    VarManager& g = doc->GetVarManager();
    ASSERT_TRUE(doc->GetIcd().IsOpen());
    ASSERT_TRUE(ApplyWatchValue(*doc, g, L"name", L"\"HI\""));
    EXPECT_EQ(g.GetValueText(L"NAME"), L"HI") << (doc->GetExecContext() != nullptr);
    // The symbol's 0x800100 goes out as the 16-bit address 0x100. The closing zero is written too,
    // so that no rest of a longer text remains behind it.
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{0x100, 'H'}, {0x101, 'I'}, {0x102, 0}}));
    // Longer than the string: never past its size.
    ASSERT_TRUE(ApplyWatchValue(*doc, g, L"name", L"\"ABCDEFG\""));
    EXPECT_EQ(Writes().size(), 5u);
    ASSERT_TRUE(ApplyWatchValue(*doc, g, L"count", L"258"));
    // 258 is 0x0102, sent low byte first: 2, then 1. On the board this type takes two bytes.
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{0x110, 2}, {0x111, 1}}));
    ASSERT_TRUE(ApplyWatchValue(*doc, g, L"table[2]", L"5"));
    // The element's index is added to the array's address: 0x130 + 2.
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{0x132, 5}}));
    ASSERT_TRUE(ApplyWatchValue(*doc, g, L"level", L"1.5"));
    // 1.5 as a 32-bit float is 0x3FC00000, which gives the bytes 0, 0, 0xC0, 0x3F from the lowest
    // address up.
    EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{0x120, 0}, {0x121, 0}, {0x122, 0xC0}, {0x123, 0x3F}}));
    // An unknown variable writes nothing.
    EXPECT_FALSE(ApplyWatchValue(*doc, g, L"gone", L"1"));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(WatchIcdTest, ABreakpointToggledDuringTheSessionReachesTheBoard) {
    const int marker = other->GetMarker(0);
    // The breakpoint is set on the icon itself, with no call to the session from the test. The
    // board knows it by the icon's marker.
    other->SetBreakpoint(true, 0);
    EXPECT_TRUE(target.breakpointsOn);
    EXPECT_TRUE(target.breakpoints.count(marker));
    other->SetBreakpoint(false, 0);
    EXPECT_FALSE(target.breakpoints.count(marker));
    doc->StopSimulation();
    // Stopping sends requests of its own; they are taken away here so that the last check sees
    // only what the breakpoint would send.
    target.TakeRequests();
    other->SetBreakpoint(true, 0);  // no session: nothing is sent
    EXPECT_TRUE(target.TakeRequests().empty());
}

}  // namespace
}  // namespace qvdoc
