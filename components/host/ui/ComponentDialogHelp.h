#pragma once
// The program's help for the component dialogs: the application installs what shows a help
// context (its help with command 15); until then the Help buttons do nothing.
#include <functional>

#include "platform/types.h"

class wxWindow;

void SetComponentDialogHelp(std::function<void(DWORD context)> show);
bool HasComponentDialogHelp();
// The help of a dialog template: context 0x20000 plus the template number, or a fixed topic.
void ShowComponentDialogHelp(DWORD context);
// Shows the context's help from the dialog's Help button (1136) and on F1.
void BindComponentDialogHelp(wxWindow& dialog, DWORD context);
