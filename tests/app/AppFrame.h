#pragma once
// The running program's main frame and document template, and the menu commands the program
// tests choose.
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"

namespace apptest {

constexpr unsigned kCmdRun = 32783, kCmdStop = 32785, kCmdStepInto = 32787;

inline CMainFrame& Frame() {
    return *CBrevantoApp::Get()->GetMainFrame();
}
inline CMultiViewSingleDocTemplate& Template() {
    return *CBrevantoApp::Get()->GetDocTemplate();
}
// Chooses the numbered menu command in the main frame.
inline void Choose(unsigned command) {
    ChooseCommand(Frame(), command);
}

}  // namespace apptest
