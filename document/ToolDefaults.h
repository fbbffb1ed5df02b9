#pragma once
// The outside tools (compiler, linker, programmer, viewer) and their switches: one table of the
// twelve values with their names in the user's profile section "Compiler" and under the
// installer's machine key, and the program-wide defaults every reader of the profile uses.
#include <string>
#include <string_view>

#include "platform/types.h"

struct ToolDefaults {
    std::wstring compiler, assembler, programmer, viewer;
    std::wstring compilerSwitches, assemblerSwitches, programmerSwitches, programmerConfigSwitches, viewerSwitches,
        configProgram;
    DWORD allowConfigProgram = 0;
    DWORD allowViewer = 0;
};

// Debian's avr-gcc, avr-objcopy and avrdude, run through the shell scripts of the program
// folder's "tools", and the desktop's file opener as the viewer.
ToolDefaults BuiltInToolDefaults();

// One value of the table: a text (text set) or a flag (flag set).
struct ToolValue {
    const wchar_t* profileName;    // in the profile section "Compiler"
    const wchar_t* installerName;  // under the machine key's "DefaultCompiler"
    std::wstring ToolDefaults::*text;
    DWORD ToolDefaults::*flag;
};
// The twelve values: ten texts, then the two flags.
const ToolValue (&ToolValueTable())[12];
inline constexpr const wchar_t* kToolSection = L"Compiler";

// The program-wide defaults: the built-in ones until ReadToolDefaults has run.
const ToolDefaults& GetToolDefaults();
void SetToolDefaults(const ToolDefaults& defaults);
// The installer's defaults from the machine key; without the key the built-in texts and both
// flags 0. True when the key could be opened.
bool ReadToolDefaults();

// A value of the profile section "Compiler" by its profile name, with the program-wide default.
std::wstring GetToolText(std::wstring_view profileName);
DWORD GetToolFlag(std::wstring_view profileName);

// Readers of the product key of the machine root (opened for reading, closed again): a
// number counts only when it is at most 4 bytes long.
DWORD ReadProductKeyNumber(std::wstring_view subKey, std::wstring_view name, DWORD defaultValue);
std::wstring ReadProductKeyText(std::wstring_view subKey, std::wstring_view name, std::wstring_view defaultValue);
