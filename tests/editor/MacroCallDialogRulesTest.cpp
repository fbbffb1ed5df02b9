// The macro call dialogs' rules: the macros a component lists, the shown parameter names and
// the arguments each row keeps when the macro changes.
#include <gtest/gtest.h>

#include "editor/MacroCallDialogRules.h"

namespace {

using namespace icondlg;

TEST(MacroCallDialogRules, ComponentMacrosSkipPrivateOnesAndKeepTheirItemValues) {
    const std::vector<std::wstring> signatures = {L"Read As Byte|ReadAsByte|BYTE", L"Sample", L"|Hidden|void",
                                                  L"Enable|Enable|void", L"Odd|INT"};
    const std::vector<bool> hidden = {false, false, true, false, false};
    std::vector<ComponentFunctionInfo> functions(3);
    functions[0].name = L"Secret";
    functions[0].isPrivate = true;
    functions[1].name = L"Blink";
    functions[1].returnType = L"void";
    functions[2].name = L"Count";
    functions[2].returnType = L"INT";
    const std::vector<ComponentMacroEntry> entries = ListComponentMacros(signatures, hidden, functions);
    struct Row {
        std::wstring display, name, type;
        int item;
    } expected[] = {
        {L"Read As Byte", L"ReadAsByte", L"BYTE", 0},
        {L"Sample", L"Sample", L"void", 1},  // no "|": the whole text, and "void"
        {L"Enable", L"Enable", L"void", 3},  // the private macro 2 is not listed
        {L"", L"", L"INT", 4},               // one "|": only the type
        {L"Blink", L"Blink", L"void", -2},   // the private function still counts
        {L"Count", L"Count", L"INT", -3},
    };
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].display, expected[i].display);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].returnType, expected[i].type);
        EXPECT_EQ(entries[i].itemValue, expected[i].item);
    }
}

TEST(MacroCallDialogRules, ParametersAreShownWithoutTheirArraySize) {
    const std::pair<std::wstring, std::wstring> rows[] = {
        {L"buf[8]", L"buf"}, {L"m[2][3]", L"m"}, {L"plain", L"plain"}, {L"[x]", L"[x]"}, {L"", L""}};
    for (const auto& [name, shown] : rows) EXPECT_EQ(ParameterDisplayName(name), shown);
}

TEST(MacroCallDialogRules, TypedArgumentsStayByRowAndNewRowsTakeTheIconsArguments) {
    const std::vector<std::wstring> icon = {L"a", L"b", L"c", L"d"};
    // Three typed rows, a macro with two parameters: the first two stay.
    EXPECT_EQ(CarryOverArguments({L"x", L"y", L"z"}, icon, 2), (std::vector<std::wstring>{L"x", L"y"}));
    // One typed row, four parameters: the rest from the icon.
    EXPECT_EQ(CarryOverArguments({L"x"}, icon, 4), (std::vector<std::wstring>{L"x", L"b", L"c", L"d"}));
    // More parameters than anything known: empty.
    EXPECT_EQ(CarryOverArguments({}, {L"a"}, 3), (std::vector<std::wstring>{L"a", L"", L""}));
    EXPECT_TRUE(CarryOverArguments({L"x"}, icon, 0).empty());
}

}  // namespace
