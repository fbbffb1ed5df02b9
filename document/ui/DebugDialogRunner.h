#pragma once
// How the debug views show their modal dialogs: DoModal unless a test installs a runner that
// answers the real dialog itself.
#include <functional>

#include "platform/types.h"
#include "platform/ui/Dialog.h"

class wxWindow;

// Runs a debug window's dialog; without a runner the dialog is shown modally (tests answer it).
using DebugDialogRunner = std::function<int(plat::ui::Dialog& dialog)>;
void SetDebugDialogRunner(DebugDialogRunner runner);
int RunDebugDialog(plat::ui::Dialog& dialog);

// The program's help for the debug windows (its help with command 15); the application
// installs it, and until then help does nothing.
void SetDebugWindowHelp(std::function<void(DWORD context)> show);
bool HasDebugWindowHelp();
void ShowDebugWindowHelp(DWORD context);
// The window's help: its Help button (1136) when it has one, F1 and the help event all open
// the context.
void BindDebugWindowHelp(wxWindow& window, DWORD context);
