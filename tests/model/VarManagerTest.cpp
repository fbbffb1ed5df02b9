#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/ArchiveBytes.h"
#include "model/DocFixture.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"

namespace {

using qvtest::Load;
using qvtest::Store;

using qvfix::TestChip;
using qvfix::TestDoc;
using qvfix::TestMacro;

std::vector<std::wstring> Keys(const VarManager& set) {
    std::vector<std::wstring> keys;
    for (size_t i = 0; i < set.GetCount(); ++i) keys.push_back(set.GetAt(i)->GetKey());
    return keys;
}

class VarManagerTest : public testing::Test {
protected:
    void SetUp() override {
        doc.macros = {&main, &other};
        set.SetDocument(&doc);
        main.AddParam(L"p", VAR_INT);
        main.AddLocal(L"x", VAR_BYTE);
        main.AddLocal(L"buf", VAR_BYTE, 4);
        main.SetReturnType(VAR_STRING);
        other.AddLocal(L"x", VAR_FLOAT);
    }

    TestMacro main{L"Main"};
    TestMacro other{L"Other"};
    TestDoc doc;
    VarManager set;
};

}  // namespace

TEST_F(VarManagerTest, LookupsIgnoreCaseAndIndex) {
    BVMacroScope scope(&set, &main);
    Variable* x = set.FindVariable(L"main.x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(set.FindVariable(L"MAIN.X"), x);
    EXPECT_EQ(set.FindVariable(L"Main.x[3]"), x);
    EXPECT_EQ(set.FindVariable(L"x"), nullptr);  // a macro member needs its macro part
    EXPECT_TRUE(set.HasVariable(L"Main.Return"));
    EXPECT_EQ(set.GetArraySize(L"Main.Return"), 20);
    EXPECT_EQ(set.GetVarType(L"main.p"), VAR_INT);
    EXPECT_TRUE(VarManager::IsQualifiedName(L"Main.p"));

    // LookupVariable answers with the macro's own records.
    set.AddVariable(L"g", VAR_LONG, L"");
    EXPECT_EQ(set.LookupVariable(nullptr, L"G"), set.FindVariable(L"g"));
    EXPECT_EQ(set.LookupVariable(nullptr, L"Main.X[2]"), main.GetLocal(0));
    EXPECT_EQ(set.LookupVariable(&other, L".x"), other.GetLocal(0));
    EXPECT_EQ(set.LookupVariable(nullptr, L"Main.return"), main.GetReturnValue());
    EXPECT_EQ(set.LookupVariable(nullptr, L"Main.P"), main.GetParam(0));
    EXPECT_EQ(set.LookupVariable(nullptr, L"main.x"), nullptr);  // macros are found by exact name
    EXPECT_EQ(set.LookupVariable(nullptr, L".x"), nullptr);
    EXPECT_EQ(set.LookupVariable(&main, L"Main.missing"), nullptr);
}

TEST_F(VarManagerTest, NestedScopesCountReferences) {
    {
        BVMacroScope outer(&set, &main);
        EXPECT_EQ(Keys(set), (std::vector<std::wstring>{L"MAIN.X", L"MAIN.BUF", L"MAIN.P", L"MAIN.RETURN"}));
        {
            BVMacroScope inner(&set, &main);
            EXPECT_EQ(set.GetCount(), 4u);
            EXPECT_EQ(set.FindVariable(L"Main.x")->GetRefCount(), 2);
            EXPECT_EQ(set.FindVariable(L"Main.Return")->GetRefCount(), 2);
        }
        ASSERT_NE(set.FindVariable(L"Main.x"), nullptr);
        EXPECT_EQ(set.FindVariable(L"Main.x")->GetRefCount(), 1);
        EXPECT_EQ(set.GetArraySize(L"Main.buf"), 4);
    }
    EXPECT_EQ(set.GetCount(), 0u);
    BVMacroScope none(&set, nullptr);  // without a macro nothing happens
    EXPECT_EQ(set.GetCount(), 0u);
}

TEST_F(VarManagerTest, AddingRefusesDuplicateKeys) {
    Variable* buf = set.AddVariable(L"buf[20]", VAR_STRING, L"");
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(buf->GetName(), L"buf");
    EXPECT_EQ(buf->GetArraySize(), 20);
    EXPECT_EQ(set.AddVariable(L"buf", VAR_STRING, L""), nullptr);
    EXPECT_EQ(set.AddVariable(L"BUF[30]", VAR_BYTE, L""), nullptr);
    EXPECT_NE(set.AddVariable(L"buf", VAR_BYTE, L"Main"), nullptr);

    EXPECT_NE(set.AddLocalCopy(*main.GetLocal(1), L"Main2"), nullptr);
    EXPECT_EQ(set.GetArraySize(L"Main2.buf"), 4);
    EXPECT_EQ(set.AddLocalCopy(*main.GetLocal(1), L"MAIN2"), nullptr);
    EXPECT_TRUE(set.AddReturnVariable(VAR_LONG, L"M"));
    EXPECT_FALSE(set.AddReturnVariable(VAR_LONG, L"m"));

    set.AddBoolConstants();
    set.AddBoolConstants();
    Variable* t = set.FindVariable(L"TRUE");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsConstant());
    EXPECT_EQ(t->GetType(), VAR_BOOL);
    EXPECT_EQ(set.GetInitialValue(L"true").integer, 1);
    EXPECT_EQ(set.GetValueTextOf(L"false", false), L"0");
    EXPECT_EQ(set.GetValueTextOf(L"false", true), L"0");
}

