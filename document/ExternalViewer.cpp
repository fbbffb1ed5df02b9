#include "document/ExternalViewer.h"

#include "support/AppProfile.h"
#include "support/ProgrammerHandshake.h"

ViewerSetting GetViewerSetting() {
    return {AppProfile::GetString(L"Compiler", L"Viewer", kDefaultViewer),
            AppProfile::GetString(L"Compiler", L"ViewerSwitches", L"")};
}

std::vector<std::wstring> ViewerArguments(const ViewerSetting& viewer, const std::wstring& file) {
    std::vector<std::wstring> argv{viewer.path};
    for (const std::wstring& s : SplitCommandLine(viewer.switches)) argv.push_back(s);
    argv.push_back(file);
    return argv;
}
