#pragma once
// Start-up of the window system: the program draws through GTK's X11 back end (pop-ups need
// absolute placement), so the environment is set before wxWidgets starts GTK.
#include "platform/PlatformApi.h"

class wxApp;

namespace plat::ui {

// Chooses the X11 back end of GDK and keeps the accessibility bridge quiet. Call before
// wxEntry, wxEntryStart or the first wxApp is made.
QV_PLATFORM_API void PrepareGuiEnvironment();

// Starts wxWidgets without running its main loop (tools and tests): the given application
// object (owned from then on, a plain wxApp when null) is initialised. Ends it on destruction.
class QV_PLATFORM_API GuiSession {
public:
    explicit GuiSession(wxApp* app = nullptr);
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;
    bool IsOk() const { return m_ok; }

private:
    bool m_ok = false;
};

}  // namespace plat::ui
