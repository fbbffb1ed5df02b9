#pragma once
// A pop-up tool window that behaves like a menu: shown at a point and kept inside the work
// area of the nearest display, closed by Enter, Escape, a click elsewhere or losing the
// activation, and reporting how it closed to a callback and to its parent. It hosts an
// embedded dialog, or derived classes draw content of their own.
#include <wx/frame.h>

#include <functional>

#include "platform/types.h"
#include "support/SupportApi.h"

namespace plat::ui {
class MouseCapture;
}

QV_SUPPORT_API_BEGIN

// The rectangle moved once horizontally and once vertically into the work area (left/top
// edge first), then cut at the work area's right and bottom edges.
wxRect ClampRectToWorkArea(const wxRect& rect, const wxRect& workArea);

class CWndMenu : public wxFrame {
public:
    using CloseCallback = std::function<void(CWndMenu* popup, int result, void* user)>;
    static constexpr int kResultOpen = -1;
    static constexpr int kResultLostActivation = 0;
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    CWndMenu();
    ~CWndMenu() override;

    bool Create(wxWindow* parent, int commandId, const wxRect& rect, bool resizable);
    // Hosts the child (an embedded dialog of that template when none is given) and takes its size.
    bool CreateWithChild(wxWindow* parent, int commandId, UINT templateId, wxWindow* child, bool resizable);
    bool Recreate(wxWindow* parent, int commandId, bool resizable);

    void ShowAt(const wxPoint& screenPoint);
    void MoveTo(const wxPoint& screenPoint);
    void ClampToMonitor(const wxRect& rect);
    void Show();
    void Close(int result);

    void SetCloseCallback(CloseCallback callback, void* user) {
        m_callback = std::move(callback);
        m_user = user;
    }
    wxWindow* GetChild() const { return m_child; }
    void SetMinSize(int width, int height);
    void SetMaxSize(int width, int height);
    void SetKeepOnMonitor(bool keep) { m_keepOnMonitor = keep; }
    void SetDraggable(bool draggable) { m_draggable = draggable; }

    bool IsOpen() const { return m_open; }
    bool IsCreated() const { return m_created; }
    int GetResult() const { return m_result; }
    int GetCommandId() const { return m_commandId; }
    // The last requested rectangle, before clamping.
    const wxRect& GetRequestedRect() const { return m_rect; }

    virtual void CreateContent(const wxRect& client) {}
    virtual void LayoutContent(const wxRect& client) {}
    virtual void FocusContent() {}
    virtual void OnClosed(int result);
    virtual void OnOK() { Close(kResultOk); }
    virtual void OnCancel() { Close(kResultCancel); }

private:
    void OnSizeEvent(wxSizeEvent& event);
    void OnActivateEvent(wxActivateEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    int FilterEvent(wxEvent& event);
    bool Owns(const wxWindow* window) const;
    wxSize ClampClientSize(wxSize size) const;

    class OutsideClickFilter;
    int m_commandId = 0;
    bool m_open = false;
    bool m_created = false;
    bool m_keepOnMonitor = true;
    bool m_contentCreated = false;
    bool m_resizable = false;
    wxRect m_rect{0, 0, 128, 208};
    wxSize m_min{0, 0};
    wxSize m_max{0, 0};
    bool m_draggable = true;
    bool m_dragging = false;
    wxPoint m_lastDrag;
    int m_result = kResultOpen;
    wxWindow* m_child = nullptr;
    CloseCallback m_callback;
    void* m_user = nullptr;
    plat::ui::MouseCapture* m_capture = nullptr;
    OutsideClickFilter* m_filter = nullptr;
};

QV_SUPPORT_API_END
