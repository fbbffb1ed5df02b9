#pragma once
// Drop-down buttons drawn as a combo box's drop arrow. A press released on the button either
// tells the owner (a posted command) or opens a pop-up menu that a derived class fills;
// CDlgDDown opens a pop-up window hosting a dialog template instead, copying texts of the
// owner into the dialog's controls before it opens and back after it closes.
#include <wx/menu.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

namespace plat::ui {
class MouseCapture;
}

QV_SUPPORT_API_BEGIN

QV_SUPPORT_API_END
#include "support/ui/CWndMenu.h"
QV_SUPPORT_API_BEGIN

class CMenuDDown : public wxWindow {
public:
    CMenuDDown();
    ~CMenuDDown() override;

    bool Create(wxWindow* parent, int id, long style, const wxRect& rect);
    void SetNotifyParent(bool notify) { m_notifyParent = notify; }
    // Enables or disables the button and repaints it.
    bool Enable(bool enable = true) override;
    bool IsButtonEnabled() const { return m_enabled; }
    bool IsHot() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }
    int GetCommandId() const { return m_commandId; }

    // A press released on the button.
    virtual void DropDown();
    virtual void OnMenuItem(int commandId, const std::wstring& itemText) {}
    // The context-menu request: (-1, -1) means the cursor's position.
    virtual void ShowDropDown(wxWindow* window, int x, int y);
    virtual bool FillMenu() { return true; }

protected:
    wxMenu* GetMenu() const { return m_menu.get(); }
    // Bottom-left corner of the button on the screen.
    wxPoint BottomLeft() const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    std::unique_ptr<wxMenu> m_menu;
    bool m_hot = false;
    bool m_pressed = false;
    bool m_captured = false;
    bool m_enabled = true;
    bool m_notifyParent = false;
    int m_commandId = 0;
    std::unique_ptr<plat::ui::MouseCapture> m_capture;
};

class CDlgDDown : public CMenuDDown {
public:
    CDlgDDown();
    ~CDlgDDown() override;

    bool Create(wxWindow* parent, int buttonId, long style, const wxRect& rect, UINT templateId, wxWindow* child,
                bool resizable);
    // A square button at the right end of the edit, which gives up that width.
    bool CreateNextTo(wxWindow* parent, int buttonId, long style, wxWindow* edit, UINT templateId, wxWindow* child,
                      bool resizable);
    // The owner's text goes into the hosted dialog's control before opening, and back after.
    void AddTextLink(std::wstring* text, int controlId) { m_links.push_back({text, controlId}); }

    CWndMenu& GetPopup() const { return *m_popup; }
    wxWindow* GetLinkedEdit() const { return m_linkedEdit; }

    void ShowDropDown(wxWindow* window, int x, int y) override;
    bool FillMenu() override;
    virtual void OnPopupClosed(int result);

private:
    struct Link {
        std::wstring* text;
        int controlId;
    };
    std::vector<Link> m_links;
    CWndMenu* m_popup;
    // The pop-up is a top-level child of the owner, which may destroy it first.
    wxWeakRef<CWndMenu> m_popupAlive;
    wxWindow* m_linkedEdit = nullptr;
};

// The text of a control as the platform's window text, and setting it.
std::wstring GetControlText(wxWindow* control);
void SetControlText(wxWindow* control, const std::wstring& text);

QV_SUPPORT_API_END
