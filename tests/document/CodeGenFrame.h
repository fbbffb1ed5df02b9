#pragma once
// The frame's share of generation and the build commands: builds handed to the messages
// window, the code viewer, the explorer lists, the alerts closed, the menu and the cursor.
#include <utility>
#include <vector>

#include "document/ProjectFixture.h"
#include "model/CodeBuffer.h"

namespace qvdoc {

class CodeGenFrame : public TestFrame {
public:
    bool StartBuild(CBrevantoDoc&, BuildRequest request) override {
        builds.push_back(std::move(request));
        return true;
    }
    bool ShowCodeViewer(CBrevantoDoc&, const CodeBuffer& code) override {
        viewed.push_back(code.GetText());
        return true;
    }
    void CloseDesktopAlert() override { ++alertsClosed; }
    void ShowExplorerList(int pane, int list) override { explorerLists.emplace_back(pane, list); }
    void InvalidateExplorer() override { ++invalidated; }
    void SetDocumentMenu(UINT menu, UINT accelerators) override { menus.emplace_back(menu, accelerators); }
    void SetWaitCursor(bool on) override { cursor += on ? 1 : -1; }

    std::vector<BuildRequest> builds;
    std::vector<std::wstring> viewed;
    std::vector<std::pair<int, int>> explorerLists;
    std::vector<std::pair<UINT, UINT>> menus;
    int alertsClosed = 0, invalidated = 0;
    int cursor = 0;  // wait cursors shown and not taken back
};

}  // namespace qvdoc
