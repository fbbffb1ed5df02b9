/*
 * Keeps two layouts as text: a top-level window's rectangle and show state, and the toolbars and
 * panes of a docking manager. PersistentPlacement follows its window's restored rectangle through
 * events, writes it with FormatPlacement, and on the way back runs ParsePlacement and
 * KeepOnVirtualScreen before it touches the window, so SetWindow must come before Save() or
 * Restore. The workspace half turns pane states into XML and back; WorkspacePaneId ties a pane's
 * name to its stored number, and rows are rebuilt in ascending order.
 */
#include "app/ui/WindowPlacements.h"

#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <map>

#include "app/ui/ExplorerPanes.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "components/host/ui/CPropertiesPane.h"
#include "document/ui/BVAnalogueView.h"
#include "document/ui/CallStackView.h"
#include "document/ui/VariableView.h"
#include "support/AppProfile.h"
#include "support/XMLReader.h"
#include "support/XMLTag.h"

namespace {

// Dock sites and their alignment bits, as the stored text names them.
constexpr int kDockTop = 59419, kDockLeft = 59420, kDockRight = 59421, kDockBottom = 59422;
constexpr int kAlignLeft = 0x1000, kAlignTop = 0x2000, kAlignRight = 0x4000, kAlignBottom = 0x8000;

// The result 0 (a pane in no side dock) makes BuildWorkspaceXml leave out the rectangle, and
// ApplyWorkspaceXml then goes by the alignment.
int DockIdOf(int direction) {
    switch (direction) {
        case wxAUI_DOCK_TOP:
            return kDockTop;
        case wxAUI_DOCK_LEFT:
            return kDockLeft;
        case wxAUI_DOCK_RIGHT:
            return kDockRight;
        case wxAUI_DOCK_BOTTOM:
            return kDockBottom;
        default:
            return 0;
    }
}

int AlignOf(int direction) {
    switch (direction) {
        case wxAUI_DOCK_TOP:
            return kAlignTop;
        case wxAUI_DOCK_LEFT:
            return kAlignLeft;
        case wxAUI_DOCK_RIGHT:
            return kAlignRight;
        case wxAUI_DOCK_BOTTOM:
            return kAlignBottom;
        default:
            return 0;
    }
}

// The inverse of DockIdOf; 0 and unknown numbers give wxAUI_DOCK_NONE, which the caller takes as
// "use the alignment".
int DirectionOfDock(int dock) {
    switch (dock) {
        case kDockTop:
            return wxAUI_DOCK_TOP;
        case kDockLeft:
            return wxAUI_DOCK_LEFT;
        case kDockRight:
            return wxAUI_DOCK_RIGHT;
        case kDockBottom:
            return wxAUI_DOCK_BOTTOM;
        default:
            return wxAUI_DOCK_NONE;
    }
}

// The first matching bit wins, so the order matters when several are set. The default 0x4100 has
// only the 0x4000 bit of the four, which gives the right side, as does a value with none of them.
int DirectionOfAlign(int align) {
    if (align & kAlignTop) return wxAUI_DOCK_TOP;
    if (align & kAlignBottom) return wxAUI_DOCK_BOTTOM;
    if (align & kAlignLeft) return wxAUI_DOCK_LEFT;
    if (align & kAlignRight) return wxAUI_DOCK_RIGHT;
    return wxAUI_DOCK_RIGHT;
}

wxAuiPaneInfo* FindPaneById(wxAuiManager& manager, int id) {
    wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (WorkspacePaneId(panes[i].name.ToStdString()) == id) return &panes[i];
    return nullptr;
}

bool IsHorizontal(int direction) {
    return direction == wxAUI_DOCK_TOP || direction == wxAUI_DOCK_BOTTOM;
}

void AddAttribute(std::wstring& line, const wchar_t* name, long value) {
    line += name;
    line += L"='";
    line += std::to_wstring(value);
    line += L"' ";
}

}  // namespace

VirtualScreen GetVirtualScreen() {
    // Starts empty: a union with an empty rectangle takes over the other one, so the origin is not
    // drawn in when no display covers it.
    wxRect all;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
    return {all.x, all.y, all.width, all.height};
}

