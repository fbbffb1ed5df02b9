#pragma once
// The main frame's look: the docking panes' art for each look of the options ("AppSkin" 0-5)
// and the flowchart tabs' art for the tab style ("TabStyle") with or without a colour of
// their own for each tab ("TabColours").
class wxAuiManager;
class wxAuiNotebook;
class wxColour;

// Looks 0 to 5; any other number changes nothing (false).
bool ApplyDockLook(wxAuiManager& aui, int look);
// Style 3 draws plain tabs, every other style the rounded ones; colours: each tab its own.
void ApplyTabLook(wxAuiNotebook& notebook, int style, bool colours);
bool TabsHaveOwnColours(wxAuiNotebook& notebook);
// The colour of the tab at that position when each tab has its own.
wxColour AutomaticTabColour(int index);
