/*
 * Asks for a text or sounds a beep for a control's face. An installed sink takes the request
 * first; without one it goes to the window layer, provided an application object exists.
 */
#include "controls/framework/face/FaceDialogs.h"

#include <wx/app.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "controls/framework/ControlMessages.h"
#include "support/TestLog.h"

namespace face {

std::wstring InputBox(const std::wstring& prompt, const std::wstring& title, const std::wstring& initial) {
    // A sink that returns no value counts as a cancelled box.
    if (const ControlInputSink& sink = CurrentControlInputSink())
        return sink(prompt, title, initial).value_or(std::wstring());
    if (KT_ATE::IsRunning() || !wxTheApp) {
        KT_ATE::Log(title + L": " + prompt, L':');
        return {};
    }
    wxTextEntryDialog box(wxTheApp->GetTopWindow(), wxString(prompt), wxString(title), wxString(initial));
    box.SetName(wxT("ControlInputBox"));
    // Cancelling and confirming an empty box both give the empty text, so callers cannot tell them
    // apart.
    if (box.ShowModal() != wxID_OK) return {};
    return box.GetValue().ToStdWstring();
}

void Beep() {
    if (const ControlBeepSink& sink = CurrentControlBeepSink()) {
        sink();
        return;
    }
    if (wxTheApp) wxBell();
}

}  // namespace face