TEST_F(VarManagerTest, ReleaseAndRemoval) {
    set.AddVariable(L"g", VAR_BYTE, L"");
    set.AddVariable(L"$PORTA", VAR_BYTE, L"");
    set.AddVariable(L"l", VAR_BYTE, L"Main");
    set.AddRef(L"l[5]", L"MAIN");
    EXPECT_FALSE(set.ReleaseVariable(L"nope", L"", false));
    EXPECT_TRUE(set.ReleaseVariable(L"l", L"Main", false));
    EXPECT_TRUE(set.HasVariable(L"Main.l"));
    EXPECT_TRUE(set.ReleaseVariable(L"l", L"Main", false));
    EXPECT_FALSE(set.HasVariable(L"Main.l"));

    set.AddVariable(L"l", VAR_BYTE, L"Main");
    set.AddRef(L"l", L"Main");
    EXPECT_TRUE(set.Release(set.FindVariable(L"Main.l"), true));  // forced: removed at once
    EXPECT_FALSE(set.HasVariable(L"Main.l"));
    EXPECT_FALSE(set.Release(nullptr, false));

    set.AddVariable(L"l", VAR_BYTE, L"Main");
    set.RemoveLocals();
    EXPECT_EQ(Keys(set), (std::vector<std::wstring>{L"G", L"$PORTA"}));
    set.RemoveChipVariables();
    EXPECT_EQ(Keys(set), (std::vector<std::wstring>{L"G"}));
    set.RemoveAll();
    EXPECT_EQ(set.GetCount(), 0u);
}

TEST_F(VarManagerTest, RenameMovesAndNeverOverwrites) {
    Variable* arr = set.AddVariable(L"table[8]", VAR_BYTE, L"");
    set.AddVariable(L"other", VAR_BYTE, L"");
    set.AddVariable(L"last", VAR_BYTE, L"");
    EXPECT_FALSE(set.RenameVariable(L"missing", L"x", VAR_BYTE));

    EXPECT_TRUE(set.RenameVariable(L"table[8]", L"values[8]", VAR_UINT16));
    EXPECT_EQ(set.FindVariable(L"values"), arr);
    EXPECT_FALSE(set.HasVariable(L"table"));
    EXPECT_FALSE(arr->IsArray());  // the caller sets the size again
    EXPECT_EQ(arr->GetType(), VAR_UINT16);
    EXPECT_EQ(Keys(set), (std::vector<std::wstring>{L"OTHER", L"LAST", L"VALUES"}));

    // Onto another member's key the rename is refused and nothing changes.
    EXPECT_FALSE(set.RenameVariable(L"values", L"Other", VAR_FLOAT));
    EXPECT_EQ(set.FindVariable(L"values"), arr);
    EXPECT_EQ(arr->GetType(), VAR_UINT16);
    EXPECT_EQ(set.GetCount(), 3u);

    // A change of case keeps the member where it is; a macro part moves it to the macro.
    EXPECT_TRUE(set.RenameVariable(L"other", L"OTHER", VAR_BYTE));
    EXPECT_EQ(set.FindVariable(L"other")->GetName(), L"OTHER");
    EXPECT_EQ(Keys(set), (std::vector<std::wstring>{L"OTHER", L"LAST", L"VALUES"}));
    EXPECT_TRUE(set.RenameVariable(L"last", L"Main.last", VAR_BYTE));
    EXPECT_TRUE(set.FindVariable(L"Main.last")->IsLocal());
    EXPECT_FALSE(set.RenameVariable(L"values", L"main.LAST", VAR_BYTE));
}

