#include "components/host/ui/ComponentDialogHelp.h"

#include <utility>

namespace {
std::function<void(DWORD)>& Hook() {
    static std::function<void(DWORD)> hook;
    return hook;
}
}  // namespace

void SetComponentDialogHelp(std::function<void(DWORD context)> show) {
    Hook() = std::move(show);
}

void ShowComponentDialogHelp(DWORD context) {
    if (Hook()) Hook()(context);
}
