#pragma once
// The properties pane beside the simulation panel: a drop-down list of the names of the
// background item and the items, a small toolbar (commands 32988 to 32991) and the property
// grid of the current item, or of the background item when none is current. The panel pane
// creates it, stores its docking record, tells it the current item (ShowItem) and destroys
// it; the pane hands a name picked in its list back to the panel pane's selection.
#include <wx/aui/framemanager.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/toolbar.h>

#include <functional>

#include "components/host/CPanelCreatorPane.h"

class CPanelPropertyGridCtrl;

class CPropertiesPane : public wxPanel {
public:
    static constexpr int kListId = 1;
    static constexpr int kGridId = 2;
    static constexpr int kToolBarId = 192;
    static constexpr int kCmdExpand = 32988;
    static constexpr int kCmdAlphabetic = 32989;
    static constexpr int kCmdUnused1 = 32990;
    static constexpr int kCmdUnused2 = 32991;
    static constexpr UINT kCaptionText = 578;
    static constexpr DWORD kHelpContext = 164085;
    // The wxAUI name of the pane.
    static constexpr const char* kPaneName = "properties";

    // The panel pane it belongs to (not owned). The window is made by CreatePane.
    explicit CPropertiesPane(CPanelCreatorPane* panel);
    ~CPropertiesPane() override;

    // The panel pane's selection (CPanelCreatorPane::Select: item or none), which shows the
    // item here in turn; without one the pane shows the picked item itself.
    using SelectHandler = std::function<void(CPanelItem* item)>;
    void SetSelectHandler(SelectHandler select) { m_select = std::move(select); }
    // The application's help by context id (the shell installs it).
    using HelpHandler = std::function<void(DWORD context)>;
    static void SetHelpHandler(HelpHandler help);
    static bool HasHelpHandler();

    // --- Docking (the frame's wxAUI manager) ---------------------------------------------
    // Makes the window as a pane of the manager's frame: floating in rect, or docked at the
    // side of alignment (PanelDockState::kAlign*) as the last pane there; shown or hidden.
    bool CreatePane(wxAuiManager& manager, const RECT& rect, bool floating, bool visible, DWORD alignment,
                    const wxString& caption);
    // CreatePane from the record read by Serialize (or the pane's first place).
    bool CreateFromState(wxAuiManager& manager);
    // The docking record: written from the window's state, read for CreateFromState.
    void Serialize(plat::Archive& ar);
    void SetDockState(const PanelDockState& state) { m_state = state; }
    const PanelDockState& GetDockState();
    bool IsCreated() const { return m_grid != nullptr; }

    // --- Contents ---------------------------------------------------------------------------
    // Shows the item's name and entries, or the background's when item is null.
    void ShowItem(CPanelItem* item);
    CPanelItem* GetShownItem() const { return m_item; }
    // Flat look and full-width group names on or off.
    void SetGridLook(bool flat);
    void OnHelp();

    wxComboBox* GetObjectList() const { return m_list; }
    CPanelPropertyGridCtrl* GetGrid() const { return m_grid; }
    wxToolBar* GetToolBar() const { return m_toolbar; }
    bool IsExpanded() const { return m_expanded; }

    // The object list's notices: about to drop down, a name chosen, closed up.
    void OnListDropDown(wxCommandEvent& event);
    void OnListSelected(wxCommandEvent& event);
    void OnListCloseUp(wxCommandEvent& event);

private:
    bool CreateChildren();
    void SetGridFont();
    void Select(CPanelItem* item);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    // A new dock takes at most its share of the frame's width as the frame is then, and keeps
    // that width: docked into a frame still narrow (a start before the frame has its size), the
    // pane is widened to its first width once the frame is wide enough.
    bool WidenToFirstWidth();
    void OnFrameSize(wxSizeEvent& event);

    CPanelCreatorPane* m_panel;
    wxAuiManager* m_manager = nullptr;
    wxComboBox* m_list = nullptr;
    wxToolBar* m_toolbar = nullptr;
    CPanelPropertyGridCtrl* m_grid = nullptr;
    bool m_expanded = false;
    CPanelItem* m_item = nullptr;
    bool m_picked = false;
    SelectHandler m_select;
    PanelDockState m_state;
    // The docked width the pane was created for while it waits for the frame; 0 for none.
    int m_firstWidth = 0;
    wxWindow* m_sizeSource = nullptr;
};
