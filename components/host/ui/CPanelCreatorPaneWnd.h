#pragma once
// The simulation panel's window: a docking pane of the frame's wxAUI manager that paints the
// panel double-buffered through the drawing layer and turns its mouse, keys, context menu
// and commands into the editing of CPanelCreatorPane. In simulation mode clicks and keys go
// to the windowless controls instead.
#include <wx/aui/framemanager.h>
#include <wx/scrolwin.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <string>

#include "components/host/CPanelCreatorPane.h"
#include "components/host/ui/CPropertiesPane.h"

class wxMenu;

// The docking record as wxAUI's pane information, and back.
void ApplyPanelDockState(const PanelDockState& state, const std::wstring& caption, wxAuiPaneInfo& info);
// Updates the record from the pane as wxAUI holds it now (window: the pane's window).
void ReadPanelDockState(const wxAuiPaneInfo& info, const wxWindow& window, PanelDockState& state);

class CPanelCreatorPaneWnd : public wxScrolled<wxWindow>, public CPanelCreatorPane {
public:
    // The pane's wxAUI name.
    static constexpr const char* kPaneName = "qvpanel";

    explicit CPanelCreatorPaneWnd(wxWindow* ownerFrame);
    ~CPanelCreatorPaneWnd() override;

    // Told when the window goes (its owner may delete it without the panel's host).
    void SetDestroyedHook(std::function<void(CPanelCreatorPane*)> hook) { m_destroyed = std::move(hook); }
    // Told when the window has been made.
    void SetCreatedHook(std::function<void(CPanelCreatorPaneWnd&)> hook) { m_createdHook = std::move(hook); }

    // Takes the docking record into the frame's manager: adds the pane when it is not
    // managed yet, else gives the managed pane the record's place; then lays out.
    void DockInto(wxAuiManager& manager);
    wxAuiManager* GetManager() const;

    // Storing reads the docking record from wxAUI first.
    void Serialize(plat::Archive& ar) override;

    // The popup of the context menu; tests answer it. Returns the chosen command's window
    // id, or 0.
    using MenuRunner = std::function<int(wxWindow& window, wxMenu& menu, const wxPoint& point)>;
    static void SetMenuRunner(MenuRunner runner);

    // --- The owner window of the items -------------------------------------------------
    bool IsWindow() const override { return m_created; }
    void InvalidateAndUpdate() override;
    std::unique_ptr<plat::DC> GetMeasureDC() override;
    bool IsFloating() const override;
    void MoveFloatingFrame(POINT point) override;
    void SizeFloatingFrame(POINT point, SIZE size) override;

    // The properties pane beside the panel, made when the panel docks into a frame.
    void ShowPropertiesPane(bool show) override;
    bool IsPropertiesPaneVisible() const override;
    CPropertiesPane* GetPropertiesPane() const { return m_properties.get(); }

protected:
    bool CreatePaneWindow(const std::wstring& caption, const RECT& rect, DWORD style) override;
    void InvalidateItemRect(const RECT& rect) override;
    void ShowContextMenu(const PanelContextMenu& menu, POINT clientPoint) override;
    void TakeFocus() override;
    void CloseAlerts() override;
    // The program's help at the context, as the component dialogs ask for it.
    void ShowHelp(UINT context) override;
    void ShowItemProperties(CPanelItem* item) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMenu(wxCommandEvent& event);
    void FollowFloatingFrame();
    // After the user docked, floated or moved the pane through wxAUI: the docking record,
    // the background's place and size, and its geometry entries (editable only floating).
    void FollowDocking();
    void ShowCursorAt(POINT point);
    // A point of the window's client area on the panel, which scrolls under it.
    POINT PanelPoint(const wxPoint& client) const;
    // The scroll range reaches every item.
    void FitScrollRange();

    void MakePropertiesPane(wxAuiManager& manager);

    wxWindow* m_owner;
    // The frame may destroy it first when the frame goes.
    wxWeakRef<CPropertiesPane> m_properties;
    bool m_created = false;
    // DockInto has given wxAUI the docking record.
    bool m_recordApplied = false;
    int m_cursor = -2;
    std::function<void(CPanelCreatorPane*)> m_destroyed;
    std::function<void(CPanelCreatorPaneWnd&)> m_createdHook;
};