RECT KeepOnVirtualScreen(RECT r, const VirtualScreen& s) {
    // In 64 bits: a stored rectangle may span any two 32-bit numbers.
    using Wide = std::int64_t;
    // Saturates instead of wrapping when a 64-bit result does not fit a LONG.
    const auto narrow = [](Wide v) {
        return static_cast<LONG>(
            std::clamp<Wide>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
    };
    const Wide width = Wide{r.right} - r.left, height = Wide{r.bottom} - r.top;
    const Wide screenRight = Wide{s.x} + s.width, screenBottom = Wide{s.y} + s.height;
    // Too wide to fit: only left and right are rewritten, and the height is not looked at any
    // more.
    if (s.width < width) {
        r.left = s.x;
        r.right = narrow(screenRight);
        return r;
    }
    if (s.height < height) {
        r.top = s.y;
        r.bottom = narrow(screenBottom);
        return r;
    }
    // From here on the size fits, so pulling back from the right or bottom edge cannot push the
    // rectangle past the left or top one. On a 1920 by 1080 screen at 0,0 the rectangle
    // 1800,100,2200,400 is 400 wide; 2200 exceeds 1920, so left becomes 1520 and the result is
    // 1520,100,1920,400.
    Wide left = r.left, top = r.top;
    if (left < s.x) left = s.x;
    if (top < s.y) top = s.y;
    if (left + width > screenRight) left = screenRight - width;
    if (top + height > screenBottom) top = screenBottom - height;
    r = {narrow(left), narrow(top), narrow(left + width), narrow(top + height)};
    return r;
}

std::wstring FormatPlacement(const WindowPlacement& p) {
    wchar_t text[160];
    // The casts to long match %ld whatever type LONG is. With 32-bit fields the longest text is 20
    // + 88 + 9 = 117 characters, which leaves room in the buffer.
    std::swprintf(text, 160, L"%u,%u,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld", p.flags, p.showCmd, long(p.minPosition.x),
                  long(p.minPosition.y), long(p.maxPosition.x), long(p.maxPosition.y), long(p.normalPosition.left),
                  long(p.normalPosition.top), long(p.normalPosition.right), long(p.normalPosition.bottom));
    return text;
}

// Collects all ten numbers before it writes to p, so a failed parse leaves p as it was.
// "0,1,0,0,0,0,10,20,810,620" gives show command 1 and the normal rectangle 10,20,810,620.
bool ParsePlacement(const std::wstring& text, WindowPlacement& p) {
    LONG v[10];
    size_t at = 0;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != L',') return false;
            ++at;
        }
        const wchar_t* begin = text.c_str() + at;
        wchar_t* end = nullptr;
        v[i] = static_cast<LONG>(std::wcstol(begin, &end, 10));
        // No digits were read, as for an empty field. wcstol itself skips white space before a
        // number, but a blank before a comma fails the comma test.
        if (end == begin) return false;
        at += static_cast<size_t>(end - begin);
    }
    if (at != text.size()) return false;
    p.flags = static_cast<UINT>(v[0]);
    p.showCmd = static_cast<UINT>(v[1]);
    p.minPosition = {v[2], v[3]};
    p.maxPosition = {v[4], v[5]};
    p.normalPosition = {v[6], v[7], v[8], v[9]};
    return true;
}

PersistentPlacement::PersistentPlacement(std::wstring valueName, std::wstring section)
    : m_name(std::move(valueName)), m_section(std::move(section)) {}

// The handlers capture this object, so it has to live as long as the window can send size and move
// events. Passing null only detaches: Save() and Restore then return false.
void PersistentPlacement::SetWindow(wxTopLevelWindow* window) {
    m_window = window;
    if (!window) return;
    const auto follow = [this](wxEvent& event) {
        // Lets the window's other handlers, such as its layout, see the event too.
        event.Skip();
        // In these states the window's rectangle is not the restored one, so m_normal keeps the
        // last one seen before.
        if (m_window && !m_window->IsMaximized() && !m_window->IsIconized() && !m_window->IsFullScreen()) {
            const wxRect r = m_window->GetRect();
            // GetRight and GetBottom name the last pixel inside, while RECT holds the edge after
            // it: x 100 with width 800 gives GetRight 899 and right 900.
            m_normal = {r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1};
        }
    };
    window->Bind(wxEVT_SIZE, follow);
    window->Bind(wxEVT_MOVE, follow);
    const wxRect r = window->GetRect();
    m_normal = {r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1};
}

// Needs a window; Save() checks for it. Hidden is tested first, so a hidden maximised window gives
// 0, not 3. The fields not set here keep their defaults.
WindowPlacement PersistentPlacement::Current() const {
    WindowPlacement p;
    p.showCmd = !m_window->IsShown() ? 0 : m_window->IsIconized() ? 2 : m_window->IsMaximized() ? 3 : 1;
    p.normalPosition = m_normal;
    // A normal window is asked directly, so the result does not depend on the last event having
    // arrived; in the other states the followed rectangle stands in.
    if (p.showCmd == 1) {
        const wxRect r = m_window->GetRect();
        p.normalPosition = {r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1};
    }
    return p;
}

