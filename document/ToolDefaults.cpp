/*
 * Supplies the outside tools' command texts and flags, looked up by profile name. One defaults
 * object, held in Current, starts from the built-in set and is replaced whole by SetToolDefaults,
 * which ReadToolDefaults calls with what the machine key holds. GetToolText and GetToolFlag ask
 * the user's profile and hand it the matching default, so ReadToolDefaults has to run before them
 * for the installer's values to count. The two product key readers bypass that object and read the
 * registry on each call.
 */
#include "document/ToolDefaults.h"

#include <cstring>
#include <vector>

#include "document/ExternalViewer.h"
#include "platform/registry/Registry.h"
#include "support/AppProfile.h"

namespace {

// Built on the first call, so it does not depend on the order of static initialisation; the
// reference stays valid, but SetToolDefaults changes what it shows.
ToolDefaults& Current() {
    static ToolDefaults defaults = BuiltInToolDefaults();
    return defaults;
}

std::wstring ProductSubKey(std::wstring_view subKey) {
    std::wstring path = ProductRegistryKey;
    if (!subKey.empty()) {
        path += L'\\';
        path += subKey;
    }
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    // An empty subkey leaves the product key itself; trailing backslashes go, so a subkey given
    // with or without one names the same key.
    return path;
}

// A value of at most 4 bytes, of any type, read as a little-endian number.
bool QuerySmallNumber(const plat::RegKey& key, std::wstring_view name, DWORD& value) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (key.QueryValue(name, type, data) != ERROR_SUCCESS || data.size() > 4) return false;
    // Cleared first because fewer than 4 bytes fill just the low ones: the single byte 0x05 gives
    // 5, and an empty value gives 0.
    value = 0;
    std::memcpy(&value, data.data(), data.size());
    return true;
}

std::wstring QueryText(const plat::RegKey& key, std::wstring_view name, std::wstring_view defaultValue) {
    std::wstring value;
    // The default stands in for a failed read; a value that reads as empty text is returned empty.
    if (key.QueryStringValue(name, value) != ERROR_SUCCESS) return std::wstring(defaultValue);
    return value;
}

// The match is exact, case included; the pointer stays good since the table is static.
const ToolValue* FindValue(std::wstring_view profileName) {
    for (const ToolValue& v : ToolValueTable())
        if (profileName == v.profileName) return &v;
    return nullptr;
}

}  // namespace

ToolDefaults BuiltInToolDefaults() {
    // programmerConfigSwitches, viewerSwitches and configProgram are not set here and stay empty.
    ToolDefaults d;
    d.compiler = L"tools/avr-compile.sh";
    d.assembler = L"tools/avr-link.sh";
    d.programmer = L"tools/avr-program.sh";
    d.viewer = kDefaultViewer;
    d.compilerSwitches = L"%t \"%D/%f.elf\" \"%D/%f.c\" \"%D/%f.lst\"";
    d.assemblerSwitches = L"\"%D/%f.elf\" \"%D/%f.hex\" \"%D/%f.cof\"";
    d.programmerSwitches = L"AVRDUDE %a %t \"%D/%f.hex\" \"%f.hex\" %cfg %c0 %c1 %c2 %c3";
    return d;
}

const ToolValue (&ToolValueTable())[12] {
    static const ToolValue table[12] = {
        {L"Compiler", L"DefaultCompiler", &ToolDefaults::compiler, nullptr},
        {L"Assembler", L"DefaultAssembler", &ToolDefaults::assembler, nullptr},
        {L"Programmer", L"DefaultProgrammer", &ToolDefaults::programmer, nullptr},
        {L"Viewer", L"DefaultViewer", &ToolDefaults::viewer, nullptr},
        {L"CompilerSwitches", L"DefaultCompilerSwitches", &ToolDefaults::compilerSwitches, nullptr},
        {L"AssemblerSwitches", L"DefaultAssemblerSwitches", &ToolDefaults::assemblerSwitches, nullptr},
        {L"ProgSwitches", L"DefaultProgSwitches", &ToolDefaults::programmerSwitches, nullptr},
        {L"ProgConfig", L"DefaultProgConfig", &ToolDefaults::programmerConfigSwitches, nullptr},
        {L"ViewerSwitches", L"DefaultViewerSwitches", &ToolDefaults::viewerSwitches, nullptr},
        {L"ConfigProgram", L"DefaultConfigProgram", &ToolDefaults::configProgram, nullptr},
        {L"AllowProgConfig", L"AllowProgConfig", nullptr, &ToolDefaults::allowConfigProgram},
        {L"AllowExtViewer", L"AllowExtViewer", nullptr, &ToolDefaults::allowViewer},
    };
    return table;
}

const ToolDefaults& GetToolDefaults() {
    return Current();
}

void SetToolDefaults(const ToolDefaults& defaults) {
    Current() = defaults;
}

bool ReadToolDefaults() {
    const ToolDefaults builtIn = BuiltInToolDefaults();
    ToolDefaults result = builtIn;
    plat::RegKey key;
    const bool opened =
        key.Open(plat::HKEY_LOCAL_MACHINE, ProductSubKey(L"DefaultCompiler"), plat::KEY_READ) == ERROR_SUCCESS;
    for (const ToolValue& v : ToolValueTable()) {
        if (v.text) {
            if (opened) result.*v.text = QueryText(key, v.installerName, builtIn.*v.text);
        } else {
            DWORD value = 0;
            // A flag does not fall back to the built-in set as a text does: a missing key, a
            // missing value or one over 4 bytes makes it 0.
            result.*v.flag = opened && QuerySmallNumber(key, v.installerName, value) ? value : 0;
        }
    }
    key.Close();
    SetToolDefaults(result);
    return opened;
}

std::wstring GetToolText(std::wstring_view profileName) {
    const ToolValue* v = FindValue(profileName);
    // An unknown name, or the name of a flag, still reads the profile, with an empty text as the
    // default.
    const std::wstring fallback = v && v->text ? GetToolDefaults().*(v->text) : std::wstring();
    return AppProfile::GetString(kToolSection, profileName, fallback);
}

DWORD GetToolFlag(std::wstring_view profileName) {
    const ToolValue* v = FindValue(profileName);
    const DWORD fallback = v && v->flag ? GetToolDefaults().*(v->flag) : 0;
    return static_cast<DWORD>(AppProfile::GetInt(kToolSection, profileName, static_cast<INT>(fallback)));
}

DWORD ReadProductKeyNumber(std::wstring_view subKey, std::wstring_view name, DWORD defaultValue) {
    plat::RegKey key;
    // A missing key and an unusable value both end in defaultValue, so the caller cannot tell them
    // apart.
    if (key.Open(plat::HKEY_LOCAL_MACHINE, ProductSubKey(subKey), plat::KEY_READ) != ERROR_SUCCESS) return defaultValue;
    DWORD value = 0;
    return QuerySmallNumber(key, name, value) ? value : defaultValue;
}

std::wstring ReadProductKeyText(std::wstring_view subKey, std::wstring_view name, std::wstring_view defaultValue) {
    plat::RegKey key;
    if (key.Open(plat::HKEY_LOCAL_MACHINE, ProductSubKey(subKey), plat::KEY_READ) != ERROR_SUCCESS)
        return std::wstring(defaultValue);
    return QueryText(key, name, defaultValue);
}
