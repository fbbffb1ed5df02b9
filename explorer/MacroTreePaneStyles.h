#pragma once
// The styles each explorer pane of the main window shows, in toolbar order (the first is
// current): 0 the project explorer, 1 the markers. Style kinds built in other files register
// theirs here with an order number: Ports 10 and Globals 20 in the explorer, Macros 30 and
// Components 40 after them; the markers 10 to 50.
#include <functional>
#include <memory>
#include <vector>

#include "explorer/MacroTreeStyle.h"

using MacroTreeStyleMaker = std::function<std::unique_ptr<MacroTreeStyle>()>;

// A second registration of the same pane and order replaces the first.
void RegisterExplorerPaneStyle(int pane, int order, MacroTreeStyleMaker make);
std::vector<std::unique_ptr<MacroTreeStyle>> MakeExplorerPaneStyles(int pane);

// The lists of the expression fields' drop-downs and the dialogs' embedded explorers: 0 ports,
// 1 globals, 2 locals, 3 macros for a call, 4 numeric functions, 5 string functions; and 6 what
// a macro's node lists under it (its locals with the return value, parameters, constants and
// variables all switched on). Null for a list no style is registered for.
void RegisterExplorerBrowseStyle(int list, MacroTreeStyleMaker make);
std::unique_ptr<MacroTreeStyle> MakeExplorerBrowseStyle(int list);
