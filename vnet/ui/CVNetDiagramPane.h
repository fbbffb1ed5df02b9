#pragma once
// The net diagram pane: the joined net's placed members with their nodes, the wires and the
// wire being drawn. The net owner edits it with the mouse and sends it to the members; the
// network client feeds it with what the net reports.
#include <wx/panel.h>

#include <functional>
#include <memory>
#include <string>

#include "vnet/client/IVNetDocument.h"
#include "vnet/model/VNet.h"

class CVNetToolBar;
class wxMenu;

class CVNetDiagramPane : public wxPanel, public IVNetDiagram {
public:
    static constexpr int kPaneId = 33022;
    static constexpr UINT kContextMenu = 453;

    CVNetDiagramPane();
    ~CVNetDiagramPane() override;
    bool CreatePane(wxWindow* parent);

    // --- what the client's messages drive
    void ClearNet() override;
    bool UpdateMemberNodes(const std::wstring& instance, const std::wstring& nodeList) override;
    bool AddMember(const std::wstring& instance) override;
    bool RemoveMember(const std::wstring& instance) override;
    bool LoadNet(size_t length, const BYTE* bytes) override;
    void SetTitle(const std::wstring& title) override;

    // Runs a command of the pane (its menu, toolbar and keys); false when it is none.
    bool OnCommand(UINT command);
    bool IsCommandEnabled(UINT command) const;
    void Select(VObject* object);
    bool RefreshMemberButtons();
    void PlaceMember(const std::wstring& name);
    void UnplaceMember(const std::wstring& name, bool ask);
    void CancelWire();

    VNet* GetNet() const { return m_net.get(); }
    VObject* GetSelection() const { return m_selection; }
    bool IsDrawing() const { return m_drawing; }
    bool IsConnecting() const { return m_connect; }
    CVNetToolBar* GetToolBar() const { return m_toolbar; }
    const std::wstring& GetTitle() const { return m_title; }

    // Tests choose from the context menu instead of the toolkit's pop-up: the runner gets the
    // sub-menu's position and the menu and returns the window id chosen (0 for none).
    using MenuRunner = std::function<int(int subMenu, wxMenu& menu)>;
    static void SetMenuRunner(MenuRunner runner);

private:
    bool IsOwner() const;
    void AdjustLayout();
    void AddWireVertex(VVertex* vertex);
    void ShowContextMenu(int subMenu, const wxPoint& at);
    RECT TrackerRect() const;
    void InvalidateRect(RECT r);

    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnUpdateUi(wxUpdateUIEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    std::unique_ptr<VNet> m_net;
    VObject* m_selection = nullptr;
    bool m_tracking = false;
    POINT m_trackStart{};
    RECT m_trackRect{};
    bool m_drawing = false;
    bool m_connect = false;
    CVNetToolBar* m_toolbar = nullptr;
    std::wstring m_title;
};
