#pragma once
// What the main frame's role holders use of the program around them, given by the frame
// that owns them (the holders never reach for the application themselves).
#include <string>

#include "platform/types.h"

class CBrevantoDoc;

class FrameOwner {
public:
    virtual ~FrameOwner() = default;
    // The open project; null without one.
    virtual CBrevantoDoc* GetOpenDocument() = 0;
    // The open project closed (after a build that held the close back).
    virtual void CloseOpenDocument() = 0;
    // The help book at the context of a dialog's command.
    virtual void ShowHelp(DWORD context, UINT command) = 0;
    // The language of the program's texts ("" for the default one).
    virtual std::wstring GetLanguageCode() = 0;
    // The program folder, with a trailing "/".
    virtual std::wstring GetProgramFolder() = 0;
    // The application's settings applied again (initial: at start-up).
    virtual void ApplySettings(bool initial) = 0;
};
