#pragma once
// What the explorer's nodes ask of the program around them: messages to the main window (the
// tracked drags), the macro dialogs, the options dialog, the catalogue request and the
// browser. The application installs its implementation at start-up; without one the requests
// do nothing.
#include <string>

class CBrevantoDoc;

class MacroTreeProgram {
public:
    virtual ~MacroTreeProgram() = default;
    // Posted (handled after the tree's mouse handling returns).
    virtual void PostMainWindowMessage(int message, long wParam, long lParam) = 0;
    // The drag cursor: a cursor resource of the program, 0 for the normal one.
    virtual void SetDragCursor(int resource) {}
    // A new macro through the macro dialog, starting from the named macro when one is given.
    virtual void NewMacro(CBrevantoDoc& document, const std::wstring& from) {}
    // The current macro in the macro dialog.
    virtual void EditCurrentMacro(CBrevantoDoc& document) {}
    // Refused with a message while an icon calls the macro; otherwise asked, then removed.
    virtual void DeleteMacro(CBrevantoDoc& document, const std::wstring& name);
    // The options dialog on a page; true on OK.
    virtual bool ShowOptions(int page) { return false; }
    virtual bool HasMainWindow() { return true; }
    virtual void RequestCatalogue() {}
    // Opens the address with the desktop's browser.
    virtual void OpenAddress(const std::wstring& address) {}
};

void SetMacroTreeProgram(MacroTreeProgram* program);
// The installed program, or one that posts nothing and opens no dialog.
MacroTreeProgram& GetMacroTreeProgram();
bool HasMacroTreeProgram();
