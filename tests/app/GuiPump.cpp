#include "app/GuiPump.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "platform/ui/Commands.h"

namespace apptest {

void PumpOnce() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        while (loop->Pending()) loop->Dispatch();
        loop->Yield(true);
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > timeoutMs) return false;
        PumpOnce();
        wxMilliSleep(5);
    }
    return true;
}

wxImage GrabScreen(const wxRect& screen) {
    wxBitmap grab(screen.width, screen.height);
    {
        wxMemoryDC memory(grab);
        wxScreenDC dc;
        memory.Blit(0, 0, screen.width, screen.height, &dc, screen.x, screen.y);
    }
    return grab.ConvertToImage();
}

void ChooseCommand(wxWindow& frame, unsigned command) {
    wxCommandEvent event(wxEVT_MENU, plat::ui::WxIdOf(command));
    event.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(event);
}

}  // namespace apptest
