#pragma once
// The splash window of the start-up and the about box: the background picture drawn through a
// ripple every 35 ms under an overlay with the edition, the version and a copyright notice,
// and a link area that opens the maker's portal page.
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

#include "app/RippleEffect.h"

class CDlgSplashScreen : public wxWindow {
public:
    CDlgSplashScreen(wxWindow* parent, int id, const wxSize& size);
    void SetFrame(const wxBitmap& frame) { m_frame = frame; }
    bool IsHot() const { return m_hot; }
    const wxRect& GetLinkRect() const { return m_link; }
    // Mouse handling, also for tests: the point in client coordinates.
    void OnMouseMove(const wxPoint& at, bool overThis);
    void OnLeftDown(const wxPoint& at);
    // Opens an address; the desktop's browser unless set.
    std::function<void(const std::string&)> openAddress;

private:
    void OnPaint(wxPaintEvent& event);
    wxBitmap m_frame;
    bool m_hot = false;
    wxRect m_link;
};

class CDlgSplash : public wxDialog {
public:
    explicit CDlgSplash(wxWindow* parent);
    ~CDlgSplash() override;

    // Closes itself after 3500 ms of frames (the start-up's splash).
    void SetAutoClose(bool on) { m_autoClose = on; }
    // Builds the pictures, the text and the ripple and starts the frames (done on every show).
    void SetUp();
    // One tick of the frame timer.
    void OnFrameTimer();

    // The text of the overlay (lines end in CR LF).
    static std::wstring ComposeText(const std::wstring& version);
    static std::string PortalAddress();

    int GetFrameTime() const { return m_frameTime; }
    CDlgSplashScreen* GetScreen() const { return m_screen; }
    wxWindow* GetCloseButton() const;
    const std::wstring& GetText() const { return m_text; }
    bool IsAutoClose() const { return m_autoClose; }

private:
    void RenderFrame();

    CDlgSplashScreen* m_screen = nullptr;
    wxImage m_overlay;
    // The frame with the overlay over it, as the screen shows it.
    wxBitmap m_composed;
    std::vector<std::uint8_t> m_background;
    std::vector<std::uint8_t> m_frame;
    int m_width = 0;
    int m_height = 0;
    RippleEffect m_ripple;
    wxTimer m_timer;
    int m_frameTime = 0;
    bool m_autoClose = false;
    std::wstring m_text;
};
