/*
 * Composes and animates a splash picture. SetUp, run whenever the dialog is shown, loads the
 * pictures, draws mark and text into an overlay, prepares the ripple and starts the timer. Each
 * tick renders the background through the ripple into m_frame, lays the overlay's non-white pixels
 * over it and hands the bitmap to the child window to paint. That child also tracks the pointer
 * for a link area and opens the portal page on a click. The dialog ends by its button or, with
 * auto-close on, by the summed frame time.
 */
#include "app/ui/CDlgSplash.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>

#include "app/AppTables.h"
#include "app/CBrevantoApp.h"
#include "app/WebContent.h"
#include "app/ui/WebPortal.h"
#include "platform/text/Text.h"
#include "platform/ui/ResourceModule.h"
#include "support/AppProfile.h"

namespace {
constexpr int kCloseId = 1014;
constexpr int kScreenId = 1004;
constexpr int kFramePeriod = 35;
// Compared with ">" against a time that grows by 35 a frame: after 100 frames it is 3500, the
// first value above 3499, and the next tick closes the window.
constexpr int kAutoCloseAfter = 3499;

// Without a resource module, or without a good picture in it, a plain one of the given size and
// colour is returned, so callers need no failure path. A picture that loads keeps its own size.
wxImage LoadPicture(UINT id, int width, int height, const wxColour& fill) {
    if (auto module = plat::ui::GetResourceModule()) {
        wxImage image = module->LoadImage(id);
        if (image.IsOk()) return image;
    }
    wxImage blank(width, height);
    blank.SetRGB(wxRect(0, 0, width, height), fill.Red(), fill.Green(), fill.Blue());
    return blank;
}

// 32-bit blue-green-red-unused pixels of an image.
std::vector<std::uint8_t> PixelsOf(const wxImage& image) {
    std::vector<std::uint8_t> bits(static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 4);
    const unsigned char* rgb = image.GetData();
    for (size_t i = 0, n = bits.size() / 4; i < n; ++i) {
        // Red and blue change places and the fourth byte stays 0: the pixel 10, 20, 30 is stored
        // as 30, 20, 10, 0.
        bits[4 * i] = rgb[3 * i + 2];
        bits[4 * i + 1] = rgb[3 * i + 1];
        bits[4 * i + 2] = rgb[3 * i];
    }
    return bits;
}

RipplePicture Picture(std::vector<std::uint8_t>& bits, int width, int height) {
    // The result only points into bits, so the vector must outlive it and must not be resized
    // meanwhile. A row takes 4 * width bytes, 2240 for a width of 560.
    return {width, height, 4 * width, bits.data()};
}
}  // namespace

CDlgSplashScreen::CDlgSplashScreen(wxWindow* parent, int id, const wxSize& size)
    : wxWindow(parent, id, wxPoint(0, 0), size, wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxCLIP_SIBLINGS) {
    // The buffered paint dc needs this style, which also stops the background erase that would
    // flicker between frames.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CDlgSplashScreen::OnPaint, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        // While the mouse is captured, moves outside this window arrive here too. Asking which
        // window lies under the pointer is what tells that it has left.
        const wxPoint screen = ClientToScreen(e.GetPosition());
        OnMouseMove(e.GetPosition(), wxFindWindowAtPoint(screen) == this);
        e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        OnLeftDown(e.GetPosition());
        e.Skip();
    });
    // The capture is already gone here, so the flag is cleared without releasing the mouse.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_hot = false; });
}

void CDlgSplashScreen::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    if (m_frame.IsOk()) dc.DrawBitmap(m_frame, 0, 0);
    // Worked out at the first paint and then kept. A client of 560 by 380 gives (16, 340) to (255,
    // 363), both corners included, which is 240 by 24.
    if (m_link.IsEmpty())
        m_link = wxRect(wxPoint(16, client.y - 40), wxPoint(client.x / 2 - 24 - 1, client.y - 16 - 1));
    if (m_hot && m_link.Contains(ScreenToClient(wxGetMousePosition()))) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(128, 104, 152)));
        dc.DrawRectangle(m_link.GetLeft() + 4, m_link.GetBottom() + 1 - 6, m_link.GetWidth() - 8, 2);
    }
}

