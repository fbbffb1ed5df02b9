#pragma once
// The main frame's bars and main window as a flowchart view asks for them: the main toolbar,
// the icon toolbar and the menu bar (a print preview puts them away and brings them back),
// the main window shown again, and the child frame of a view (a notebook page, always filling
// the frame's client area).
#include "editor/ui/FlowViewHost.h"

class FramePanes;
class wxFrame;

class FrameBars : public FlowViewBars, public FlowViewFrames {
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
    // --- FlowViewFrames
    void ReshowMainWindow() override;
    bool IsViewFrameMaximized(CBrevantoView&) override { return true; }
    void MaximizeViewFrame(CBrevantoView&) override {}
    void RestoreViewFrame(CBrevantoView&) override {}

private:
    wxFrame& m_frame;
    FramePanes& m_panes;
};
