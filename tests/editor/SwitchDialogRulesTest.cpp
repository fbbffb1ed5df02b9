// The switch dialog's rules: the ticks it opens with, the boxes a case with icons locks, the
// tick that always stays, and the checks of the expression and of the case values.
#include <gtest/gtest.h>

#include "editor/SwitchDialogRules.h"
#include "platform/text/Text.h"

namespace {

using namespace icondlg;

CaseFlags Flags(std::initializer_list<int> on) {
    CaseFlags f{};
    for (int i : on) f[static_cast<size_t>(i)] = true;
    return f;
}

TEST(SwitchDialogRules, TheCasesThatExistStartTickedAndACaseWithIconsCannotBeUnticked) {
    EXPECT_EQ(InitialCaseTicks(3), Flags({0, 1, 2}));
    EXPECT_EQ(InitialCaseTicks(10), Flags({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(InitialCaseTicks(0), Flags({}));
    // Case 1 holds icons; case 4 would too, but it does not exist.
    const CaseFlags enabled = CaseBoxesEnabled(3, Flags({1, 4}));
    EXPECT_EQ(enabled, Flags({0, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(SwitchDialogRules, UntickingTheLastCaseTicksTheFirstAgain) {
    struct Row {
        CaseFlags clicked, result;
    } rows[] = {
        {Flags({}), Flags({0})},
        {Flags({3}), Flags({3})},
        {Flags({0, 9}), Flags({0, 9})},
    };
    for (const Row& r : rows) EXPECT_EQ(UpdateCaseTicks(r.clicked), r.result);
}

TEST(SwitchDialogRules, TheExpressionMustBeGivenAndTheCasesBeDistinctConstants) {
    const ValidatorData expression = SwitchExpressionValidator();
    EXPECT_EQ(expression.checks, static_cast<std::uint32_t>(kValNonEmpty));
    EXPECT_EQ(expression.settings, static_cast<std::uint32_t>(kValNonEmpty));
    EXPECT_EQ(expression.exactType, 7);
    ValidatorData value = SwitchCaseValidator();
    EXPECT_EQ(value.checks, static_cast<std::uint32_t>(kValNonEmpty | kValConstant | kValDistinct));
    EXPECT_EQ(value.exactType, 7);

    // Checked in a list: distinct constants pass, a repeated one, a variable or an empty one do
    // not, and a switched-off record passes whatever it holds.
    struct Row {
        std::vector<std::pair<const wchar_t*, bool>> cases;  // text, ticked
        int firstInvalid;
    } rows[] = {
        {{{L"1", true}, {L"2", true}, {L"10", true}}, -1},
        {{{L"1", true}, {L"1", true}}, 0},  // the first of a repeated pair is named
        {{{L"1", true}, {L"", true}}, 1},
        {{{L"1", true}, {L"1 +", false}}, -1},
    };
    for (const Row& r : rows) {
        ValidatorList list;
        for (const auto& [text, ticked] : r.cases) {
            ValidatorData record = SwitchCaseValidator();
            record.grammar = L"@exp";
            record.text = text;
            if (!ticked) SwitchOffRecord(record);
            list.Add(record);
        }
        EXPECT_EQ(list.FindFirstInvalid(), r.firstInvalid) << plat::ToUtf8(r.cases.back().first);
    }
}

}  // namespace
