#include "support/ShortcutKeys.h"

#include <array>
#include <utility>

#include "platform/text/Text.h"
#include "support/LanguageText.h"

namespace {

// The English (United States) layout: virtual-key code to scan code, as the layout maps
// them; 0 where the layout has no key.
constexpr std::array<BYTE, 256> MakeScanCodes() {
    std::array<BYTE, 256> scan{};
    const std::pair<UINT, BYTE> fixed[] = {
        {VK_CANCEL, 0x46},   {VK_BACK, 0x0E},      {VK_TAB, 0x0F},       {VK_CLEAR, 0x4C},      {VK_RETURN, 0x1C},
        {VK_SHIFT, 0x2A},    {VK_CONTROL, 0x1D},   {VK_MENU, 0x38},      {VK_PAUSE, 0x45},      {VK_CAPITAL, 0x3A},
        {VK_ESCAPE, 0x01},   {VK_SPACE, 0x39},     {VK_PRIOR, 0x49},     {VK_NEXT, 0x51},       {VK_END, 0x4F},
        {VK_HOME, 0x47},     {VK_LEFT, 0x4B},      {VK_UP, 0x48},        {VK_RIGHT, 0x4D},      {VK_DOWN, 0x50},
        {VK_SNAPSHOT, 0x54}, {VK_INSERT, 0x52},    {VK_DELETE, 0x53},    {VK_LWIN, 0x5B},       {VK_RWIN, 0x5C},
        {VK_APPS, 0x5D},     {VK_MULTIPLY, 0x37},  {VK_ADD, 0x4E},       {VK_SUBTRACT, 0x4A},   {VK_DECIMAL, 0x53},
        {VK_DIVIDE, 0x35},   {VK_NUMLOCK, 0x45},   {VK_SCROLL, 0x46},    {VK_LSHIFT, 0x2A},     {VK_RSHIFT, 0x36},
        {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0x1D},  {VK_LMENU, 0x38},     {VK_RMENU, 0x38},      {VK_OEM_1, 0x27},
        {VK_OEM_PLUS, 0x0D}, {VK_OEM_COMMA, 0x33}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
        {VK_OEM_3, 0x29},    {VK_OEM_4, 0x1A},     {VK_OEM_5, 0x2B},     {VK_OEM_6, 0x1B},      {VK_OEM_7, 0x28},
        {VK_OEM_102, 0x56},
    };
    for (const auto& [vk, code] : fixed) scan[vk] = code;
    const BYTE digits[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    for (UINT i = 0; i < 10; ++i) scan['0' + i] = digits[i];
    const BYTE letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                              0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (UINT i = 0; i < 26; ++i) scan['A' + i] = letters[i];
    const BYTE keypad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (UINT i = 0; i < 10; ++i) scan[VK_NUMPAD0 + i] = keypad[i];
    const BYTE functions[24] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,
                                0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};
    for (UINT i = 0; i < 24; ++i) scan[VK_F1 + i] = functions[i];
    return scan;
}

constexpr std::array<BYTE, 256> kScanCodes = MakeScanCodes();

struct KeyName {
    UINT scan;  // with 0x100 for the extended keys
    const wchar_t* name;
};

// The layout's names of keys that produce no character.
constexpr KeyName kKeyNames[] = {
    {0x01, L"Esc"},
    {0x0E, L"Backspace"},
    {0x0F, L"Tab"},
    {0x1C, L"Enter"},
    {0x1D, L"Ctrl"},
    {0x2A, L"Shift"},
    {0x36, L"Right Shift"},
    {0x37, L"Num *"},
    {0x38, L"Alt"},
    {0x39, L"Space"},
    {0x3A, L"Caps Lock"},
    {0x3B, L"F1"},
    {0x3C, L"F2"},
    {0x3D, L"F3"},
    {0x3E, L"F4"},
    {0x3F, L"F5"},
    {0x40, L"F6"},
    {0x41, L"F7"},
    {0x42, L"F8"},
    {0x43, L"F9"},
    {0x44, L"F10"},
    {0x45, L"Pause"},
    {0x46, L"Scroll Lock"},
    {0x47, L"Num 7"},
    {0x48, L"Num 8"},
    {0x49, L"Num 9"},
    {0x4A, L"Num -"},
    {0x4B, L"Num 4"},
    {0x4C, L"Num 5"},
    {0x4D, L"Num 6"},
    {0x4E, L"Num +"},
    {0x4F, L"Num 1"},
    {0x50, L"Num 2"},
    {0x51, L"Num 3"},
    {0x52, L"Num 0"},
    {0x53, L"Num Del"},
    {0x54, L"Sys Req"},
    {0x57, L"F11"},
    {0x58, L"F12"},
    {0x64, L"F13"},
    {0x65, L"F14"},
    {0x66, L"F15"},
    {0x67, L"F16"},
    {0x68, L"F17"},
    {0x69, L"F18"},
    {0x6A, L"F19"},
    {0x6B, L"F20"},
    {0x6C, L"F21"},
    {0x6D, L"F22"},
    {0x6E, L"F23"},
    {0x76, L"F24"},
    {0x11C, L"Num Enter"},
    {0x11D, L"Right Ctrl"},
    {0x135, L"Num /"},
    {0x137, L"Prnt Scrn"},
    {0x138, L"Right Alt"},
    {0x145, L"Num Lock"},
    {0x146, L"Break"},
    {0x147, L"Home"},
    {0x148, L"Up"},
    {0x149, L"Page Up"},
    {0x14B, L"Left"},
    {0x14D, L"Right"},
    {0x14F, L"End"},
    {0x150, L"Down"},
    {0x151, L"Page Down"},
    {0x152, L"Insert"},
    {0x153, L"Delete"},
    {0x156, L"Help"},
    {0x15B, L"Left Windows"},
    {0x15C, L"Right Windows"},
    {0x15D, L"Application"},
};

// Keys that produce a character are named by it.
wchar_t CharacterOfScanCode(UINT scan) {
    constexpr std::wstring_view row1 = L"1234567890-=";  // 0x02..0x0D
    constexpr std::wstring_view row2 = L"QWERTYUIOP[]";  // 0x10..0x1B
    constexpr std::wstring_view row3 = L"ASDFGHJKL;'`";  // 0x1E..0x29
    constexpr std::wstring_view row4 = L"\\ZXCVBNM,./";  // 0x2B..0x35
    if (scan >= 0x02 && scan <= 0x0D) return row1[scan - 0x02];
    if (scan >= 0x10 && scan <= 0x1B) return row2[scan - 0x10];
    if (scan >= 0x1E && scan <= 0x29) return row3[scan - 0x1E];
    if (scan >= 0x2B && scan <= 0x35) return row4[scan - 0x2B];
    if (scan == 0x56) return L'\\';
    return 0;
}

// The layout's name of a key by scan code (bit 0x100: extended key), at most 19 characters.
std::wstring KeyNameText(UINT scan) {
    for (const KeyName& k : kKeyNames)
        if (k.scan == scan) return std::wstring(k.name).substr(0, 19);
    if (!(scan & 0x100))
        if (const wchar_t c = CharacterOfScanCode(scan)) return std::wstring(1, c);
    return {};
}

void AppendPart(std::wstring& text, const std::wstring& part) {
    if (!text.empty()) text += L'+';
    text += part;
}

struct NamedKey {
    const wchar_t* name;
    UINT code;
};

constexpr NamedKey kResourceNames[] = {
    {L"VK_CANCEL", VK_CANCEL},
    {L"VK_BACK", VK_BACK},
    {L"VK_TAB", VK_TAB},
    {L"VK_CLEAR", VK_CLEAR},
    {L"VK_RETURN", VK_RETURN},
    {L"VK_SHIFT", VK_SHIFT},
    {L"VK_CONTROL", VK_CONTROL},
    {L"VK_MENU", VK_MENU},
    {L"VK_PAUSE", VK_PAUSE},
    {L"VK_CAPITAL", VK_CAPITAL},
    {L"VK_ESCAPE", VK_ESCAPE},
    {L"VK_SPACE", VK_SPACE},
    {L"VK_PRIOR", VK_PRIOR},
    {L"VK_NEXT", VK_NEXT},
    {L"VK_END", VK_END},
    {L"VK_HOME", VK_HOME},
    {L"VK_LEFT", VK_LEFT},
    {L"VK_UP", VK_UP},
    {L"VK_RIGHT", VK_RIGHT},
    {L"VK_DOWN", VK_DOWN},
    {L"VK_SELECT", VK_SELECT},
    {L"VK_PRINT", VK_PRINT},
    {L"VK_EXECUTE", VK_EXECUTE},
    {L"VK_SNAPSHOT", VK_SNAPSHOT},
    {L"VK_INSERT", VK_INSERT},
    {L"VK_DELETE", VK_DELETE},
    {L"VK_HELP", VK_HELP},
    {L"VK_LWIN", VK_LWIN},
    {L"VK_RWIN", VK_RWIN},
    {L"VK_APPS", VK_APPS},
    {L"VK_MULTIPLY", VK_MULTIPLY},
    {L"VK_ADD", VK_ADD},
    {L"VK_SEPARATOR", VK_SEPARATOR},
    {L"VK_SUBTRACT", VK_SUBTRACT},
    {L"VK_DECIMAL", VK_DECIMAL},
    {L"VK_DIVIDE", VK_DIVIDE},
    {L"VK_NUMLOCK", VK_NUMLOCK},
    {L"VK_SCROLL", VK_SCROLL},
    {L"VK_LSHIFT", VK_LSHIFT},
    {L"VK_RSHIFT", VK_RSHIFT},
    {L"VK_LCONTROL", VK_LCONTROL},
    {L"VK_RCONTROL", VK_RCONTROL},
    {L"VK_LMENU", VK_LMENU},
    {L"VK_RMENU", VK_RMENU},
    {L"VK_OEM_1", VK_OEM_1},
    {L"VK_OEM_PLUS", VK_OEM_PLUS},
    {L"VK_OEM_COMMA", VK_OEM_COMMA},
    {L"VK_OEM_MINUS", VK_OEM_MINUS},
    {L"VK_OEM_PERIOD", VK_OEM_PERIOD},
    {L"VK_OEM_2", VK_OEM_2},
    {L"VK_OEM_3", VK_OEM_3},
    {L"VK_OEM_4", VK_OEM_4},
    {L"VK_OEM_5", VK_OEM_5},
    {L"VK_OEM_6", VK_OEM_6},
    {L"VK_OEM_7", VK_OEM_7},
    {L"VK_OEM_102", VK_OEM_102},
};

}  // namespace

