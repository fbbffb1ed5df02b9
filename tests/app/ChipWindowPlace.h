#pragma once
// Where the chip window comes up without a stored place: below the menu bar, clear of every
// docked bar and pane, and wide enough for its whole title.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>

#include <string>

#include "targets/ui/PICView.h"

namespace apptest {

inline std::string RectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

inline void ExpectChipWindowBesideTheBarsAndPanes(wxWindow& frame, PICView& chip) {
    const wxRect window(chip.GetScreenPosition(), chip.GetSize());
    const wxRect flowcharts = ChipViewRole::FlowchartArea(frame);
    // Inside the flowcharts when it fits there; else at least its top-right corner is theirs.
    const bool fits = window.width <= flowcharts.width && window.height <= flowcharts.height;
    EXPECT_TRUE(fits ? flowcharts.Contains(window) : flowcharts.Contains(wxPoint(window.GetRight(), window.y)))
        << "the chip window " << RectText(window) << " lies outside the flowchart windows " << RectText(flowcharts);
    EXPECT_GE(window.y, frame.ClientToScreen(wxPoint(0, 0)).y) << "the chip window lies over the menu bar";
    wxAuiManager* aui = wxAuiManager::GetManager(&frame);
    ASSERT_NE(aui, nullptr);
    for (size_t i = 0; i < aui->GetAllPanes().GetCount(); ++i) {
        const wxAuiPaneInfo& pane = aui->GetAllPanes().Item(i);
        if (!pane.IsShown() || !pane.window || pane.dock_direction == wxAUI_DOCK_CENTER || pane.IsFloating()) continue;
        const wxRect bar(pane.window->GetScreenPosition(), pane.window->GetSize());
        EXPECT_FALSE(bar.Intersects(window)) << "over " << pane.name.utf8_str() << " " << RectText(bar);
    }
    // Room for the title beside a title bar's buttons.
    EXPECT_GE(chip.GetSize().x, chip.GetTextExtent(chip.GetTitle()).x + 100);
}

}  // namespace apptest