bool PersistentPlacement::Save(const WindowPlacement& current) {
    WindowPlacement p = current;
    // A window closed while minimised would otherwise come back minimised at the next start.
    if (p.showCmd == 2) p.showCmd = 1;
    return AppProfile::WriteString(m_section, m_name, FormatPlacement(p));
}

bool PersistentPlacement::Save() {
    if (!m_window) return false;
    return Save(Current());
}

bool PersistentPlacement::Read(WindowPlacement& p, bool restoreHidden, const SIZE* keepSize,
                               const VirtualScreen& screen) const {
    if (!ParsePlacement(AppProfile::GetString(m_section, m_name, L""), p)) return false;
    if (restoreHidden) p.showCmd = 0;
    // The size has to be replaced before the rectangle is moved onto the screen, since the move
    // depends on the final width and height. Stored left 1700 with a kept width of 400 gives right
    // 2100, which a 1920 wide screen turns into 1520 to 1920.
    if (keepSize) {
        p.normalPosition.right = p.normalPosition.left + keepSize->cx;
        p.normalPosition.bottom = p.normalPosition.top + keepSize->cy;
    }
    p.normalPosition = KeepOnVirtualScreen(p.normalPosition, screen);
    return true;
}

bool PersistentPlacement::Restore(bool restoreHidden, bool keepSize) {
    if (!m_window) return false;
    const wxSize size = m_window->GetSize();
    const SIZE current{size.x, size.y};
    WindowPlacement p;
    if (!Read(p, restoreHidden, keepSize ? &current : nullptr, GetVirtualScreen())) return false;
    const RECT& r = p.normalPosition;
    // The rectangle is that of the restored state, so the window leaves the maximised state before
    // it is sized.
    if (m_window->IsMaximized()) m_window->Maximize(false);
    // An empty or inverted rectangle leaves the window's size and position alone, but the show
    // command below still applies.
    if (r.right > r.left && r.bottom > r.top) m_window->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Set before the switch: once the window is maximised or minimised its events no longer update
    // m_normal, and the next Save() needs this rectangle.
    m_normal = r;
    switch (p.showCmd) {
        case 0:
            m_window->Hide();
            break;
        case 2:
            m_window->Iconize(true);
            break;
        case 3:
            m_window->Maximize(true);
            break;
        // Show command 1 changes nothing here; a window not yet shown stays so until the caller
        // shows it.
        default:
            break;
    }
    return true;
}

// These numbers are the keys in the stored workspace, so changing one cuts existing layouts off
// from that pane. A pane missing from the table is not saved.
int WorkspacePaneId(const std::string& name) {
    static const std::map<std::string, int> ids = {
        {"maintoolbar", 128},
        {"icontoolbar", 32798},
        {"componentstoolbar", 32799},
        {ExplorerPanes::kPaneNames[0], 33240},
        {ExplorerPanes::kPaneNames[1], 33460},
        {ExplorerPanes::kPaneNames[2], 33011},
        {CPanelCreatorPaneWnd::kPaneName, 32926},
        {CPropertiesPane::kPaneName, 33205},
        {VariableView::kPaneName, 32775},
        {CallStackView::kPaneName, 32777},
        {BVAnalogueView::kPaneName, 32941},
    };
    const auto it = ids.find(name);
    return it == ids.end() ? 0 : it->second;
}

std::wstring BuildWorkspaceXml(wxAuiManager& manager) {
    std::wstring xml = L"<root>\n";
    wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = panes[i];
        const int id = WorkspacePaneId(pane.name.ToStdString());
        // The window is needed below for the size of a docked pane.
        if (!id || !pane.IsFloatable() || !pane.window) continue;
        std::wstring line = pane.IsToolbar() ? L"<bar " : L"<pane ";
        AddAttribute(line, L"id", id);
        const bool visible = pane.IsShown();
        // A hidden pane gets no more than its id and this flag; read back, it has pass 0 and dock
        // -1, so it is hidden without losing its dock place.
        AddAttribute(line, L"visible", visible ? 1 : 0);
        if (visible && pane.IsFloating()) {
            AddAttribute(line, L"float", 1);
            if (pane.frame) {
                const wxRect r = pane.frame->GetScreenRect();
                AddAttribute(line, L"x0", r.x);
                AddAttribute(line, L"y0", r.y);
                AddAttribute(line, L"x1", r.x + r.width);
                AddAttribute(line, L"y1", r.y + r.height);
            }
        } else if (visible) {
            const int dock = DockIdOf(pane.dock_direction);
            if (dock) {
                // The rectangle within its dock site: along the row a toolbar's offset (a
                // pane's place in the row), across it the row.
                const wxSize size = pane.window->GetSize();
                // A toolbar at the top in row 1 with offset 40 and size 200 by 30 gives pass 1, x0
                // 40, y0 1, x1 240, y1 31. At the left, x0 would be the row and y0 the offset.
                const bool horizontal = IsHorizontal(pane.dock_direction);
                const int x0 = horizontal ? pane.dock_pos : pane.dock_row;
                const int y0 = horizontal ? pane.dock_row : pane.dock_pos;
                AddAttribute(line, L"pass", pane.dock_row);
                AddAttribute(line, L"x0", x0);
                AddAttribute(line, L"y0", y0);
                AddAttribute(line, L"x1", x0 + size.x);
                AddAttribute(line, L"y1", y0 + size.y);
            }
            AddAttribute(line, L"dock", dock);
            AddAttribute(line, L"align", AlignOf(pane.dock_direction));
            AddAttribute(line, L"hidden", 0);
        }
        line += L"/>\n";
        xml += line;
    }
    xml += L"</root>\n";
    return xml;
}