TEST_F(VarManagerTest, PerNameAccess) {
    set.AddVariable(L"s[10]", VAR_STRING, L"");
    EXPECT_TRUE(set.IsStringVar(L"s"));
    EXPECT_FALSE(set.IsFloatVar(L"s"));
    EXPECT_EQ(set.GetVarType(L"none"), VAR_NONE);
    EXPECT_EQ(set.GetArraySize(L"none"), 0);
    set.SetArraySize(L"s", 12);
    EXPECT_EQ(set.GetArraySize(L"S[3]"), 12);
    set.SetDescription(L"s", L"name */");
    EXPECT_EQ(set.GetDescriptionOf(L"s"), L"name +/");
    EXPECT_EQ(set.GetDescription(L"none"), L"");
    VarValue v;
    v.text = L"hi";
    set.SetInitialValue(L"s", v, L"\"hi\"");
    EXPECT_TRUE(set.IsInitialised(L"s"));
    EXPECT_EQ(set.GetValueTextOf(L"s", true), L"\"hi\"");
    set.SetConstantValue(L"s", v, L"\"hi\"");
    EXPECT_TRUE(set.FindVariable(L"s")->IsConstant());
    set.ClearValue(L"s");
    EXPECT_FALSE(set.IsInitialised(L"s"));
    EXPECT_FALSE(set.IsInitialised(L"none"));
    set.SetInitialValue(L"none", v, L"x");  // nothing for a missing name
    EXPECT_EQ(set.GetInitialValue(L"none"), VarValue());
}

TEST_F(VarManagerTest, ChipRegistersComeFromTheChipsPorts) {
    set.AddChipVariables(&doc);  // no chip yet: nothing
    EXPECT_EQ(set.GetCount(), 0u);

    TestChip chip({L"PORTA", L"PORTB", L"", L"PORTC", L"PORTD"});
    doc.chip = &chip;
    set.AddChipVariables(&doc);
    EXPECT_EQ(Keys(set), (std::vector<std::wstring>{L"$PORTA", L"$PORTB", L"$PORTC", L"$PORTD"}));
    EXPECT_EQ(set.GetVarType(L"$PORTC"), VAR_BYTE);
    EXPECT_TRUE(set.FindVariable(L"$PORTC")->IsChipVariable());

    std::wstring missing = L"unchanged";
    EXPECT_TRUE(set.FindNextMissingChipVariable(&chip, L"", missing));
    EXPECT_EQ(missing, L"unchanged");

    // After a chip change the registers the new chip lacks are reported one by one.
    TestChip smaller({L"PORTB", L"PORTE"});
    set.AddVariable(L"plain", VAR_BYTE, L"");
    EXPECT_FALSE(set.FindNextMissingChipVariable(&smaller, L"", missing));
    EXPECT_EQ(missing, L"$PORTA");
    EXPECT_FALSE(set.FindNextMissingChipVariable(&smaller, missing, missing));
    EXPECT_EQ(missing, L"$PORTC");
    EXPECT_FALSE(set.FindNextMissingChipVariable(&smaller, missing, missing));
    EXPECT_EQ(missing, L"$PORTD");
    EXPECT_TRUE(set.FindNextMissingChipVariable(&smaller, missing, missing));
    EXPECT_TRUE(set.FindNextMissingChipVariable(&smaller, L"$PORTQ", missing));  // not in the set
    EXPECT_EQ(missing, L"$PORTD");
}

