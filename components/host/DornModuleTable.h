#pragma once
// The industrial controller ("DORN") modules: which module kinds exist, which component
// control stands for each, which terminals each offers per use, how terminals are named,
// and which modules each ordinary component may be attached to. Fixed data; the look-ups
// keep no state.
#include <list>
#include <string>

#include "platform/com/Com.h"

// A module kind: the index of its entry in the table (1 to 12).
using KT_DORN_MODULE = int;

struct DornModuleEntry {
    const wchar_t* name;
    int kind;
    GUID clsid;
    int general[18];
    int inputs[18];
    int outputs[18];
    int analogue[18];
};

inline constexpr int kDornModuleCount = 13;  // entries 0 (empty) to 12
inline constexpr int kDornController = 11;
inline constexpr int kDornSlave = 12;

// Terminal kinds: how a component's pins attach.
enum DornTerminalKind {
    kDornNoModule = 0,
    kDornWholeModule = 1,
    kDornGeneral = 2,
    kDornInput = 3,
    kDornOutput = 4,
    kDornAnalogue = 5,
};

const DornModuleEntry* DornModuleTable();

// The 1-based index of the first entry with this class id (the null GUID gives 11), -1 when
// none.
int FindDornComponentIndex(const GUID& clsid);
// The index of the first entry of that name (compared without case), 0 when none.
int FindDornComponentByName(const std::wstring& name);
// The entry's name; 0 gives "NULL". Indexes outside 0 to 12 give an empty text.
std::wstring GetDornModuleName(int index);
// Listed component: appends its modules, sets the terminal kind and returns the list's
// count. Refused: kind 0, -1. Free of modules: kind 0, 0. Any other class: -1, kind untouched.
int GetDornModulesForComponent(const GUID& clsid, std::list<KT_DORN_MODULE>& modules, int* terminalKind);
// False for a kind other than 2 to 5; otherwise appends the module's terminal names.
bool GetDornTerminalNames(int moduleIndex, int terminalKind, std::list<std::wstring>& names);

// What a pin's Port holds when the pin is connected to a module instance.
inline constexpr LONG DornConnectionValue(int instance, int moduleIndex) {
    return 0x10000 | ((instance & 0xFF) << 8) | (moduleIndex & 0xFF);
}
