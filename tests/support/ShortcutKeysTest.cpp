// Key names and shortcut texts of accelerator tables.
#include <gtest/gtest.h>

#include <memory>

#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/ShortcutKeys.h"

namespace {

// Each row pairs a key code with the text expected back from GetVirtualKeyName. Letters and digits
// are their own key codes, and function keys count up from 0x70, so 0x70 + 4 is F5.
TEST(ShortcutKeys, KeyNames) {
    const struct {
        UINT key;
        const wchar_t* name;
    } cases[] = {
        {VK_SHIFT, L"Shift"},
        {VK_CONTROL, L"Ctrl"},
        {VK_MENU, L"Alt"},
        {0x70 + 4, L"F5"},
        {VK_F24, L"F24"},
        {'A', L"A"},
        {'7', L"7"},
        {VK_RETURN, L"Enter"},
        {VK_ESCAPE, L"Esc"},
        {VK_BACK, L"Backspace"},
        {VK_SPACE, L"Space"},
        {VK_TAB, L"Tab"},
        // The navigation block, not the keypad, and the case rule of the names.
        {VK_DELETE, L"Delete"},
        {VK_INSERT, L"Insert"},
        {VK_HOME, L"Home"},
        {VK_END, L"End"},
        {VK_PRIOR, L"Page up"},
        {VK_NEXT, L"Page down"},
        {VK_LEFT, L"Left"},
        {VK_UP, L"Up"},
        {VK_RIGHT, L"Right"},
        {VK_DOWN, L"Down"},
        // The keypad keeps its own names.
        {VK_DECIMAL, L"Num del"},
        {VK_NUMPAD0 + 3, L"Num 3"},
        {VK_ADD, L"Num +"},
        {VK_MULTIPLY, L"Num *"},
        {VK_DIVIDE, L"/"},
        // 0x29 to 0x2C get no extended bit: print screen is named by its plain scan code.
        {VK_SNAPSHOT, L"Sys req"},
        {VK_CAPITAL, L"Caps lock"},
        {VK_SCROLL, L"Scroll lock"},
        {VK_RSHIFT, L"Right shift"},
        {VK_OEM_COMMA, L","},
        {VK_OEM_1, L";"},
    };
    // The key code goes into the failure message because a wrong or empty name alone would not
    // show which row failed.
    for (const auto& c : cases) EXPECT_EQ(GetVirtualKeyName(c.key), c.name) << "key " << c.key;

    // Keys the layout has no name for.
    for (UINT key : {0u, VK_SELECT, VK_PRINT, VK_EXECUTE, VK_HELP, VK_LWIN, VK_APPS, VK_SEPARATOR, 0xFFu, 0x1234u})
        EXPECT_EQ(GetVirtualKeyName(key), L"") << "key " << key;
}

// The output order is fixed and does not depend on how the flags are combined in a row: FALT,
// FCONTROL and FSHIFT with K still give Shift+Ctrl+Alt+K.
TEST(ShortcutKeys, ModifiersComeInTheOrderShiftCtrlAlt) {
    const AcceleratorTable table = {
        {FVIRTKEY | FCONTROL | FSHIFT, 0x74, 100},  // Ctrl+Shift+F5
        {FVIRTKEY | FALT | FCONTROL | FSHIFT, 'K', 101},
        {FVIRTKEY | FALT, VK_DELETE, 102},
        {FVIRTKEY, VK_F1 + 8, 103},
    };
    ShortcutMap map;
    EXPECT_TRUE(BuildAcceleratorKeyTexts(&table, map));
    const ShortcutMap expected = {
        {100, L"Shift+Ctrl+F5"}, {101, L"Shift+Ctrl+Alt+K"}, {102, L"Alt+Delete"}, {103, L"F9"}};
    EXPECT_EQ(map, expected);
}

// Command 57634 has two keys, and the earlier row wins, so it reads Ctrl+C and not Ctrl+Insert.
// Commands 200 and 201 have keys without a name and must get no map entry at all, not even a bare
// "Ctrl+".
TEST(ShortcutKeys, FirstTextOfACommandStaysAndNamelessKeysAddNothing) {
    const AcceleratorTable table = {
        {FVIRTKEY | FCONTROL, 'C', 57634},
        {FVIRTKEY | FCONTROL, VK_INSERT, 57634},
        {FVIRTKEY | FCONTROL, VK_LWIN, 200},  // no name on the layout
        {FVIRTKEY, VK_SELECT, 201},
        {0, 'q', 300},          // a character key
        {FCONTROL, 0xE9, 301},  // its low byte in the ANSI code page
    };
    // The map starts with an entry the table does not mention, which shows that building adds to
    // the map and does not clear it.
    ShortcutMap map = {{57635, L"kept"}};
    EXPECT_TRUE(BuildAcceleratorKeyTexts(&table, map));
    // Rows without FVIRTKEY hold a character, not a key code, so q keeps its lower case.
    const ShortcutMap expected = {{300, L"q"}, {301, L"Ctrl+\u00e9"}, {57634, L"Ctrl+C"}, {57635, L"kept"}};
    EXPECT_EQ(map, expected);
}

TEST(ShortcutKeys, EmptyOrMissingTables) {
    ShortcutMap map = {{1, L"x"}};
    // An empty table counts as success and leaves the map alone; a null table is reported as
    // failure.
    const AcceleratorTable empty;
    EXPECT_TRUE(BuildAcceleratorKeyTexts(&empty, map));
    EXPECT_EQ(map.size(), 1u);
    EXPECT_FALSE(BuildAcceleratorKeyTexts(nullptr, map));

    // A library made in memory with two tables: 7 is empty, and 8 maps F1 to command 9. Id 6 is
    // absent on purpose.
    const LanguageLibrary library(L"test", {}, {{7, {}}, {8, {{FVIRTKEY, VK_F1, 9}}}});
    EXPECT_TRUE(LoadAcceleratorKeyTexts(&library, 7, map));
    EXPECT_EQ(map.size(), 1u);
    EXPECT_FALSE(LoadAcceleratorKeyTexts(&library, 6, map));
    EXPECT_FALSE(LoadAcceleratorKeyTexts(nullptr, 8, map));
    EXPECT_FALSE(LoadAcceleratorKeyTexts(&library, 0x10000, map));  // low 16 bits 0
    EXPECT_TRUE(LoadAcceleratorKeyTexts(&library, 0x20008, map));   // low 16 bits 8
    EXPECT_EQ(map.at(9), L"F1");
}

TEST(ShortcutKeys, MainFrameTableOfTheEnglishLibrary) {
    const auto library = LanguageLibrary::Load(plat::ProgramPath(LanguageLibraryFileName(L"ENGB")));
    // The library is dereferenced below, so the test has to stop here if loading fails.
    ASSERT_TRUE(library);
    ShortcutMap map;
    ASSERT_TRUE(LoadAcceleratorKeyTexts(library.get(), 128, map));
    const ShortcutMap expected = {
        {32773, L"Delete"}, {32955, L"F4"},        {32960, L"F9"},      {32967, L"F3"},     {32968, L"F2"},
        {33206, L"Ctrl+B"}, {33222, L"Ctrl+Down"}, {33223, L"Ctrl+Up"}, {57607, L"Ctrl+P"}, {57634, L"Ctrl+C"},
        {57635, L"Ctrl+X"}, {57637, L"Ctrl+V"},    {57636, L"Ctrl+F"},  {57641, L"Ctrl+H"},
    };
    // The map has 14 entries for 17 table rows, because the second keys of three commands are
    // dropped.
    EXPECT_EQ(map, expected);
    // The second keys of copy, cut and paste are there too.
    const AcceleratorTable& table = *library->GetAcceleratorTable(128);
    EXPECT_EQ(table.size(), 17u);
    // This row is Shift+Delete for 57635, yet the map shows Ctrl+X, so the Ctrl+X row has to come
    // earlier in the table.
    EXPECT_EQ(table[3], (ACCEL{FVIRTKEY | FSHIFT | FNOINVERT, static_cast<WORD>(VK_DELETE), 57635}));
}

}  // namespace
