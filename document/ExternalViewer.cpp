/*
 * Reads the viewer's path and switches and lines up its arguments: path first, then the split
 * switches, the file last and never split.
 */
#include "document/ExternalViewer.h"

#include "document/ToolDefaults.h"
#include "support/ProgrammerHandshake.h"

ViewerSetting GetViewerSetting() {
    return {GetToolText(L"Viewer"), GetToolText(L"ViewerSwitches")};
}

std::vector<std::wstring> ViewerArguments(const ViewerSetting& viewer, const std::wstring& file) {
    std::vector<std::wstring> argv{viewer.path};
    for (const std::wstring& s : SplitCommandLine(viewer.switches)) argv.push_back(s);
    argv.push_back(file);
    return argv;
}
