#pragma once
// The components toolbar: a button per installed component control and a drop-down per
// component category (components/host/ComponentsToolbarContent.h decides which), plus the
// panel-objects drop-down. A button or menu entry sends its command to the parent window,
// which places the component (commands 32825 to 32925) or the panel object. A bar cut short by
// its dock shows a chevron whose menu holds the tools it has no room for, each drop-down as a
// submenu of its entries.
#include <wx/aui/auibar.h>
#include <wx/bitmap.h>

#include <map>
#include <string>
#include <vector>

#include "components/host/ComponentsToolbarContent.h"

class wxMenu;

class BVComponentsToolbar : public wxAuiToolBar, private ComponentsToolbarContent::Images {
public:
    static constexpr int kWindowId = 170;

    BVComponentsToolbar() = default;
    // Creates the bar on the parent and, with fill, fills it; false when the window cannot be
    // made.
    bool Create(wxWindow* parent, const std::wstring& languageCode, bool fill = true);
    // Empties and rebuilds the bar from the registry (after a layout is restored and when a
    // project has loaded); the caller lays out the frame again.
    void Reload();

    int GetItemCount() const { return m_content.GetItemCount(); }
    bool FindClsidByCommand(UINT id, GUID* clsid) const { return m_content.FindClsidByCommand(id, clsid); }
    const ComponentsToolbarContent& GetContent() const { return m_content; }
    // The tool that shows content button i; null for hidden buttons and separators.
    wxAuiToolBarItem* GetToolOfButton(int index);
    // The drop-down menu of content button i (null for other buttons); the caller owns it.
    wxMenu* MakeDropDownMenu(int index) const;
    // The picture of an image index; an invalid bitmap for -1.
    wxBitmap GetPicture(int image) const;
    // The chevron's menu: the tools the bar has no room for (null when every tool is shown);
    // the caller owns it.
    wxMenu* MakeOverflowMenu();
    // Where the chevron is, in client coordinates.
    wxRect GetOverflowButtonRect() const { return GetOverflowRect(); }

private:
    int AddComponentPicture(const GUID& clsid) override;
    int AddResourcePicture(int bitmap) override;
    void RemoveAll() override { m_pictures.clear(); }
    int AddPicture(wxImage image);
    void Fill();
    void OnDropDown(wxAuiToolBarEvent& event);
    void OnOverflow(wxAuiToolBarEvent& event);
    void OnUpdateTool(wxUpdateUIEvent& event);
    // An item's command past those the frame serves (the 102nd item on).
    bool IsUnservedItem(int command) const;

    std::wstring m_languageCode;
    ComponentsToolbarContent m_content;
    std::vector<wxBitmap> m_pictures;
    std::map<int, int> m_toolButtons;  // tool id -> content button
};