void CDlgSplashScreen::OnMouseMove(const wxPoint&, bool overThis) {
    if (overThis && !m_hot) {
        m_hot = true;
        // Without the capture no move would arrive once the pointer is outside, and the window
        // would stay hot.
        if (!HasCapture()) CaptureMouse();
        Refresh(false);
    } else if (!overThis && m_hot) {
        if (HasCapture()) ReleaseMouse();
        m_hot = false;
        Refresh(false);
    }
}

void CDlgSplashScreen::OnLeftDown(const wxPoint& at) {
    if (!m_hot || !m_link.Contains(at)) return;
    // The page, "?u=0" and the query every web request of the program carries.
    CBrevantoApp* app = CBrevantoApp::Get();
    const std::wstring query = BuildWebQuery(static_cast<int>(GetStartupGlobals().programVersion), 0,
                                             app ? app->GetLanguageCode() : std::wstring(L"ENGB"));
    const std::string address = CDlgSplash::PortalAddress() + "?u=0" + plat::ToUtf8(query);
    if (openAddress) {
        openAddress(address);
        return;
    }
    OpenWebAddress(plat::FromUtf8(address));
}

CDlgSplash::CDlgSplash(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE), m_timer(this, 2) {
    auto* close = new wxButton(this, kCloseId, "Close");
    close->SetDefault();
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // A modal dialog has to end its own loop to return to the caller; a modeless one just
        // destroys itself.
        if (IsModal()) {
            EndModal(wxID_OK);
        } else {
            Destroy();
        }
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnFrameTimer(); });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown()) SetUp();
    });
    // No help for this window.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_F1) e.Skip();
    });
}

CDlgSplash::~CDlgSplash() {
    // The timer goes first, so that no tick renders from a freed ripple.
    m_timer.Stop();
    m_ripple.Free();
}

wxWindow* CDlgSplash::GetCloseButton() const {
    return FindWindow(kCloseId);
}

std::wstring CDlgSplash::ComposeText(const std::wstring& version) {
    std::wstring date = L"29/06/2012";
    for (wchar_t& c : date)
        if (c == L'/') c = L'.';
    return L"Quorvane_AVR\r\n" + version + L" (" + date + L")\r\n" +
           L"Copyright \u00a9 Vantrel Ltd. All rights reserved.\r\n\r\n";
}

std::string CDlgSplash::PortalAddress() {
    const std::wstring address = AppProfile::GetString(L"Web", L"PortalAddress", L"https://www.vantrelco.com/portal");
    return wxString(address).ToStdString(wxConvUTF8);
}

void CDlgSplash::SetUp() {
    // A later show runs all this again: the frames stop, the pictures are rebuilt and the screen
    // window made the first time is kept.
    m_timer.Stop();
    m_text = ComposeText(AppProfile::GetString(L"Info", L"Version", L"???"));
    if (wxWindow* close = GetCloseButton()) close->Show(!m_autoClose);

    wxImage overlay = LoadPicture(102, 560, 380, *wxWHITE);
    const wxImage mark = LoadPicture(105, 1, 1, *wxWHITE);
    const wxImage background = LoadPicture(109, overlay.GetWidth(), overlay.GetHeight(), wxColour(40, 60, 140));
    {
        wxBitmap canvas(overlay);
        wxMemoryDC dc(canvas);
        wxBitmap markBitmap(mark);
        markBitmap.SetMask(new wxMask(markBitmap, *wxWHITE));
        dc.DrawBitmap(markBitmap, overlay.GetWidth() - mark.GetWidth() - 16, overlay.GetHeight() / 2, true);
        dc.SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
        dc.SetTextForeground(wxColour(230, 230, 240));
        std::wstring text = m_text;
        // DrawText breaks lines at LF; a CR left in could be drawn as a character of its own.
        text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
        // For an overlay of 560 by 380 the text is held within (280, 253) to (543, 347).
        dc.SetClippingRegion(wxRect(wxPoint(overlay.GetWidth() / 2, overlay.GetHeight() * 2 / 3),
                                    wxPoint(overlay.GetWidth() - 16 - 1, overlay.GetHeight() - 32 - 1)));
        dc.DrawText(wxString(text), overlay.GetWidth() / 2, overlay.GetHeight() * 2 / 3);
        // The bitmap must be out of the memory dc before it is read back as an image.
        dc.SelectObject(wxNullBitmap);
        m_overlay = canvas.ConvertToImage();
    }
    // Dropped so that a flat ripple cannot bring back the picture of an earlier show.
    m_composed = wxBitmap();

    m_width = background.GetWidth();
    m_height = background.GetHeight();
    m_background = PixelsOf(background);
    m_frame.assign(m_background.size(), 0);
    if (!m_screen) {
        m_screen = new CDlgSplashScreen(this, kScreenId, wxSize(m_width, m_height));
        // The screen covers the client area, so the button has to be raised above it.
        if (wxWindow* close = GetCloseButton()) close->Raise();
    }
    m_screen->SetSize(0, 0, m_width, m_height);
    SetClientSize(m_width + 2, m_height + 2);
    if (wxWindow* close = GetCloseButton()) {
        const wxSize size = close->GetBestSize();
        close->SetSize(m_width - size.x - 16, m_height - size.y - 12, size.x, size.y);
    }

    m_ripple.Create(96, 64);
    m_ripple.extra1 = 64;
    m_ripple.extra3 = 1;
    std::vector<std::uint8_t> overlayBits = PixelsOf(m_overlay);
    m_ripple.SetFixedFromImage(Picture(overlayBits, m_overlay.GetWidth(), m_overlay.GetHeight()), true, true);
    // The x arguments run from 0 to 12, 24 to 36, 48 to 60 and 72 to 84, within the 96 given to
    // Create.
    for (int k = 0; k < 4; ++k) m_ripple.AddDisturbance(k * 24, 24, k * 24 + 12, 40, -100);

    RenderFrame();
    // Auto-close counts from this show, not from an earlier one.
    m_frameTime = 0;
    m_timer.Start(kFramePeriod);
}

