/*
 * Passes a flowchart view's bar requests on to the panes by pane name, and works on the frame
 * itself for the menu bar and for bringing the main window back.
 */
#include "app/ui/FrameBars.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include "app/ui/FramePanes.h"

bool FrameBars::IsIconToolBarVisible() {
    return m_panes.IsBarPaneVisible(kIconToolBarPane);
}

bool FrameBars::IsMainToolBarVisible() {
    return m_panes.IsBarPaneVisible(kMainToolBarPane);
}

void FrameBars::ShowIconToolBar(bool show) {
    m_panes.ShowBarPane(kIconToolBarPane, show);
}

void FrameBars::ShowMainToolBar(bool show) {
    m_panes.ShowBarPane(kMainToolBarPane, show);
}

void FrameBars::EnableMenuBar(bool enable) {
    if (wxMenuBar* bar = m_frame.GetMenuBar())
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) bar->EnableTop(i, enable);
}

void FrameBars::ReshowMainWindow() {
    // Shown again in front, its layout made anew (the print preview has put bars away).
    if (m_frame.IsIconized()) m_frame.Iconize(false);
    // Raise comes last, so the window is already shown and laid out when it reaches the front.
    m_frame.Show();
    m_panes.GetDockManager().Update();
    m_frame.Raise();
}
