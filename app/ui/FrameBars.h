#pragma once
// The main frame's bars and main window as a flowchart view asks for them: the main toolbar,
// the icon toolbar and the menu bar (a print preview puts them away and brings them back), and
// the main window shown again.
#include "editor/ui/FlowViewHost.h"

class FramePanes;
class wxFrame;

class FrameBars : public FlowViewBars {
public:
    static constexpr const char* kMainToolBarPane = "maintoolbar";
    static constexpr const char* kIconToolBarPane = "icontoolbar";

    FrameBars(wxFrame& frame, FramePanes& panes) : m_frame(frame), m_panes(panes) {}

    // --- FlowViewBars
    bool IsIconToolBarVisible() override;
    bool IsMainToolBarVisible() override;
    void ShowIconToolBar(bool show) override;
    void ShowMainToolBar(bool show) override;
    void EnableMenuBar(bool enable) override;
    // Shown again in front, its layout made anew.
    void ReshowMainWindow();

private:
    wxFrame& m_frame;
    FramePanes& m_panes;
};