std::vector<WorkspaceEntry> ReadWorkspaceXml(const std::wstring& xml) {
    std::vector<WorkspaceEntry> entries;
    XMLReader reader;
    XMLTagPtr root(reader.LoadText(xml));
    if (!root) return entries;
    // The substitute for a missing attribute is limited as well: x0 5000000 becomes 1048576, and a
    // missing x1, then 1048704, ends at the same limit.
    const auto coordinate = [](const XMLTag* e, const wchar_t* name, int missing) {
        return std::clamp(e->GetAttributeInt(name, missing), -kWorkspaceCoordinateLimit, kWorkspaceCoordinateLimit);
    };
    for (const XMLTag* e = root->firstChild; e; e = e->nextSibling) {
        if (!e->NameIs(L"bar") && !e->NameIs(L"pane")) continue;
        WorkspaceEntry entry;
        entry.id = e->GetAttributeInt(L"id", 0);
        entry.pass = e->GetAttributeInt(L"pass", 0);
        entry.visible = e->GetAttributeInt(L"visible", 0) != 0;
        entry.floating = e->GetAttributeInt(L"float", 0) != 0;
        entry.x0 = coordinate(e, L"x0", 0);
        entry.y0 = coordinate(e, L"y0", 0);
        entry.x1 = coordinate(e, L"x1", entry.x0 + 128);
        entry.y1 = coordinate(e, L"y1", entry.y0 + 256);
        entry.dock = e->GetAttributeInt(L"dock", -1);
        entry.align = e->GetAttributeInt(L"align", 0x4100);
        entries.push_back(entry);
    }
    return entries;
}

bool ApplyWorkspaceXml(wxAuiManager& manager, const std::wstring& xml) {
    const std::vector<WorkspaceEntry> entries = ReadWorkspaceXml(xml);
    int passes = 0;
    // A pass is a dock row, so inner loops fill row 0 first, then row 1 and so on. The first pass
    // that applies nothing ends the run, so pass numbers have to start at 0 and have no gaps.
    for (int pass = 0; pass < 256; ++pass) {
        bool applied = false;
        for (const WorkspaceEntry& e : entries) {
            wxAuiPaneInfo* pane = FindPaneById(manager, e.id);
            if (!pane || e.pass != pass) continue;
            applied = true;
            if (e.visible) {
                if (e.floating) {
                    // Equal or swapped corners still give a size of at least one pixel.
                    const int width = std::max(1, e.x1 - e.x0), height = std::max(1, e.y1 - e.y0);
                    pane->Float().FloatingPosition(e.x0, e.y0).FloatingSize(width, height);
                    // A pane that floats already has a frame, which takes the new rectangle
                    // directly.
                    if (pane->frame) pane->frame->SetSize(e.x0, e.y0, width, height);
                } else if (e.dock != -1) {
                    const int direction = DirectionOfDock(e.dock);
                    if (e.dock != 0 && direction != wxAUI_DOCK_NONE) {
                        const int along = IsHorizontal(direction) ? e.x0 : e.y0;
                        // The offset orders the row (and places a toolbar in it).
                        pane->Dock().Direction(direction).Row(pass).Position(std::max(0, along));
                    } else {
                        // The large position puts the pane behind the others, and half of INT_MAX
                        // leaves room for sums.
                        pane->Dock().Direction(DirectionOfAlign(e.align)).Position(INT_MAX / 2);
                    }
                }
            }
            pane->Show(e.visible);
        }
        if (!applied) break;
        ++passes;
    }
    // The changes above only edit pane records; this one update lays them all out together.
    if (passes > 0) manager.Update();
    return passes > 0;
}
