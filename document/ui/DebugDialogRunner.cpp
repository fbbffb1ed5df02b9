#include "document/ui/DebugDialogRunner.h"

namespace {
DebugDialogRunner& Runner() {
    static DebugDialogRunner runner;
    return runner;
}
}  // namespace

void SetDebugDialogRunner(DebugDialogRunner runner) {
    Runner() = std::move(runner);
}

int RunDebugDialog(plat::ui::Dialog& dialog) {
    if (Runner()) return Runner()(dialog);
    return dialog.DoModal();
}
