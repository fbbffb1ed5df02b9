// Field validation: the record checks, their results and messages, groups and circular
// definitions.
#include <gtest/gtest.h>

#include "model/BVCalculationCmd.h"
#include "model/IconFixture.h"
#include "model/ValidatorData.h"

using namespace icontest;

namespace {

class ValidatorTest : public ::testing::Test {
protected:
    ValidatorTest() {
        project.Global(L"a", VAR_BYTE, 3);
        project.Global(L"f", VAR_FLOAT, 2);
        Variable* k1 = project.doc.globals.AddVariable(L"K1", VAR_BYTE, L"");
        VarValue v;
        k1->SetConstantValue(v, L"K2 + 1");
        Variable* k2 = project.doc.globals.AddVariable(L"K2", VAR_BYTE, L"");
        k2->SetConstantValue(v, L"K1 * 2");
        Variable* k3 = project.doc.globals.AddVariable(L"K3", VAR_BYTE, L"");
        v.integer = 4;
        k3->SetConstantValue(v, L"4");
    }

    // One record in a list, checked; the stored copy.
    ValidatorData Check(const std::wstring& text, std::uint32_t checks, std::uint32_t settings,
                        std::function<void(ValidatorData&)> more = nullptr) {
        ValidatorList list;
        ValidatorData r;
        r.ownerMacro = &project.main;
        r.grammar = L"@exp";
        r.text = text;
        r.checks = checks;
        r.settings = settings;
        r.checkRequested = true;
        if (more) more(r);
        list.Add(r);
        list.Check(0);
        return list.GetAt(0);
    }

    Texts texts;
    Project project;
};

}  // namespace

TEST_F(ValidatorTest, RequiredConstantAndEmptyFields) {
    EXPECT_EQ(Check(L"", 0x14, 0x14).result, 6);
    ValidatorData variable = Check(L"a", 0x14, 0x14);
    EXPECT_EQ(variable.result, 8);
    EXPECT_EQ(variable.failedProperty, kValConstant);
    EXPECT_EQ(variable.GetResultMessage(), L"The value must be a constant.");
    EXPECT_EQ(Check(L"5", 0x14, 0x14).result, 0);
    EXPECT_EQ(Check(L"// 5", 0x14, 0x14).result, 6);  // a comment counts as empty
    EXPECT_EQ(Check(L"", 0x4, 0).result, 0);
    EXPECT_EQ(Check(L"x", 0x2, 0x2).result, 7);
    EXPECT_EQ(Check(L"anything", 0x1, 0x1).result, 0);
    EXPECT_EQ(Check(L"a", kValPlainVariable, kValPlainVariable).result, 0);
    EXPECT_EQ(Check(L"a + 1", kValTemporary, kValTemporary).result, 0);
    ValidatorData parse = Check(L"a +", 0, 0);
    EXPECT_EQ(parse.result, 2);
    EXPECT_EQ(parse.parseError, 4);
    EXPECT_FALSE(parse.message.empty());

    // Neither bit: an empty text leaves the stored result as it was.
    ValidatorList list;
    ValidatorData r;
    r.result = 5;
    r.checkRequested = true;
    list.Add(r);
    EXPECT_EQ(list.Check(0), 0);
    EXPECT_EQ(list.GetAt(0).result, 5);
    // Without a request the stored result is returned untested.
    list.GetAt(0).checkRequested = false;
    EXPECT_EQ(list.Check(0), 5);
}

TEST_F(ValidatorTest, RangeIsTestedOnTheFreshValue) {
    ValidatorData big = Check(L"70000", 0x1000, 0x1000, [](ValidatorData& r) { r.rangeHigh = 65535; });
    EXPECT_EQ(big.result, 8);
    EXPECT_EQ(big.failedProperty, kValRange);
    EXPECT_EQ(big.GetResultMessage(), L"The value must lie between 0 and 65535.");
    EXPECT_EQ(Check(L"65535", 0x1000, 0x1000, [](ValidatorData& r) { r.rangeHigh = 65535; }).result, 0);
    // A variable is not constant, so no range applies.
    EXPECT_EQ(Check(L"a", 0x1000, 0x1000, [](ValidatorData& r) { r.rangeHigh = 1; }).result, 0);
}

