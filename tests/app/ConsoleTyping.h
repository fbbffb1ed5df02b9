#pragma once
// Text typed into a console control's input box in the running program, as its user types it:
// the panel's pane taken out of the frame at a size that shows the whole console, the
// console's add button clicked with the mouse, the input box answered with real keys and
// Return; then a wait for what the text brings about in the run.
#include <wx/aui/framemanager.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>

#include "app/GuiPump.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "platform/text/Text.h"

namespace apptest {

struct ConsoleTyping {
    bool shown = false;    // the console in view with its add button
    bool typed = false;    // the input box came up and was answered
    bool arrived = false;  // what the text brings about came
    std::string why;       // why the console was not shown
};

// The console of the control's first panel item on the frame's panel pane; an input box still open after 500 ticks of
// 30 ms is cancelled.
inline ConsoleTyping TypeIntoConsole(wxUIActionSimulator& sim, CPanelCreatorPane* panelPane, BVComponent& control,
                                     const std::string& text, const std::function<bool()>& arrived) {
    ConsoleTyping result;
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(panelPane);
    if (!window) {
        result.why = "no panel pane";
        return result;
    }
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(control.FormatName(1)));
    if (!item) {
        result.why = "no panel item for " + plat::ToUtf8(control.FormatName(1));
        return result;
    }
    const RECT r = item->GetRect();
    wxAuiManager* manager = wxAuiManager::GetManager(window);
    if (!manager) {
        result.why = "the panel's pane has no manager";
        return result;
    }
    manager->GetPane(window).Float().FloatingSize(wxSize(640, 560)).FloatingPosition(wxPoint(200, 100));
    manager->Update();
    if (!PumpUntil([&] {
            const wxSize client = window->GetClientSize();
            return window->IsShownOnScreen() && client.x >= r.left + 240 && client.y >= r.top + 240;
        })) {
        result.why = "the panel does not show the console: " + std::to_string(window->GetClientSize().x) + "x" +
                     std::to_string(window->GetClientSize().y) + " for the console at " + std::to_string(r.left) + "," +
                     std::to_string(r.top);
        return result;
    }
    result.shown = true;
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* box = dynamic_cast<wxTextEntryDialog*>(wxWindow::FindWindowByName("ControlInputBox"));
        if (++ticks > 500 && box && box->IsModal()) box->EndModal(wxID_CANCEL);
        if (!box || !box->IsModal() || result.typed || !box->IsShownOnScreen()) return;
        result.typed = true;
        box->Raise();
        sim.Text(text.c_str());
        sim.Char(WXK_RETURN);
    });
    timer.Start(30);
    sim.MouseMove(window->ClientToScreen(wxPoint(r.left + 230, r.top + 228)));
    PumpUntil([] { return false; }, 50);
    sim.MouseClick();
    result.arrived = PumpUntil(arrived);
    timer.Stop();
    return result;
}

}  // namespace apptest
