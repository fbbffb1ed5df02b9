#pragma once
// The outside viewer of the profile section "Compiler": the program that shows a generated
// file, a listing or a component's help file, and the switches it is given before the file.
#include <string>
#include <vector>

inline constexpr const wchar_t* kDefaultViewer = L"/usr/bin/xdg-open";

struct ViewerSetting {
    std::wstring path;
    std::wstring switches;
};

// "Viewer" and "ViewerSwitches" of the settings, with their defaults.
ViewerSetting GetViewerSetting();
// The viewer, each of its switches and the file, one argument each: a path with blanks stays whole.
std::vector<std::wstring> ViewerArguments(const ViewerSetting& viewer, const std::wstring& file);
