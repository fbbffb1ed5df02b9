#pragma once
// The user's window layout across runs: one window's placement as ten numbers in the profile
// section "WindowPlacement", and the docking workspace (the toolbars' and panes' positions)
// as an XML text in the section "Workspace".
#include <string>
#include <vector>

#include "document/ViewPlacement.h"
#include "platform/types.h"

class wxAuiManager;
class wxTopLevelWindow;
class wxWindow;

// The virtual screen: the rectangle around every display.
struct VirtualScreen {
    LONG x = 0, y = 0, width = 0, height = 0;
};
VirtualScreen GetVirtualScreen();
// The rectangle kept on the virtual screen: spanning it when wider (or, else, higher) than it,
// otherwise moved, not resized, inside it.
RECT KeepOnVirtualScreen(RECT rect, const VirtualScreen& screen);

// "flags,show,minX,minY,maxX,maxY,left,top,right,bottom".
std::wstring FormatPlacement(const WindowPlacement& placement);
// False unless the text holds exactly ten numbers.
bool ParsePlacement(const std::wstring& text, WindowPlacement& placement);

class PersistentPlacement {
public:
    explicit PersistentPlacement(std::wstring valueName, std::wstring section = L"WindowPlacement");
    // The window whose placement is kept; its normal (restored) rectangle is followed from now on.
    void SetWindow(wxTopLevelWindow* window);
    const std::wstring& GetValueName() const { return m_name; }

    // Writes the window's placement: not visible as show command 0, minimised as normal.
    bool Save();
    // Applies the stored placement; restoreHidden: placed but hidden; keepSize: the stored
    // left and top with the window's current size. False when nothing (valid) is stored.
    bool Restore(bool restoreHidden, bool keepSize);

    // The halves without a window.
    bool Save(const WindowPlacement& current);
    bool Read(WindowPlacement& placement, bool restoreHidden, const SIZE* keepSize, const VirtualScreen& screen) const;

private:
    WindowPlacement Current() const;

    std::wstring m_name;
    std::wstring m_section;
    wxTopLevelWindow* m_window = nullptr;
    RECT m_normal{};
};

// --- The docking workspace ---------------------------------------------------------------

inline constexpr INT kWorkspaceComplete = 257;

// The id under which a pane of the frame is stored (0: not stored), by its pane name.
int WorkspacePaneId(const std::string& paneName);

// One line per floatable toolbar or pane with an id, between "<root>" and "</root>".
std::wstring BuildWorkspaceXml(wxAuiManager& manager);
// One toolbar or pane of the stored workspace. Its coordinates are kept within
// kWorkspaceCoordinateLimit, so that sizes worked out from them cannot overflow.
inline constexpr int kWorkspaceCoordinateLimit = 1 << 20;
struct WorkspaceEntry {
    int id = 0, pass = 0;
    bool visible = false, floating = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // floating: the frame's corners; docked: x0 or y0 along the row
    int dock = -1;                       // -1 when none is stored
    int align = 0x4100;
};
// The "bar" and "pane" elements of the text, in order; none when it does not parse.
std::vector<WorkspaceEntry> ReadWorkspaceXml(const std::wstring& xml);
// Applies the elements pass by pass (the "pass" attribute); false when none applied. The
// manager is updated once at the end.
bool ApplyWorkspaceXml(wxAuiManager& manager, const std::wstring& xml);
