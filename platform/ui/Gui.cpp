#include "platform/ui/Gui.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>

namespace plat::ui {

void PrepareGuiEnvironment() {
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 0);
}

GuiSession::GuiSession(wxApp* app) {
    PrepareGuiEnvironment();
    if (!app) app = new wxApp;
    wxApp::SetInstance(app);
    static int argc = 1;
    static char name[] = "quorvane";
    static char* argv[] = {name, nullptr};
    m_ok = wxEntryStart(argc, argv);
    if (m_ok && !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        m_ok = false;
    }
}

GuiSession::~GuiSession() {
    if (!m_ok) return;
    wxTheApp->OnExit();
    wxEntryCleanup();
}

}  // namespace plat::ui
