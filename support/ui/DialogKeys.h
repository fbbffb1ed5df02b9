#pragma once
// The keyboard rules of controls inside dialogs: which ancestor counts as a dialog, how a
// command reaches it, and which control Tab moves to.
#include <functional>

#include "support/MessageBox.h"  // IDOK, IDCANCEL
#include "support/SupportApi.h"

class wxKeyEvent;
class wxWindow;

QV_SUPPORT_API_BEGIN

// A composite control that takes part in its dialog's tab order as one item (the platform's
// WS_TABSTOP on a window holding other controls): Tab leaves it as a whole.
class DialogTabStop {
public:
    virtual ~DialogTabStop() = default;
    virtual bool IsTabStop() const = 0;
};

// A dialog window: a modal or modeless dialog, or an embedded child dialog.
bool IsDialogWindow(const wxWindow* window);
// The nearest ancestor of window (not window itself) that is a dialog, or null.
wxWindow* FindAncestorDialog(const wxWindow* window);
// Sends the dialog the command IDOK or IDCANCEL, as its OK or Cancel button would.
void SendDialogCommand(wxWindow* dialog, int id);
// Posts it instead (handled after the current event).
void PostDialogCommand(wxWindow* target, int id);
// The control after current in the dialog's tab order (wrapping), or null: shown, enabled
// controls that take the keyboard focus, a tab-stop composite counting as one item.
wxWindow* NextDialogTabItem(wxWindow* dialog, wxWindow* current);
// Posts the command id to target as the platform's WM_COMMAND: from a control (a button event
// whose object is the control), or without one (a menu command).
void PostCommand(wxWindow* target, int id, wxWindow* control = nullptr);
// Routes the IDOK and IDCANCEL commands a window receives (its own buttons, or those a child
// dialog posts) to the two handlers; other commands go on.
void BindDialogCommands(wxWindow& window, std::function<void()> onOk, std::function<void()> onCancel);
// Tab, Enter, Up and Down go on to target as they came; true for those keys.
bool ForwardNavigationKey(wxWindow* target, const wxKeyEvent& key);
// Sends a copy of the key event to the window's own handlers.
void ForwardKey(wxWindow* target, const wxKeyEvent& key);

QV_SUPPORT_API_END
