#pragma once
// Tables the application builds before and during start-up: the colour choosers' 64 colours,
// the accepted font character sets, the outside-tool defaults and the value lists of the
// project options.
#include <string>
#include <vector>

#include "document/ToolDefaults.h"
#include "platform/types.h"

class ApplicationOptions;

// 64 colours (0x00BBGGRR): red, green and blue each take 255, 200, 170 and 128, red slowest.
std::vector<COLORREF> BuildColourTable();

// The Windows font character sets a stored "CharSet" may hold; any other value becomes 0.
bool IsAcceptedCharSet(LONG charSet);

// The character set: the option "CharSet" when not negative, else the machine's
// "DefaultCharSet", else the installed language's (the user's chosen one, or the locale's
// when "OverrideLang" is off). The result (accepted values only) is stored and written back.
LONG ResolveCharSet(ApplicationOptions& options);

// The outside tools' defaults (profile section "Compiler") are document/ToolDefaults.h's.

// Value lists of the project options.
const std::vector<std::wstring>& ClockFrequencyList();
const std::vector<std::wstring>& SimulationSpeedList();
const std::vector<std::wstring>& FirstNumericChoiceList();
const std::vector<std::wstring>& SecondNumericChoiceList();
const std::vector<std::wstring>& ThirdNumericChoiceList();

// The program's shared constant texts.
inline constexpr const wchar_t* kListSeparator = L"; ";
inline constexpr const wchar_t* kNetSettingsKey = L"Software\\Vantrelco\\QuorVaneV4\\VNet";
inline constexpr const wchar_t* kNetDefaultPort = L"4360";
inline constexpr const wchar_t* kPlacementSection = L"WindowPlacement";
inline constexpr const wchar_t* kWorkspaceSection = L"Workspace";
inline constexpr const wchar_t* kChipConfigKey = L"Software\\Vantrelco\\QLPv3\\Config";
inline constexpr const wchar_t* kExportSchemaPrefix = L"SCHEMA=";
inline constexpr const wchar_t* kComponentCategory = L"Components";
inline constexpr const wchar_t* kHiddenComponentCategory = L"Hidden Components";

// The program-wide values written at start-up: major * 256 + minor of the file version, and the
// icon area's width, height and gap (the painter replaces them from the skin at each layout).
struct StartupGlobals {
    DWORD programVersion = 0;
    LONG iconAreaWidth = 0, iconAreaHeight = 0, iconAreaGap = 0;
};
StartupGlobals& GetStartupGlobals();
