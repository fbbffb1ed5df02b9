// The main program.
#include <wx/app.h>

#include <cstring>
#include <vector>

#include "app/CBrevantoApp.h"
#include "platform/ui/Gui.h"

int main(int argc, char** argv) {
    plat::ui::PrepareGuiEnvironment();
    // "--exit-after-first-idle" (start-up benchmark): ends once the frame is up and idle;
    // "--exit-when-settled" (memory benchmark): once no idle work is left.
    bool exitAfterIdle = false, exitWhenSettled = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--exit-after-first-idle") == 0)
            exitAfterIdle = true;
        else if (i > 0 && std::strcmp(argv[i], "--exit-when-settled") == 0)
            exitWhenSettled = true;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    auto* app = new CBrevantoApp;
    app->SetExitAfterFirstIdle(exitAfterIdle);
    app->SetExitWhenSettled(exitWhenSettled);
    wxApp::SetInstance(app);
    return wxEntry(count, args.data());
}
