#include "platform/ui/EventPump.h"

#include <wx/evtloop.h>
#include <wx/stopwatch.h>

namespace plat::ui {

void DispatchPending(long sliceMs) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop) return;
    wxStopWatch slice;
    while (loop->Pending() && slice.Time() < sliceMs) loop->Dispatch();
}

}  // namespace plat::ui