std::wstring GetVirtualKeyName(UINT virtualKey) {
    if (virtualKey > 0xFF) return {};
    UINT scan = kScanCodes[virtualKey];
    if (scan == 0) return {};
    // The navigation keys share their scan codes with the keypad; the extended bit picks
    // the navigation block's names.
    if ((virtualKey >= 0x21 && virtualKey <= 0x28) || (virtualKey >= 0x2D && virtualKey <= 0x2E)) scan |= 0x100;
    std::wstring name = KeyNameText(scan);
    if (name.empty()) return {};
    name[0] = plat::ToUpperChar(name[0]);
    for (size_t i = 1; i < name.size(); ++i) name[i] = plat::ToLowerChar(name[i]);
    return name;
}

bool BuildAcceleratorKeyTexts(const AcceleratorTable* table, ShortcutMap& map) {
    if (!table) return false;
    for (const ACCEL& entry : *table) {
        std::wstring text;
        if (entry.fVirt & FSHIFT) AppendPart(text, GetVirtualKeyName(VK_SHIFT));
        if (entry.fVirt & FCONTROL) AppendPart(text, GetVirtualKeyName(VK_CONTROL));
        if (entry.fVirt & FALT) AppendPart(text, GetVirtualKeyName(VK_MENU));
        if (entry.fVirt & FVIRTKEY) {
            const std::wstring name = GetVirtualKeyName(entry.key);
            if (name.empty()) continue;
            AppendPart(text, name);
        } else {
            const char byte = static_cast<char>(entry.key & 0xFF);
            AppendPart(text, plat::FromCp1252(std::string_view(&byte, 1)));
        }
        map.emplace(entry.cmd, std::move(text));
    }
    return true;
}

bool LoadAcceleratorKeyTexts(const LanguageLibrary* instance, UINT acceleratorId, ShortcutMap& map) {
    if (!instance || LOWORD(acceleratorId) == 0) return false;
    const AcceleratorTable* table = instance->GetAcceleratorTable(LOWORD(acceleratorId));
    if (!table) return false;
    return BuildAcceleratorKeyTexts(table, map);
}

UINT VirtualKeyFromName(std::wstring_view name) {
    for (const NamedKey& k : kResourceNames)
        if (plat::EqualsNoCase(name, k.name)) return k.code;
    // VK_F1 .. VK_F24 and VK_NUMPAD0 .. VK_NUMPAD9.
    if (plat::StartsWithNoCase(name, L"VK_F") && name.size() > 4) {
        const int n = plat::ToInt(name.substr(4));
        if (n >= 1 && n <= 24 && std::to_wstring(n) == name.substr(4)) return VK_F1 + static_cast<UINT>(n) - 1;
    }
    if (plat::StartsWithNoCase(name, L"VK_NUMPAD") && name.size() == 10 && plat::IsDigit(name[9]))
        return VK_NUMPAD0 + static_cast<UINT>(name[9] - L'0');
    return 0;
}
