// What a drop-down browser inserts for a chosen reference, and where the caret goes.
#include <gtest/gtest.h>

#include <functional>

#include "explorer/MacroTreeReference.h"
#include "platform/text/Text.h"

namespace {

TEST(ExplorerReference, ShortTextAndCaret) {
    const std::function<bool(const std::wstring&)> isString = [](const std::wstring& name) {
        return name.rfind(L"s[", 0) == 0 || name.find(L".s[") != std::wstring::npos;
    };
    struct Case {
        const wchar_t* full;
        bool document;
        const wchar_t* shortText;
        size_t caret;
    };
    const Case cases[] = {
        {L"count", true, L"count", 5},
        {L"main.loc", true, L".loc", 4},  // from the first "." on
        {L"a.b.c", true, L".b.c", 4},
        {L"arr[4]", true, L"arr[]", 4},  // an array: the brackets, caret between them
        {L"arr[4]", false, L"arr", 3},   // no document: nothing appended
        {L"s[20]", true, L"s", 1},       // a string: the bare name
        {L"main.s[20]", true, L".s", 2},
        {L"Macro()", true, L"Macro()", 6},  // caret between the parentheses
        {L"[x]", true, L"[x]", 1},          // a "[" in first place is kept
        {L"", true, L"", 0},
    };
    for (const Case& c : cases) {
        const MacroTreeReference r =
            MakeMacroTreeReference(c.full, c.document ? isString : std::function<bool(const std::wstring&)>());
        EXPECT_EQ(r.fullReference, c.full);
        EXPECT_EQ(r.shortText, c.shortText) << plat::ToUtf8(c.full);
        EXPECT_EQ(MacroTreeReferenceCaret(r.shortText), c.caret) << plat::ToUtf8(c.full);
    }
}

}  // namespace
