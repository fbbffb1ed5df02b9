/*
 * Keeps one process-wide callback that shows a help context and routes a dialog's Help button and
 * help event to it. The callback is looked up at each request, so it may be installed after a
 * dialog was bound.
 */
#include "components/host/ui/ComponentDialogHelp.h"

#include <wx/window.h>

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

bool HasComponentDialogHelp() {
    return static_cast<bool>(Hook());
}

void ShowComponentDialogHelp(DWORD context) {
    if (Hook()) Hook()(context);
}

void BindComponentDialogHelp(wxWindow& dialog, DWORD context) {
    constexpr int kHelpButton = 1136;
    dialog.Bind(
        wxEVT_BUTTON, [context](wxCommandEvent&) { ShowComponentDialogHelp(context); }, kHelpButton);
    dialog.Bind(wxEVT_HELP, [context](wxHelpEvent&) { ShowComponentDialogHelp(context); });
}
