/*
 * Builds the value tables and settles the font character set. The value lists and the start-up
 * record are function-local statics, made on first use and handed out by reference, while the
 * colour table is built anew for each caller. ResolveCharSet puts whatever it finds through
 * IsAcceptedCharSet before storing it, so that table decides which values reach the options.
 */
#include "app/AppTables.h"

#include <algorithm>
#include <array>

#include "platform/registry/Registry.h"
#include "support/AppProfile.h"
#include "support/ApplicationOptions.h"
#include "support/InterfaceLanguages.h"

std::vector<COLORREF> BuildColourTable() {
    constexpr std::array<COLORREF, 4> levels{255, 200, 170, 128};
    std::vector<COLORREF> table;
    table.reserve(64);
    // Blue changes fastest: entry 0 is 0x00FFFFFF, entry 1 is 0x00C8FFFF (blue down to 200) and
    // entry 63 is 0x00808080.
    for (COLORREF red : levels)
        for (COLORREF green : levels)
            for (COLORREF blue : levels) table.push_back(red | green << 8 | blue << 16);
    return table;
}

bool IsAcceptedCharSet(LONG charSet) {
    constexpr std::array<LONG, 19> accepted{0,   1,   2,   77,  128, 129, 130, 134, 136, 161,
                                            162, 163, 177, 178, 186, 204, 222, 238, 255};
    return std::find(accepted.begin(), accepted.end(), charSet) != accepted.end();
}

LONG ResolveCharSet(ApplicationOptions& options) {
    LONG charSet = options.GetCharSet();
    if (charSet < 0) {
        plat::RegKey key;
        if (key.Open(plat::HKEY_LOCAL_MACHINE, ProductRegistryKey, plat::KEY_READ) == ERROR_SUCCESS) {
            DWORD value = 0;
            if (key.QueryDWORDValue(L"DefaultCharSet", value) == ERROR_SUCCESS) {
                charSet = static_cast<LONG>(value);
            } else {
                LoadInstalledLanguages();
                int index = FindInstalledLanguage(options.GetUserLangCode());
                if (!options.GetOverrideLang()) {
                    // With the override off, the locale's language replaces the user's choice, but
                    // only when the locale yields a code; otherwise the index found above stands.
                    const std::wstring code = LanguageCodeFromLcid(GetUserDefaultLCID());
                    if (!code.empty()) index = FindInstalledLanguage(code);
                }
                charSet = static_cast<LONG>(GetInstalledLanguageCharSet(index));
            }
        }
    }
    // The table holds no negative number, so a value still unresolved here becomes 0, as does an
    // unlisted one such as 300 or a registry DWORD too large for a positive LONG.
    if (!IsAcceptedCharSet(charSet)) charSet = 0;
    options.SetCharSet(charSet, true);
    return charSet;
}

const std::vector<std::wstring>& ClockFrequencyList() {
    static const std::vector<std::wstring> list{L"48000000", L"40000000", L"20000000", L"19660800",
                                                L"12000000", L"10000000", L"5000000",  L"4000000",
                                                L"3276800",  L"2000000",  L"1000000"};
    return list;
}
const std::vector<std::wstring>& SimulationSpeedList() {
    static const std::vector<std::wstring> list{L"1000", L"500", L"200", L"100", L"50",  L"20",
                                                L"10",   L"5",   L"2",   L"1",   L"0.5", L"0.25"};
    return list;
}
const std::vector<std::wstring>& FirstNumericChoiceList() {
    static const std::vector<std::wstring> list{L"1000", L"500", L"200", L"100", L"50", L"20"};
    return list;
}
const std::vector<std::wstring>& SecondNumericChoiceList() {
    static const std::vector<std::wstring> list{L"4", L"6", L"8", L"12", L"14", L"16"};
    return list;
}
const std::vector<std::wstring>& ThirdNumericChoiceList() {
    static const std::vector<std::wstring> list{L"3", L"4", L"5", L"6", L"7", L"8"};
    return list;
}

StartupGlobals& GetStartupGlobals() {
    static StartupGlobals globals;
    return globals;
}
