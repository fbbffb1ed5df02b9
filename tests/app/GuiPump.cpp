/*
 * Lets a test keep the GUI running from its own code: events and idle work are dispatched by hand
 * in small slices until a condition holds or time runs out. Menu commands go straight to a
 * window's handler, and pixels are read from the X server. GrabScreen pumps nothing itself, so
 * paints still pending have to be pumped through before it is called.
 */
#include "app/GuiPump.h"

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "platform/ui/Commands.h"
#include "platform/ui/EventPump.h"

// Last: the display server's own header defines names the toolkit headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>

namespace apptest {

void PumpOnce() {
    plat::ui::DispatchPending();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    wxStopWatch watch;
    // The condition is tested before the time, so one that already holds succeeds even with a
    // timeout of 0. One that is constantly false makes a fixed wait.
    while (!condition()) {
        if (watch.Time() > timeoutMs) return false;
        PumpOnce();
        wxMilliSleep(5);
    }
    return true;
}

namespace {

template <class F>
F* ToolkitFunction(const char* name) {
    // Searches the libraries already loaded in the process; null when none has the name.
    return reinterpret_cast<F*>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

wxImage GrabScreen(const wxRect& screen) {
    // Straight from the display server: a screen DC's blit can hand back what the window
    // showed before its last paints.
    auto* display = ToolkitFunction<Display*()>("gdk_x11_get_default_xdisplay");
    auto* getImage =
        ToolkitFunction<XImage*(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>("XGetImage");
    auto* sync = ToolkitFunction<int(Display*, int)>("XSync");
    wxImage picture(std::max(1, screen.width), std::max(1, screen.height));
    if (!display || !getImage || !sync || screen.width <= 0 || screen.height <= 0) return picture;
    Display* server = display();
    if (!server) return picture;
    // Waits until the server has handled the requests sent so far; 0 keeps the queued events.
    sync(server, 0);
    XImage* image = getImage(server, DefaultRootWindow(server), screen.x, screen.y, static_cast<unsigned>(screen.width),
                             static_cast<unsigned>(screen.height), AllPlanes, ZPixmap);
    if (!image) return picture;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Takes pixels as 0xRRGGBB: 0x336699 gives 51, 102, 153.
            picture.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    XDestroyImage(image);
    return picture;
}

void ChooseCommand(wxWindow& frame, unsigned command) {
    wxCommandEvent event(wxEVT_MENU, plat::ui::WxIdOf(command));
    event.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(event);
}

}  // namespace apptest