TEST_F(ValidatorTest, TypesAndGroups) {
    ValidatorData exact = Check(L"1.5", 0, 0, [](ValidatorData& r) { r.exactType = VAR_BYTE; });
    EXPECT_EQ(exact.result, 5);
    EXPECT_EQ(Check(L"\"ab\"", 0, 0, [](ValidatorData& r) { r.assignType = VAR_BYTE; }).result, 4);
    EXPECT_EQ(Check(L"\"a\"", kValStringConstant, 0, [](ValidatorData& r) { r.assignType = VAR_BYTE; }).result, 0);

    // Two records of one group evaluating to 3 and 3.0 are equal.
    ValidatorList list;
    for (const wchar_t* text : {L"3", L"3.0", L"4"}) {
        ValidatorData r;
        r.ownerMacro = &project.main;
        r.grammar = L"@exp";
        r.text = text;
        r.group = 1;
        r.checks = kValDistinct;
        r.checkRequested = true;
        list.Add(r);
    }
    EXPECT_EQ(list.Check(0), 3);
    EXPECT_EQ(list.Check(2), 0);
    EXPECT_EQ(list.FindFirstInvalid(), 0);
    EXPECT_EQ(list.GetAt(0).GetResultMessage(), L"This value is already used by another entry.");
}

TEST_F(ValidatorTest, NamesAndCircularDefinitions) {
    // Names are read as declarations, not parsed as expressions.
    auto name = [](ValidatorData& r) { r.grammar.clear(); };
    EXPECT_EQ(Check(L"$PORTB", kValChipName, kValChipName, name).result, 0);
    EXPECT_EQ(Check(L"PORTB", kValChipName, kValChipName, name).result, 8);
    EXPECT_EQ(Check(L"Main", kValMacroName, kValMacroName, name).result, 0);
    ValidatorData missing = Check(L"Nope", kValMacroName, kValMacroName, name);
    EXPECT_EQ(missing.result, 8);
    EXPECT_EQ(missing.GetResultMessage(), L"The name must be a macro of this program.");
    EXPECT_EQ(Check(L"buf[4]", kValDeclaration | kValHasSizes, kValDeclaration | kValHasSizes, name).result, 0);
    ValidatorData sized = Check(L"buf[4]", kValDeclaration | kValHasSizes, kValDeclaration, name);
    EXPECT_EQ(sized.failedProperty, kValHasSizes);
    EXPECT_EQ(Check(L"1 + 2", kValDeclaration, kValDeclaration, name).result, 8);

    ValidatorData circular =
        Check(L"K2 + 1", kValNotCircular, kValNotCircular, [](ValidatorData& r) { r.definedName = L"K1"; });
    EXPECT_EQ(circular.result, 2);
    EXPECT_NE(circular.message.find(L"Circular definition : "), std::wstring::npos);
    EXPECT_EQ(
        Check(L"K3 + K3", kValNotCircular, kValNotCircular, [](ValidatorData& r) { r.definedName = L"K9"; }).result, 0);
}

TEST_F(ValidatorTest, ListsAndSets) {
    ValidatorList list;
    ValidatorData& shared = list.GetAt(-1);
    shared.text = L"changed";
    shared.result = 9;
    EXPECT_EQ(list.GetAt(-1).result, 0);
    EXPECT_TRUE(list.GetAt(5).text.empty());

    BVCalculationCmd icon;
    icon.AddCalculation(L"a = 1");
    ValidatorList texts;
    EXPECT_TRUE(icon.GetSearchTexts(texts));
    ASSERT_EQ(texts.GetCount(), 3);
    EXPECT_EQ(texts.GetAt(2).text, L"a = 1");
    EXPECT_EQ(texts.GetAt(2).grammar, L"@set");

    // Find-and-replace changes the comment through the base's second record.
    texts.GetAt(1).text = L"new comment";
    texts.GetAt(1).checkRequested = true;
    EXPECT_TRUE(icon.SetSearchTexts(texts));
    EXPECT_EQ(icon.GetComment(), L"new comment");
    EXPECT_TRUE(icon.GetFlag(kFlagModified, 0));

    ValidatorListSet set;
    set.Merge(&icon, texts);
    BVCalculationCmd other;
    ValidatorList second;
    other.GetSearchTexts(second);
    set.Merge(&other, second);
    set.Merge(&icon, texts);  // appended to the icon's own list
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetAt(0).GetCount(), 6);
    EXPECT_EQ(set.FindListOfIcon(&other), 1);
    EXPECT_EQ(set.GetValidator(7, 0).text, L"");
    int record = 0;
    EXPECT_EQ(set.FindFirstInvalid(record), -1);
    EXPECT_EQ(record, -1);
}
