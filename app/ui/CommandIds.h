#pragma once
// Command numbers and window ids. wxWidgets takes menu and tool ids below 0x7FFF only; the
// program's command numbers reach 0xE8xx. Those at 0x7FFF or above are named "cmd<number>" in
// the language archive's menus and get their window id from the XRC id table.
#include "platform/types.h"

// The window id of a command number.
int WxIdOf(UINT command);
// The command number of a window id (0 for an id that is no command).
UINT CommandOf(int wxId);
