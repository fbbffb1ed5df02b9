#pragma once
// Driving the program's modal dialogs as a user would: a start action (a command, a
// double-click, a key) opens them, then steps run one at a time on the innermost open dialog
// with real mouse clicks and keys. Every wait is bounded; a dialog still open after the time
// is ended and the test fails.
#include <wx/dialog.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/types.h"

class BVCommand;
class CBrevantoDoc;
class CBrevantoView;

namespace plat::ui {
class Dialog;
}

namespace apptest {

// The innermost shown modal dialog (a dialog opened from another comes later in the list).
wxDialog* TopModalDialog();
// The middle of the window on the screen.
wxPoint ScreenCentre(wxWindow* w);
// A point inside the icon's drawing, on the screen.
wxPoint IconScreenPoint(CBrevantoView& view, BVCommand* icon);
// The drawing of an icon, and of the bottom part of a loop (logical, the y axis up).
RECT IconRectOf(CBrevantoView& view, BVCommand* icon);
RECT TailRectOf(CBrevantoView& view, BVCommand* icon);
// The screen point half-way between the bottom of above and the top of below.
wxPoint ScreenBetween(CBrevantoView& view, const RECT& above, const RECT& below);

// Runs the real dialog modally; act is called every 20 ms inside its loop until it returns
// true. A dialog still open after qvtest::kHangMs is cancelled (and act's work fails the test).
int AnswerModal(plat::ui::Dialog& dialog, const std::function<bool(plat::ui::Dialog&)>& act);
// Presses a button of a dialog as a click would.
void PressButton(wxWindow& dialog, int id);
// The same by the button's resource id; a tick of a check box and the choice of a list's entry,
// each sending the event a user's would.
void PressResourceButton(wxWindow& dialog, int resourceId);
void TickCheckBox(wxWindow* box, bool on);
void ChooseListEntry(wxWindow* control, int index);

// Acts on the modal dialog that opens while the timer runs, every 20 ms until act returns
// true; ends every modal dialog when the time is up, so a stuck dialog fails the test instead
// of hanging it.
class ModalDriver : public wxTimer {
public:
    ModalDriver(std::function<bool(wxDialog&)> act, int timeoutMs);
    void Notify() override;
    bool done = false, timedOut = false;

private:
    std::function<bool(wxDialog&)> m_act;
    int m_timeout;
    wxStopWatch m_watch;
};

// The main frame's icon toolbar button of the command dragged into the view and dropped at
// the screen point (a new icon from the toolbar comes without its dialog); false when the
// button was not taken.
bool DropFromIconToolBar(wxUIActionSimulator& sim, unsigned command, CBrevantoView& view, wxPoint to);

// The program's compile-to-HEX command on the open project (saved under its path); true when
// its HEX file was made, else why with the compiler's lines.
bool CompileToHexInProgram(CBrevantoDoc& doc, std::string& why);

// What the message boxes said (the test's hook appends to it); one list shared by the test's
// bases.
struct MessageLog {
    std::vector<std::wstring> messages;
};

class DialogDriver : public virtual MessageLog {
public:
    // A step answering false is tried again on a later tick.
    using Step = std::function<bool(wxDialog&)>;

    // Runs start; once a dialog is up, runs the steps one by one. True when every dialog
    // closed after the last step.
    bool RunWithDialogs(const std::function<void()>& start, const std::vector<Step>& steps,
                        int timeoutMs = qvtest::kHangMs);
    // The icon double-clicked in the view opens the dialogs.
    bool EditByDoubleClick(CBrevantoView& view, BVCommand* icon, const std::vector<Step>& steps,
                           int timeoutMs = qvtest::kHangMs);
    // The window clicked, its text selected and deleted, the text typed ('\n' as Return).
    Step FocusAndReplace(std::function<wxWindow*(wxDialog&)> target, std::string text);
    // The same on the dialog's control of that id.
    Step Type(int id, std::string text);
    // A click on the shown and enabled control of that id.
    Step Click(int id);
    Step Key(int key);
    // The list box entry of that text picked with the arrow keys.
    Step Pick(int id, std::wstring entry);
    // The combo box item starting with the text chosen as a user's choice is.
    static Step Choose(int id, std::wstring start);
    // The step on a dialog of the class; others wait.
    template <class D>
    static Step On(std::function<bool(D&)> f) {
        return [f](wxDialog& d) {
            auto* dialog = dynamic_cast<D*>(&d);
            return dialog && f(*dialog);
        };
    }
    // Waits for a message box asked for since the last key or click; the dialog stays open.
    Step ExpectMessage(std::wstring text);
    Step ExpectMessageStarting(std::wstring start);

    wxUIActionSimulator sim;
    // The messages there were before the last key or click of a step.
    size_t mark = 0;
};

}  // namespace apptest
