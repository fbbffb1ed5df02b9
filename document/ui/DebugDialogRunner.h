#pragma once
// How the debug views show their modal dialogs: DoModal unless a test installs a runner that
// answers the real dialog itself.
#include <functional>

#include "platform/ui/Dialog.h"

using DebugDialogRunner = std::function<int(plat::ui::Dialog& dialog)>;
void SetDebugDialogRunner(DebugDialogRunner runner);
int RunDebugDialog(plat::ui::Dialog& dialog);
