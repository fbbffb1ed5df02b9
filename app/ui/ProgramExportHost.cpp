/*
 * Answers the exporter's requests from the application singleton at the time of each call, keeping
 * no state of its own.
 */
#include "app/ui/ProgramExportHost.h"

#include "app/CBrevantoApp.h"
#include "app/CompilerBuild.h"
#include "app/ui/CBrevantoView.h"
#include "app/ui/CMainFrame.h"

CBrevantoDoc* ProgramExportHost::GetDocument() {
    return CBrevantoApp::GetDocument();
}

// Falls back to the active flow view when none is found for the macro, so the result may show
// another macro; null without a frame.
BVFlowView* ProgramExportHost::FindFlowView(BVFlowline* macro) {
    if (CBrevantoView* view = CBrevantoApp::FindFlowView(macro, -1)) return view;
    CBrevantoApp* app = CBrevantoApp::Get();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    return frame ? frame->GetMacroViews().GetActiveFlowView() : nullptr;
}

// Any key other than CompilerSwitches gets the compiler path.
std::wstring ProgramExportHost::GetCompilerSetting(const std::wstring& key) {
    const ToolSettings compiler = CompilerBuild::CompilerSettings();
    return key == L"CompilerSwitches" ? compiler.switches : compiler.path;
}

std::wstring ProgramExportHost::GetAppFolder() {
    return CBrevantoApp::GetAppFolder();
}

void ProgramExportHost::ShowHelp(DWORD topic, UINT command) {
    if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(topic, command);
}
