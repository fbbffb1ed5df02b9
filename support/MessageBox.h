#pragma once
// The main program's message boxes. Normally they are shown through the hook that the
// application installs and the user's answer comes back; while a test script runs (batch
// mode) the text goes to the test log instead and a fixed answer for the box's button set
// comes back, so a script is never stopped by a box.
#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// Button sets (low four bits of the type).
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_TYPEMASK = 0xF;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0xF0;
// Default buttons.
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFBUTTON4 = 0x300;
inline constexpr UINT MB_DEFMASK = 0xF00;
// Modality and the rest.
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_HELP = 0x4000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// Shows one box (text, type, help context) and returns the answer. The application
// installs it at start-up; without one a box that must be shown is written to the standard
// error stream and answered 0, the platform's answer for a box that could not be shown.
using MessageBoxHook = std::function<int(const std::wstring& text, UINT type, UINT helpId)>;
void SetMessageBoxHook(MessageBoxHook hook);
// True while a hook is installed.
bool HasMessageBoxHook();

int ShowMessageBox(std::wstring_view text, UINT type = MB_OK, UINT helpId = 0);
// The text is a numbered text of the language library (empty when it has none). A help id
// of (UINT)-1 makes the text number the help context.
int ShowMessageBoxId(UINT textNumber, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

// The box for an exception that escaped a command: language text 283 as an error, no help.
// The program goes on after it.
void ShowUnexpectedErrorBox();

// The answer a box of that type gets in batch mode.
int BatchMessageBoxAnswer(UINT type);

QV_SUPPORT_API_END
