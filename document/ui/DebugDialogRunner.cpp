/*
 * Routes the debug dialogs' modal display and help requests through two replaceable functions,
 * held as function-local statics and so shared by the whole program. The setters replace them, and
 * an empty function clears them: dialogs then fall back to DoModal and help requests do nothing.
 */
#include "document/ui/DebugDialogRunner.h"

#include <wx/event.h>
#include <wx/window.h>

#include "platform/ui/Commands.h"

namespace {
DebugDialogRunner& Runner() {
    static DebugDialogRunner runner;
    return runner;
}
std::function<void(DWORD)>& Help() {
    static std::function<void(DWORD)> help;
    return help;
}
constexpr int kHelpButton = 1136;
}  // namespace

void SetDebugDialogRunner(DebugDialogRunner runner) {
    Runner() = std::move(runner);
}

int RunDebugDialog(plat::ui::Dialog& dialog) {
    if (Runner()) return Runner()(dialog);
    return dialog.DoModal();
}

void SetDebugWindowHelp(std::function<void(DWORD context)> show) {
    Help() = std::move(show);
}

bool HasDebugWindowHelp() {
    return static_cast<bool>(Help());
}

void ShowDebugWindowHelp(DWORD context) {
    if (Help()) Help()(context);
}

void BindDebugWindowHelp(wxWindow& window, DWORD context) {
    window.Bind(
        wxEVT_BUTTON, [context](wxCommandEvent&) { ShowDebugWindowHelp(context); }, plat::ui::WxIdOf(kHelpButton));
    window.Bind(wxEVT_HELP, [context](wxHelpEvent&) { ShowDebugWindowHelp(context); });
    window.Bind(wxEVT_CHAR_HOOK, [context](wxKeyEvent& key) {
        if (key.GetKeyCode() == WXK_F1 && key.GetModifiers() == wxMOD_NONE) {
            ShowDebugWindowHelp(context);
            return;
        }
        // Other keys must be skipped on, or this hook would swallow them before the focused
        // control sees them. Shift+F1 passes too, since the test wants no modifiers.
        key.Skip();
    });
}
