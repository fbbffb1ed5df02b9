#pragma once
// The program's help book: one HTML page in the program folder's "help" folder with a section
// for each help context, opened in the desktop's viewer at the section a window asks for.
#include <string>
#include <vector>

#include "platform/types.h"

// The help command of a context request (the others show the contents).
inline constexpr UINT kHtmlHelpContextCommand = 15;

// The address the viewer opens: the book's file URL with the section of the context for a
// context request, the contents for every other command (contents, index, search).
std::wstring HelpBookAddress(const std::wstring& bookPath, DWORD data, UINT command);
// The address of another help page (a control's) at the place given (a section id; empty: its
// start).
std::wstring HelpPageAddress(const std::wstring& pagePath, const std::wstring& place);
// The viewer's command line for the address: the profile's "Help" "Viewer" (a command line; a
// program named without a folder is looked up on the PATH), else the desktop's opener.
std::vector<std::wstring> HelpViewerArguments(const std::wstring& address);
