#pragma once
// Self-registration of the component controls a program folder holds: each plug-in
// (QV5_AVR_*.so) runs its DllRegisterServer into the user's classes, once per build of the
// file, so that a fresh program folder, or a fresh settings folder, knows its controls.
#include <string>
#include <vector>

struct ComponentControlRegistration {
    std::wstring file;  // full path
    long result;        // the plug-in's HRESULT; S_FALSE: registered before, not run again
};

// Registers every control of the folder (the program folder when empty) whose file changed
// since it last registered; libraries without the entry point are left out. Called at
// start-up, before a document is read.
std::vector<ComponentControlRegistration> RegisterComponentControls(const std::wstring& folder = {});