TEST_F(VarManagerTest, FillComboFilters) {
    TestChip chip({L"PORTA"});
    doc.chip = &chip;
    set.AddChipVariables(&doc);
    set.AddVariable(L"g", VAR_BYTE, L"");
    set.AddVariable(L"arr[3]", VAR_BYTE, L"");
    set.AddVariable(L"text[9]", VAR_STRING, L"");
    set.AddBoolConstants();
    BVMacroScope scope(&set, &main);

    struct Case {
        bool chip, constants, variables, globals, locals;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {true,
         true,
         true,
         true,
         true,
         {L"$PORTA", L"g", L"arr[3]", L"text", L"true", L"false", L"Main.x", L"Main.buf[4]", L"Main.p",
          L"Main.Return"}},
        {false, false, true, true, false, {L"g", L"arr[3]", L"text"}},
        {true, false, true, true, false, {L"$PORTA", L"g", L"arr[3]", L"text"}},
        {false, true, false, true, true, {L"true", L"false"}},
        {false, false, true, false, true, {L"Main.x", L"Main.buf[4]", L"Main.p", L"Main.Return"}},
        {true, true, true, false, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> items = {L"stale"};
        EXPECT_EQ(set.FillCombo(items, c.chip, c.constants, c.variables, c.globals, c.locals), 10);
        EXPECT_EQ(items, c.names);
    }
}

TEST_F(VarManagerTest, StoreAndLoadLeaveNoMacroMembers) {
    TestChip chip({L"PORTA", L"PORTB"});
    doc.chip = &chip;
    set.AddChipVariables(&doc);
    set.AddVariable(L"zeta", VAR_LONG, L"");
    set.AddVariable(L"alpha[3]", VAR_BYTE, L"")->SetElementWatched(true, 1);
    std::vector<std::uint8_t> bytes;
    {
        BVMacroScope scope(&set, &main);
        set.FindVariable(L"Main.x")->SetWatched(true);
        set.FindVariable(L"Main.buf")->SetElementWatched(true, 2);
        set.FindVariable(L"Main.Return")->SetWatched(true);  // a string is watched as a whole
        doc.watchNames = {L"MAIN.X"};
        bytes = Store(set);
        EXPECT_EQ(Keys(set), (std::vector<std::wstring>{L"ZETA", L"ALPHA", L"$PORTA", L"$PORTB"}));
        // Storing twice lists each watched name once.
        BVMacroScope again(&set, &main);
        set.FindVariable(L"Main.x")->SetWatched(true);
        Store(set);
    }
    EXPECT_EQ(doc.watchNames, (std::vector<std::wstring>{L"MAIN.X", L"MAIN.BUF[2]", L"MAIN.RETURN"}));

    // Loading: members in file order, watched locals from the document's names, locals
    // dropped again, chip registers of the current chip added.
    TestChip next({L"PORTC"});
    doc.chip = &next;
    VarManager loaded;
    loaded.SetDocument(&doc);
    Load(loaded, bytes);
    EXPECT_EQ(Keys(loaded), (std::vector<std::wstring>{L"ZETA", L"ALPHA", L"$PORTC"}));
    EXPECT_TRUE(loaded.FindVariable(L"alpha")->IsElementWatched(1));
    EXPECT_EQ(loaded.GetArraySize(L"alpha"), 3);
}

TEST_F(VarManagerTest, FileLayoutOfTheSet) {
    set.AddVariable(L"b", VAR_BYTE, L"");
    set.AddVariable(L"a", VAR_BYTE, L"");
    const auto bytes = Store(set);
    // Count, then key and object: a new class record first, a class back reference after.
    ASSERT_GE(bytes.size(), 2u + 5 + 2 + 2 + 2 + 8);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    const std::vector<std::uint8_t> key = {0xFF, 0xFE, 0xFF, 0x01, 'B', 0};
    EXPECT_TRUE(std::equal(key.begin(), key.end(), bytes.begin() + 2));
    const std::vector<std::uint8_t> classRecord = {0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'V',
                                                   'a',  'r',  'i',  'a',  'b',  'l',  'e'};
    EXPECT_TRUE(std::equal(classRecord.begin(), classRecord.end(), bytes.begin() + 8));

    VarManager copy;
    Load(copy, bytes);
    EXPECT_EQ(Keys(copy), (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_EQ(Store(copy), bytes);
}

TEST_F(VarManagerTest, AFileThatGivesOneMemberTwiceIsRefused) {
    set.AddVariable(L"a", VAR_BYTE, L"");
    auto bytes = Store(set);
    // Append a second entry whose object is a back reference to the first (index 2: the
    // class record is 1, the first object 2).
    bytes[0] = 2;
    const std::vector<std::uint8_t> entry = {0xFF, 0xFE, 0xFF, 0x01, 'C', 0, 0x02, 0x00};
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    VarManager loaded;
    EXPECT_THROW(Load(loaded, bytes), plat::ArchiveException);
    EXPECT_EQ(Keys(loaded), (std::vector<std::wstring>{L"A"}));
}