void CDlgSplash::RenderFrame() {
    if (m_background.empty()) return;
    // Flat heights give the same frame every time: the one composed is shown again.
    if (!m_composed.IsOk() || !m_ripple.IsFlat()) {
        RipplePicture destination = Picture(m_frame, m_width, m_height);
        RipplePicture source = Picture(m_background, m_width, m_height);
        m_ripple.Render(destination, source);
        // The overlay at (0, 0) over the frame; its white is transparent.
        wxImage image(m_width, m_height, false);
        unsigned char* rgb = image.GetData();
        // The smaller size counts: a larger overlay is cut off, a smaller one leaves the rest of
        // the frame uncovered.
        const int overlayWidth = m_overlay.IsOk() ? std::min(m_overlay.GetWidth(), m_width) : 0;
        const int overlayHeight = m_overlay.IsOk() ? std::min(m_overlay.GetHeight(), m_height) : 0;
        for (int y = 0; y < m_height; ++y) {
            const std::uint8_t* in = m_frame.data() + static_cast<size_t>(y) * m_width * 4;
            unsigned char* out = rgb + static_cast<size_t>(y) * m_width * 3;
            const unsigned char* over =
                y < overlayHeight ? m_overlay.GetData() + static_cast<size_t>(y) * m_overlay.GetWidth() * 3 : nullptr;
            for (int x = 0; x < m_width; ++x, in += 4, out += 3) {
                if (over && x < overlayWidth) {
                    const unsigned char* o = over + 3 * x;
                    // Only pure white lets the frame through; a pixel of 254, 255, 255 still
                    // covers it.
                    if (o[0] != 255 || o[1] != 255 || o[2] != 255) {
                        out[0] = o[0];
                        out[1] = o[1];
                        out[2] = o[2];
                        continue;
                    }
                }
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
        m_composed = wxBitmap(image);
    }
    if (m_screen) {
        m_screen->SetFrame(m_composed);
        // Update paints at once, so the time measured in OnFrameTimer includes the drawing.
        m_screen->Refresh(true);
        m_screen->Update();
    }
}

void CDlgSplash::OnFrameTimer() {
    if (m_autoClose && m_frameTime > kAutoCloseAfter) {
        m_timer.Stop();
        Destroy();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    RenderFrame();
    // Adds the nominal period, not the time on the clock, so slow drawing makes the splash stay
    // longer.
    m_frameTime += kFramePeriod;
    const int took = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    // The time spent drawing comes off the next wait: 10 ms leaves 25, and 50 ms is capped at 34
    // and leaves 1, so the interval never reaches 0.
    m_timer.Start(kFramePeriod - std::min(took, kFramePeriod - 1));
}
